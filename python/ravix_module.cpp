// The Python module `ravix`: the filters, scripts, histogram, line tool and
// picture files on numpy arrays, through the library's API (include/ravix/)
// as C++ programs use it. Arrays are copied into a Picture while the GIL is
// held; the work itself runs without it, so Python threads filter pictures
// side by side; the Dask helpers' passes over blocks go through its
// ravix/parts.h.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "ravix/ravix.h"
#include "ravix_dask_source.h"

namespace py = pybind11;
namespace api = ravix::api;

namespace {

// Thrown where the GIL may be released; the translators below turn them
// into Python exceptions once it is held again.
struct ValueProblem {
    std::string text;
};
// `err`, when known, picks the OSError subclass (FileNotFoundError, ...).
struct FileProblem {
    std::string text;
    int err = 0;
};

// A path as open() takes it: str (surrogate escapes too), bytes or
// os.PathLike, in the file system's bytes. A NUL inside raises ValueError:
// the C calls would stop at it and work on another file.
std::string PathBytes(py::handle path) {
    PyObject* bytes = nullptr;
    if (!PyUnicode_FSConverter(path.ptr(), &bytes)) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(bytes);
}

// Messages carry paths, which need not be UTF-8: decoded as os.fsdecode
// does, so they name the file as the caller wrote it.
py::str PathText(const std::string& bytes) {
    PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// A folder or a device is refused before anything opens it (a device such
// as /dev/zero would be read without end), in the core's words. Returns
// stat's errno when the path cannot be looked at, so that the reader's own
// message can come with the fitting OSError subclass.
int RefuseIfNotAFile(const std::string& path, api::FileUse use) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (std::string why = api::NotAFileReason(path, use); !why.empty())
        throw FileProblem{path + ": " + why, S_ISDIR(st.st_mode) ? EISDIR : 0};
    return 0;
}

// The library's error as the Python exception of its kind; a file's without
// an errno of its own takes `statErr`.
[[noreturn]] void Raise(const api::Error& e, int statErr = 0) {
    switch (e.kind()) {
        case api::Error::Kind::File:
            throw FileProblem{e.what(), e.systemError() ? e.systemError() : statErr};
        case api::Error::Kind::Memory:
            throw std::bad_alloc();
        case api::Error::Kind::Value:
            break;
    }
    throw ValueProblem{e.what()};
}

// ---- arrays and pictures ----

py::array AsArray(py::handle obj) {
    py::array arr = py::array::ensure(obj);
    if (!arr) {
        PyErr_Clear();
        throw py::type_error("a picture is a 2-D numpy array of uint8 levels");
    }
    return arr;
}

// Shape and type of a picture array, in words a caller can act on.
void CheckPictureArray(const py::array& arr, const char* what) {
    if (arr.ndim() != 2)
        throw ValueProblem{std::string(what) + " must be a 2-D array (height x width), not " +
                           std::to_string(arr.ndim()) + "-D"};
    if (arr.dtype().kind() != 'u' || arr.dtype().itemsize() != 1)
        throw ValueProblem{std::string(what) + " must hold uint8 levels, not " +
                           py::str(arr.dtype()).cast<std::string>()};
}

// Any strides, negative ones included: a view is read as the picture it
// shows. The size is checked on numpy's 64-bit shape (the core's check), as
// the API's sides are ints.
api::Picture PictureFromArray(py::handle obj) {
    py::array arr = AsArray(obj);
    CheckPictureArray(arr, "a picture");
    const long long height = arr.shape(0), width = arr.shape(1);
    if (auto problem = api::Picture::SizeProblem(width, height)) throw ValueProblem{*problem};
    const auto* base = static_cast<const std::uint8_t*>(arr.data());
    const py::ssize_t rowStride = arr.strides(0), colStride = arr.strides(1);
    // A plain array's levels in one copy, without filling the picture first.
    if (colStride == 1 && rowStride == width) return api::Picture(static_cast<int>(width), static_cast<int>(height), base);
    api::Picture picture(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* src = base + y * rowStride;
        std::uint8_t* dst = picture.levels() + static_cast<std::size_t>(y) * picture.width();
        if (colStride == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(width));
        } else {
            for (int x = 0; x < picture.width(); ++x) dst[x] = src[x * colStride];
        }
    }
    return picture;
}

void CopyIntoArray(const api::Picture& picture, py::array& arr) {
    auto* base = static_cast<std::uint8_t*>(arr.mutable_data());
    const py::ssize_t rowStride = arr.strides(0), colStride = arr.strides(1);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* dst = base + y * rowStride;
        const std::uint8_t* src = picture.levels() + static_cast<std::size_t>(y) * picture.width();
        if (colStride == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(picture.width()));
        } else {
            for (int x = 0; x < picture.width(); ++x) dst[x * colStride] = src[x];
        }
    }
}

// `out` is checked before any work is done, so a wrong one costs nothing.
py::array CheckedOut(py::handle out, const api::Picture& picture) {
    if (!py::isinstance<py::array>(out)) throw py::type_error("out must be a numpy array");
    py::array arr = py::reinterpret_borrow<py::array>(out);
    CheckPictureArray(arr, "out");
    if (arr.shape(0) != picture.height() || arr.shape(1) != picture.width())
        throw ValueProblem{"out has shape (" + std::to_string(arr.shape(0)) + ", " + std::to_string(arr.shape(1)) +
                           "); the picture's is (" + std::to_string(picture.height()) + ", " +
                           std::to_string(picture.width()) + ")"};
    if (!arr.writeable()) throw ValueProblem{"out is read-only"};
    return arr;
}

// Copied into `out`; without one the new array holds the picture's own
// levels, not a copy of them.
py::array Result(api::Picture&& picture, py::handle out) {
    if (!out.is_none()) {
        py::array arr = py::reinterpret_borrow<py::array>(out);
        CopyIntoArray(picture, arr);
        return arr;
    }
    auto* held = new api::Picture(std::move(picture));
    py::capsule owner(held, [](void* p) { delete static_cast<api::Picture*>(p); });
    const auto width = static_cast<py::ssize_t>(held->width());
    return py::array_t<std::uint8_t>({static_cast<py::ssize_t>(held->height()), width}, {width, py::ssize_t{1}},
                                     held->levels(), owner);
}

// ---- filters and scripts ----

unsigned FilterIndexOf(py::handle filter) {
    if (py::isinstance<py::str>(filter)) {
        const std::string text = filter.cast<std::string>();
        try {
            return api::FindFilter(text).index;
        } catch (const api::Error&) {
            throw ValueProblem{"unknown filter '" + text + "' (see ravix.filters())"};
        }
    }
    if (PyIndex_Check(filter.ptr()) && !py::isinstance<py::bool_>(filter)) {
        py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(filter.ptr()));
        if (!number) throw py::error_already_set();
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        if (!overflow && value >= 0 && value < api::FilterCount()) return static_cast<unsigned>(value);
        throw ValueProblem{"unknown filter " + py::str(number).cast<std::string>() + " (0.." +
                           std::to_string(api::FilterCount() - 1) + ")"};
    }
    throw py::type_error("a filter is given by its index or its list name");
}

int CheckedTimes(py::handle times) {
    if (!PyIndex_Check(times.ptr()) || py::isinstance<py::bool_>(times))
        throw py::type_error("times must be a whole number");
    py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(times.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow || value < api::kFewestTimes || value > api::kMostTimes)
        throw ValueProblem{"bad count " + py::str(number).cast<std::string>() + " for times (" +
                           std::to_string(api::kFewestTimes) + ".." + std::to_string(api::kMostTimes) + ")"};
    return static_cast<int>(value);
}

bool IsPath(py::handle obj) {
    return py::isinstance<py::str>(obj) || py::isinstance<py::bytes>(obj) || py::hasattr(obj, "__fspath__");
}

std::vector<std::uint16_t> ReadScript(py::handle pathObj) {
    const std::string path = PathBytes(pathObj);
    const int statErr = RefuseIfNotAFile(path, api::FileUse::Script);
    std::vector<api::Step> steps;
    try {
        steps = api::ReadScript(path);
    } catch (const api::Error& e) {
        Raise(e, statErr);
    }
    std::vector<std::uint16_t> indices;
    for (const api::Step& step : steps) indices.push_back(static_cast<std::uint16_t>(step.filter));
    return indices;
}

std::vector<std::uint16_t> ScriptSteps(py::handle script) {
    if (IsPath(script)) return ReadScript(script);
    if (!py::isinstance<py::iterable>(script))
        throw py::type_error("a script is the path of an .OMS file or a list of filters");
    std::vector<std::uint16_t> steps;
    for (py::handle step : script) steps.push_back(static_cast<std::uint16_t>(FilterIndexOf(step)));
    return steps;
}

// The thread that runs Python's signal handlers, noted at import (the
// importing thread need not be it). A child forked from another thread
// handles signals there instead and so merely loses the check below.
unsigned long mainThreadIdent = 0;

// Ctrl+C between passes: a long run takes the GIL back now and then to let
// Python's signal handlers run, and stops with what they raise (normally
// KeyboardInterrupt). Only the main thread ever runs those handlers, so
// other threads never stop to look; the main thread looks at most every
// 50 ms, so that runs of many short passes do not queue for the GIL.
class InterruptCheck {
public:
    InterruptCheck() : mainThread_(PyThread_get_thread_ident() == mainThreadIdent) {}

    // The run's beforePass, called without the GIL before every pass but
    // the first; throws error_already_set when a handler raised, which the
    // library hands back once the passes have stopped.
    bool operator()(long long done, long long) {
        if (done > 0) Check();
        return true;
    }

private:
    void Check() {
        if (!mainThread_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) return;
        next_ = now + std::chrono::milliseconds(50);
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }

    bool mainThread_;
    std::chrono::steady_clock::time_point next_{};
};

// region=(x, y, width, height), or None for all of the picture; the library
// refuses one the picture does not hold.
std::optional<api::Region> RegionOf(py::handle region) {
    if (region.is_none()) return std::nullopt;
    const char* shape = "region must be (x, y, width, height): four whole numbers";
    if (!py::isinstance<py::sequence>(region) || py::isinstance<py::str>(region) || py::len(region) != 4)
        throw py::type_error(shape);
    int v[4];
    for (int i = 0; i < 4; ++i) {
        py::object item = py::reinterpret_borrow<py::sequence>(region)[static_cast<std::size_t>(i)];
        if (!PyIndex_Check(item.ptr()) || py::isinstance<py::bool_>(item)) throw py::type_error(shape);
        py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(item.ptr()));
        if (!number) throw py::error_already_set();
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        if (overflow || value < INT_MIN || value > INT_MAX)
            throw ValueProblem{"the region's " + std::string("xywh").substr(static_cast<std::size_t>(i), 1) + " " +
                               py::str(number).cast<std::string>() + " lies outside every picture"};
        v[i] = static_cast<int>(value);
    }
    return api::Region{v[0], v[1], v[2], v[3]};
}

// The work runs on the caller's copy; `out` is only written once every
// pass is done, so an interrupted run leaves it as it was.
py::array Run(py::handle array, const std::vector<api::Step>& steps, py::handle out, py::handle regionObj) {
    api::Picture picture = PictureFromArray(array);
    if (!out.is_none()) CheckedOut(out, picture);
    api::RunOptions options;
    options.region = RegionOf(regionObj);
    options.beforePass = InterruptCheck();
    {
        py::gil_scoped_release unlocked;
        try {
            api::RunScript(picture, steps, options);
        } catch (const api::Error& e) {
            Raise(e);
        }
    }
    return Result(std::move(picture), out);
}

py::array Apply(py::handle array, py::handle filter, py::handle times, py::handle out, py::handle region) {
    const unsigned index = FilterIndexOf(filter);
    return Run(array, {api::Step{index, CheckedTimes(times)}}, out, region);
}

py::array RunScript(py::handle array, py::handle script, py::handle out, py::handle region) {
    std::vector<api::Step> steps;
    for (std::uint16_t index : ScriptSteps(script)) steps.push_back({index, 1});
    return Run(array, steps, out, region);
}

// ---- for ravix.dask: one pass's context, and whole-picture rows in parts ----

// What ravix.dask needs to know of a step: the rows of context a block
// needs above and below, and how the pass is split. "none" runs nothing
// (RegionGrow), "local" reads only its context, "counts" and "range" are
// whole-picture passes whose level map comes from the level counts or from
// the lowest and highest level, "whole" one that cannot be split.
py::tuple PassShape(py::handle filter) {
    const api::PassParts parts = api::PassPartsOf(FilterIndexOf(filter));
    using Kind = api::PassParts::Kind;
    const char* kind = parts.kind == Kind::Nothing       ? "none"
                       : parts.kind == Kind::Context     ? "local"
                       : parts.kind == Kind::LevelCounts ? "counts"
                       : parts.kind == Kind::LevelRange  ? "range"
                                                         : "whole";
    return py::make_tuple(parts.contextAbove, parts.contextBelow, kind);
}

// A block of levels as one C-ordered run; copied only when it is a strided
// view. Blocks may be of any size, even empty: they are never a Picture.
py::array_t<std::uint8_t, py::array::c_style> BlockBytes(py::handle obj) {
    py::array arr = AsArray(obj);
    CheckPictureArray(arr, "a block");
    return py::array_t<std::uint8_t, py::array::c_style>::ensure(arr);
}

// The filter and whether its level map comes from the counts (else from
// the range), for a whole-picture pass that has one.
std::pair<unsigned, bool> SplitFilter(py::handle filter) {
    const unsigned index = FilterIndexOf(filter);
    const api::PassParts::Kind kind = api::PassPartsOf(index).kind;
    if (kind != api::PassParts::Kind::LevelCounts && kind != api::PassParts::Kind::LevelRange)
        throw ValueProblem{api::FilterAt(index).listName + " has no level map"};
    return {index, kind == api::PassParts::Kind::LevelCounts};
}

// The block's share of the statistics: 256 level counts, or [lowest,
// highest] ([255, 0] for an empty block, which leaves a min/max alone).
py::array_t<std::int64_t> LevelStats(py::handle blockObj, py::handle filter) {
    const bool fromCounts = SplitFilter(filter).second;
    auto block = BlockBytes(blockObj);
    const std::uint8_t* p = block.data();
    const std::size_t n = static_cast<std::size_t>(block.size());
    if (fromCounts) {
        std::array<std::uint64_t, 256> total{};
        {
            py::gil_scoped_release unlocked;
            api::CountLevels(p, n, total);
        }
        py::array_t<std::int64_t> result(256);
        for (int v = 0; v < 256; ++v) result.mutable_data()[v] = static_cast<std::int64_t>(total[v]);
        return result;
    }
    api::LevelRange range;
    {
        py::gil_scoped_release unlocked;
        range = api::LevelRangeOf(p, n);
    }
    py::array_t<std::int64_t> result(2);
    result.mutable_data()[0] = range.lowest;
    result.mutable_data()[1] = range.highest;
    return result;
}

// The pass over one block given the whole picture's statistics, the sum of
// the blocks' counts or the min of their lowest and max of their highest.
// The row's level map takes 32-bit counts, as the pass over a picture in
// memory counts: more pixels than that are refused rather than wrapped.
py::array MapLevels(py::handle blockObj, py::handle filter, py::handle statsObj) {
    const auto [index, fromCounts] = SplitFilter(filter);
    auto block = BlockBytes(blockObj);
    auto stats = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(statsObj);
    const py::ssize_t want = fromCounts ? 256 : 2;
    if (!stats || stats.ndim() != 1 || stats.shape(0) != want)
        throw ValueProblem{"statistics for " + api::FilterAt(index).listName + " are " + std::to_string(want) +
                           " whole numbers"};
    const std::int64_t* s = stats.data();
    py::array_t<std::uint8_t> out({block.shape(0), block.shape(1)});
    const std::uint8_t* src = block.data();
    std::uint8_t* dst = out.mutable_data();
    const std::size_t n = static_cast<std::size_t>(block.size());
    if (fromCounts) {
        std::array<std::uint64_t, 256> counts{};
        for (int v = 0; v < 256; ++v) {
            if (s[v] < 0) throw ValueProblem{"a level count is negative"};
            counts[v] = static_cast<std::uint64_t>(s[v]);
        }
        py::gil_scoped_release unlocked;
        try {
            api::MapLevels(index, counts, src, dst, n);
        } catch (const api::Error& e) {
            Raise(e);
        }
    } else {
        if (n == 0) return out;
        // Checked on Python's 64-bit numbers, in the library's words.
        if (s[0] < 0 || s[1] > 255 || s[0] > s[1])
            throw ValueProblem{"the levels' range [" + std::to_string(s[0]) + ", " + std::to_string(s[1]) +
                               "] is not one of a picture"};
        const api::LevelRange range{static_cast<int>(s[0]), static_cast<int>(s[1])};
        py::gil_scoped_release unlocked;
        try {
            api::MapLevels(index, range, src, dst, n);
        } catch (const api::Error& e) {
            Raise(e);
        }
    }
    return out;
}

// ---- views of a picture ----

py::array_t<std::int64_t> Histogram(py::handle array, py::handle regionObj) {
    const api::Picture picture = PictureFromArray(array);
    const std::optional<api::Region> region = RegionOf(regionObj);
    std::array<std::uint64_t, 256> counts{};
    {
        py::gil_scoped_release unlocked;
        try {
            counts = region ? api::HistogramOf(picture, *region) : api::HistogramOf(picture);
        } catch (const api::Error& e) {
            Raise(e);
        }
    }
    py::array_t<std::int64_t> result(256);
    auto view = result.mutable_unchecked<1>();
    for (int v = 0; v < 256; ++v) view(v) = static_cast<std::int64_t>(counts[static_cast<std::size_t>(v)]);
    return result;
}

py::dict Statistics(py::handle array) {
    const api::Picture picture = PictureFromArray(array);
    api::Statistics s;
    {
        py::gil_scoped_release unlocked;
        s = api::StatisticsOf(picture);
    }
    py::dict d;
    d["pixels"] = s.pixels;
    d["min"] = s.min;
    d["max"] = s.max;
    d["mean"] = static_cast<double>(s.meanHundredths) / 100;
    d["stddev"] = static_cast<double>(s.deviationHundredths) / 100;
    d["median"] = s.median;
    d["mode"] = s.mode;
    d["sum"] = s.sum;
    d["sum_of_squares"] = s.sumOfSquares;
    return d;
}

py::list Profile(py::handle array, std::pair<int, int> p1, std::pair<int, int> p2) {
    const api::Picture picture = PictureFromArray(array);
    std::vector<api::ProfilePoint> points;
    {
        py::gil_scoped_release unlocked;
        points = api::Profile(picture, p1.first, p1.second, p2.first, p2.second);
    }
    py::list result;
    for (const api::ProfilePoint& s : points) result.append(py::make_tuple(s.x, s.y, s.level));
    return result;
}

// ---- files ----

py::array Load(py::handle pathObj) {
    const std::string path = PathBytes(pathObj);
    const int statErr = RefuseIfNotAFile(path, api::FileUse::Picture);
    api::Picture picture;
    {
        py::gil_scoped_release unlocked;
        try {
            picture = api::ReadPicture(path);
        } catch (const api::Error& e) {
            // load raises OSError for every picture it cannot read.
            if (e.kind() == api::Error::Kind::Memory) throw std::bad_alloc();
            throw FileProblem{e.what(), e.systemError() ? e.systemError() : statErr};
        }
    }
    return Result(std::move(picture), py::none());
}

void Save(py::handle array, py::handle pathObj) {
    const std::string path = PathBytes(pathObj);
    const api::Picture picture = PictureFromArray(array);
    py::gil_scoped_release unlocked;
    try {
        api::WritePicture(path, picture);
    } catch (const api::Error& e) {
        Raise(e);
    }
}

// ---- rows of a picture file, for pictures too large to load ----

// The file's row reader, opened without the interpreter lock.
std::optional<api::RowReader> OpenRows(const std::string& path, int statErr) {
    py::gil_scoped_release unlocked;
    try {
        return api::RowReader(path);
    } catch (const api::Error& e) {
        Raise(e, statErr);
    }
}

py::object PictureSize(py::handle pathObj, py::handle sizeType) {
    const std::string path = PathBytes(pathObj);
    const int statErr = RefuseIfNotAFile(path, api::FileUse::Picture);
    std::optional<api::RowReader> reader = OpenRows(path, statErr);
    return sizeType(reader->height(), reader->width(), reader->byRows());
}

py::array ReadRows(py::handle pathObj, long long first, long long count) {
    const std::string path = PathBytes(pathObj);
    if (first < 0 || count < 0)
        throw ValueProblem{"first and count must be at least 0, not " + std::to_string(first) + " and " +
                           std::to_string(count)};
    const int statErr = RefuseIfNotAFile(path, api::FileUse::Picture);
    std::optional<api::RowReader> reader = OpenRows(path, statErr);
    // Checked here on Python's 64-bit numbers, in the library's words.
    if (first + count > reader->height())
        throw ValueProblem{path + ": rows " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                           " are not all within its " + std::to_string(reader->height()) + " rows"};
    py::array_t<std::uint8_t> rows({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(reader->width())});
    std::uint8_t* into = rows.mutable_data();
    {
        py::gil_scoped_release unlocked;
        try {
            reader->Read(static_cast<int>(first), static_cast<int>(count), into);
        } catch (const api::Error& e) {
            Raise(e, statErr);
        }
    }
    return rows;
}

// The batch's rule for a result's name, for scripts that write results as
// `ravix-cli batch` does; the name goes through the file system's bytes.
py::str OutputName(py::handle nameObj) { return PathText(api::KeptKindNameOf(PathBytes(nameObj))); }

py::list Filters(py::handle filterType) {
    auto orNone = [](const std::string& text) { return text.empty() ? py::object(py::none()) : py::object(py::str(text)); };
    py::list rows;
    for (const api::Filter& f : api::Filters())
        rows.append(filterType(f.index, f.listName, orNone(f.category), orNone(f.treeText), f.summary, f.description));
    return rows;
}

}  // namespace

PYBIND11_MODULE(ravix, m) {
    // Every docstring starts with its own text signature ("name(args)\n--\n\n"),
    // which inspect.signature, help() and pydoc read; pybind11's would name
    // the C++ parameter types (handle) instead of what Python passes.
    py::options options;
    options.disable_function_signatures();
    m.doc() = R"doc(Exact grey-level picture filters on 2-D uint8 numpy arrays (height x width).

The filters, scripts, histogram, line tool and picture files of the Ravix
workbench and ravix-cli, with the same bytes. A picture is a 2-D numpy
array of uint8 levels, MIN_SIDE to MAX_SIDE pixels a side and at most
MAX_PIXELS pixels; views and transposed arrays are read as what they show.
The passes run without the interpreter lock, so Python threads filter
pictures side by side. One picture across a Dask cluster: ravix.dask.

Functions: filters, apply, run_script, read_script, histogram, statistics,
profile, load, save, picture_size, read_rows, output_name.

Constants:
    MIN_SIDE, MAX_SIDE: 16 and 32768, the sides of a picture.
    MAX_PIXELS: 2**28, the most pixels of a picture.
    __version__: the version, as ravix-cli --version prints it.
    Filter: the named tuple ravix.filters() returns.
    PictureSize: the named tuple ravix.picture_size() returns.

Errors: wrong shapes, types, sizes, filters or counts raise ValueError (a
value of the wrong type TypeError), files that cannot be read or written
OSError (FileNotFoundError, IsADirectoryError, ... where one fits), with the
program's messages. Paths are taken as open() takes them: str, bytes or
os.PathLike; a NUL inside one raises ValueError.

Example:
    >>> import ravix
    >>> picture = ravix.load("PORTRAIT.VGA")
    >>> picture.shape, picture.dtype.name
    ((200, 320), 'uint8')
    >>> ravix.save(ravix.apply(picture, "Gaußfilter", times=3), "soft.png")
)doc";
    m.attr("__version__") = api::Version();
    m.attr("MIN_SIDE") = api::Picture::kMinSide;
    m.attr("MAX_SIDE") = api::Picture::kMaxSide;
    m.attr("MAX_PIXELS") = api::Picture::kMaxPixels;
    // numpy's C API is looked up once, behind a static: done here, under the
    // import's lock, so that two threads making their first arrays at once
    // cannot deadlock (one holding the GIL while waiting for the lookup, the
    // other doing the lookup and waiting for the GIL).
    py::detail::npy_api::get();
    mainThreadIdent = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    // A bad RAVIX_THREADS or RAVIX_CPU is read now and raised as a warning
    // of the line that imports the module (past the import machinery's
    // frames); the core itself never writes to stderr.
    if (const std::vector<std::string> warnings = api::SettingWarnings(); !warnings.empty()) {
        int level = 1;
        for (py::object frame = py::module_::import("sys").attr("_getframe")(); !frame.is_none();
             frame = frame.attr("f_back"), ++level)
            if (!frame.attr("f_code").attr("co_filename").cast<std::string>().starts_with("<frozen importlib")) break;
        for (const std::string& warning : warnings)
            if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), level) != 0) throw py::error_already_set();
    }

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const api::Error& e) {
            // One not turned into a problem where it was thrown: as Raise would.
            if (e.kind() == api::Error::Kind::Memory) PyErr_SetNone(PyExc_MemoryError);
            else PyErr_SetObject(e.kind() == api::Error::Kind::File ? PyExc_OSError : PyExc_ValueError,
                                 PathText(e.what()).ptr());
        } catch (const ValueProblem& e) {
            PyErr_SetObject(PyExc_ValueError, PathText(e.text).ptr());
        } catch (const FileProblem& e) {
            py::object type = py::reinterpret_borrow<py::object>(PyExc_OSError);
            // OSError(errno, text) picks the subclass; the error itself keeps
            // the message alone as its text, with errno beside it.
            if (e.err != 0) type = py::type::of(type(e.err, ""));
            py::object error = type(PathText(e.text));
            if (e.err != 0) error.attr("errno") = e.err;
            PyErr_SetObject(type.ptr(), error.ptr());
        }
    });

    py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    py::object filterType = namedtuple("Filter", "index name category tree_text summary description");
    filterType.attr("__module__") = "ravix";
    filterType.attr("__doc__") = R"doc(Filter(index, name, category, tree_text, summary, description)

One filter as ravix.filters() lists it, a named tuple.

Example:
    >>> import ravix
    >>> ravix.filters()[0][:3]
    (0, 'Blur', 'Smoothing')
)doc";
    const char* fieldDocs[][2] = {
        {"index", "The filter's index, as apply() and .OMS scripts take it (int)."},
        {"name", "The list name, as apply() also takes it (str)."},
        {"category", "The category in the workbench's tree, or None for a filter without a place in it."},
        {"tree_text", "The filter's text in the tree, or None."},
        {"summary", "What the filter does, in one line."},
        {"description", "A paragraph on what the filter computes, reads and is for."}};
    for (const auto& field : fieldDocs) filterType.attr(field[0]).attr("__doc__") = field[1];
    m.attr("Filter") = filterType;

    m.def(
        "filters", [filterType]() { return Filters(filterType); },
        R"doc(filters()
--

Every filter in index order.

Returns:
    list[Filter]: Filter(index, name, category, tree_text, summary,
    description) for every entry of `ravix-cli list`; category and
    tree_text are None for a filter without a place in the workbench's
    tree. RegionGrow (37) is a name that scripts may hold and runs nothing.

Raises:
    Nothing.

Example:
    >>> import ravix
    >>> blur = ravix.filters()[0]
    >>> blur.name, blur.category, blur.tree_text
    ('Blur', 'Smoothing', 'Normal Blur')
    >>> len(ravix.filters())
    39
)doc");
    m.def("apply", &Apply, py::arg("array"), py::arg("filter"), py::arg("times") = 1, py::arg("out") = py::none(),
          py::arg("region") = py::none(),
          R"doc(apply(array, filter, times=1, out=None, region=None)
--

Runs `times` passes of one filter on a copy of the picture.

Args:
    array: the picture, a 2-D uint8 array (height x width).
    filter: the filter, by index (int) or list name (str), see filters().
    times: how often the filter runs, 1 to 1000.
    out: None, or a uint8 array of the picture's shape to fill with the
        result; it is written only once the last pass is done.
    region: None, or (x, y, width, height): only the pixels inside that
        rectangle change. Each pass is computed as over the whole picture
        and kept inside; KesAlg, Threshold and Kontrast++ take their
        statistics from the inside.

Returns:
    numpy.ndarray: a new array with the result, or `out`.

Raises:
    ValueError: a wrong shape, type or size of `array` or `out`, an
        unknown filter, a count out of range, or a region that is empty
        or not inside the picture.
    TypeError: a filter, count or region of the wrong type.
    KeyboardInterrupt: Ctrl+C, between passes; `out` is left untouched.

Example:
    >>> import ravix
    >>> picture = ravix.load("SHAPES.VGA")
    >>> soft = ravix.apply(picture, "Gaußfilter", times=3)
    >>> soft.shape, (soft == ravix.apply(picture, 23, 3)).all()
    ((200, 320), True)
)doc");
    m.def("run_script", &RunScript, py::arg("array"), py::arg("script"), py::arg("out") = py::none(),
          py::arg("region") = py::none(),
          R"doc(run_script(array, script, out=None, region=None)
--

Runs a script on a copy of the picture: one pass per step, in order.

Args:
    array: the picture, a 2-D uint8 array (height x width).
    script: the path of an .OMS file (str, bytes or os.PathLike), or a
        list of filters by index or list name.
    out: None, or a uint8 array of the picture's shape to fill.
    region: None, or (x, y, width, height): the changes are kept inside
        that rectangle, as for apply().

Returns:
    numpy.ndarray: a new array with the result, or `out`.

Raises:
    ValueError: as apply(), or a script step that names no filter.
    OSError: a script file that cannot be read or is cut short.
    KeyboardInterrupt: Ctrl+C, between steps; `out` is left untouched.

Example:
    >>> import ravix
    >>> picture = ravix.load("SHAPES.VGA")
    >>> with open("s.OMS", "wb") as f:
    ...     _ = f.write(bytes([2, 0, 0, 0, 27, 0]))   # Blur, Kontrast++
    >>> a = ravix.run_script(picture, "s.OMS")
    >>> (a == ravix.run_script(picture, ["Blur", "Kontrast++"])).all()
    True
)doc");
    m.def(
        "read_script", [](py::handle path) { return ReadScript(path); }, py::arg("path"),
        R"doc(read_script(path)
--

The steps of an .OMS script file: a 16-bit little-endian step count, then
one 16-bit filter index per step.

Args:
    path: the script file (str, bytes or os.PathLike).

Returns:
    list[int]: the filter indices, in order.

Raises:
    OSError: a file that cannot be read or is cut short.
    ValueError: a step that names no filter, more than 1000 steps, or a
        path with a NUL in it.

Example:
    >>> import ravix
    >>> with open("s.OMS", "wb") as f:
    ...     _ = f.write(bytes([2, 0, 0, 0, 27, 0]))
    >>> ravix.read_script("s.OMS")
    [0, 27]
)doc");
    m.def("histogram", &Histogram, py::arg("array"), py::arg("region") = py::none(),
          R"doc(histogram(array, region=None)
--

The 256 level counts as the workbench's histogram counts them.

Args:
    array: the picture, a 2-D uint8 array (height x width).
    region: None, or (x, y, width, height): count that rectangle's pixels
        only.

Returns:
    numpy.ndarray: 256 int64 counts, by level; level 0 is never counted.

Raises:
    ValueError: an array that is not a picture, or a region that is empty
        or not inside the picture.
    TypeError: a region of the wrong type.

Example:
    >>> import ravix
    >>> counts = ravix.histogram(ravix.load("PORTRAIT.VGA"))
    >>> len(counts), int(counts[0])
    (256, 0)
)doc");
    m.def("statistics", &Statistics, py::arg("array"),
          R"doc(statistics(array)
--

The statistics of the picture's levels over every pixel, level 0 too, as
`ravix-cli info --stats` gives them.

sum and sum_of_squares (of the levels and of their squares) are exact;
mean and stddev are worked out from them in integers and rounded once to
hundredths, an exact half up; stddev divides by the pixel count (not by one
less); median is the lower middle level for an even count, mode the lowest
of the most frequent levels.

Args:
    array: the picture, a 2-D uint8 array (height x width).

Returns:
    dict: pixels, min, max, mean, stddev, median, mode, sum and
    sum_of_squares; mean and stddev are floats, the others ints.

Raises:
    ValueError: an array that is not a picture.

Example:
    >>> import numpy, ravix
    >>> s = ravix.statistics(numpy.array([[0, 10], [10, 20]] * 8, dtype=numpy.uint8).repeat(8, axis=1))
    >>> s["pixels"], s["min"], s["max"], s["mean"], s["median"], s["mode"]
    (256, 0, 20, 10.0, 10, 10)
)doc");
    m.def("profile", &Profile, py::arg("array"), py::arg("p1"), py::arg("p2"),
          R"doc(profile(array, p1, p2)
--

The line tool's brightness run between two points of the picture.

Args:
    array: the picture, a 2-D uint8 array (height x width).
    p1: the start (x1, y1), in picture coordinates.
    p2: the end (x2, y2).

Returns:
    list[tuple[int, int, int]]: (x, y, level) along the run, as
    `ravix-cli profile` prints them.

Raises:
    ValueError: an array that is not a picture.
    TypeError: a point that is not two whole numbers.

Example:
    >>> import ravix
    >>> ravix.profile(ravix.load("PORTRAIT.VGA"), (10, 10), (14, 12))
    [(11, 10, 46), (12, 11, 49), (13, 12, 52), (14, 12, 53)]
)doc");
    m.def("load", &Load, py::arg("path"), R"doc(load(path)
--

Reads a picture file of any kind the program reads: PNG, JPEG, TIFF,
WebP, GIF (first frame), PGM, or the classic 320 x 200 raw kinds for any
other name. Colour becomes grey as (299 R + 587 G + 114 B + 500) div 1000.

Args:
    path: the file (str, bytes or os.PathLike).

Returns:
    numpy.ndarray: the picture, a new 2-D uint8 array (height x width).

Raises:
    OSError: a file that cannot be read, is damaged or refused, a folder
        or a device (FileNotFoundError, IsADirectoryError, ... where one
        fits), with the program's message.
    ValueError: a path with a NUL in it.

Example:
    >>> import ravix
    >>> ravix.load("GRADIENT.VGA").shape
    (200, 320)
)doc");
    m.def("save", &Save, py::arg("array"), py::arg("path"),
          R"doc(save(array, path)
--

Writes the picture, its kind by the extension as `ravix-cli run` chooses
it: .png, .tif/.tiff, .pgm, .webp (lossless), .jpg/.jpeg (quality 95),
and raw levels for any other name. An existing file is replaced only once
the new one is complete.

Args:
    array: the picture, a 2-D uint8 array (height x width).
    path: the file (str, bytes or os.PathLike).

Returns:
    None.

Raises:
    ValueError: an array that is not a picture, or one the kind cannot
        hold (a WebP over 16383 pixels a side).
    OSError: a file that cannot be written.

Example:
    >>> import ravix
    >>> picture = ravix.load("GRADIENT.VGA")
    >>> ravix.save(picture, "gradient.png")
    >>> (ravix.load("gradient.png") == picture).all()
    True
)doc");
    py::object sizeType = namedtuple("PictureSize", "height width by_rows");
    sizeType.attr("__module__") = "ravix";
    sizeType.attr("__doc__") = R"doc(PictureSize(height, width, by_rows)

The size of a picture file as ravix.picture_size() reads it, a named tuple.

Example:
    >>> import ravix
    >>> ravix.PictureSize(200, 320, True).width
    320
)doc";
    const char* sizeDocs[][2] = {
        {"height", "The picture's height in rows, as read_rows() counts them (int)."},
        {"width", "The picture's width in pixels (int)."},
        {"by_rows", "True when read_rows() decodes only the strips or tiles it needs, False when it decodes the "
                    "whole picture at every call (a variant read only whole)."}};
    for (const auto& field : sizeDocs) sizeType.attr(field[0]).attr("__doc__") = field[1];
    m.attr("PictureSize") = sizeType;
    m.def(
        "picture_size", [sizeType](py::handle path) { return PictureSize(path, sizeType); }, py::arg("path"),
        R"doc(picture_size(path)
--

The size of a PGM, TIFF or PNG picture as read_rows() reads it, from the
file's header alone: the height and width of the picture `ravix-cli run`
reads from the file (turned by its orientation), and whether read_rows()
reads it row by row. A variant the row reader reads only whole (a palette
or MinIsWhite TIFF, one turned by its Orientation tag, an interlaced PNG)
is decoded whole at every read_rows() call, and refused here when it is
larger than a picture in memory may be.

Args:
    path: the file (str, bytes or os.PathLike).

Returns:
    PictureSize: (height, width, by_rows).

Raises:
    OSError: a file that cannot be read, is damaged or of a kind not read
        row by row, or one read only whole that does not fit in memory
        (FileNotFoundError, IsADirectoryError, ... where one fits), with
        the program's message.
    ValueError: a path with a NUL in it.

Example:
    >>> import ravix
    >>> ravix.save(ravix.load("GRADIENT.VGA"), "gradient.tif")
    >>> ravix.picture_size("gradient.tif")
    PictureSize(height=200, width=320, by_rows=True)
)doc");
    m.def("read_rows", &ReadRows, py::arg("path"), py::arg("first"), py::arg("count"),
          R"doc(read_rows(path, first, count)
--

Rows of a PGM, TIFF or PNG picture without loading the rest: the levels
`ravix-cli run` reads from the file, streamed or not. Only the strips or
tiles that hold the rows are decoded; a PNG is decoded from its top, and a
variant read only whole (see picture_size) whole.

Args:
    path: the file (str, bytes or os.PathLike).
    first: the first row, from 0.
    count: how many rows, from 0.

Returns:
    numpy.ndarray: a new (count, width) uint8 array.

Raises:
    OSError: as picture_size, and for rows that are damaged or cut short,
        with the program's message.
    ValueError: rows outside the picture, or a path with a NUL in it.

Example:
    >>> import ravix
    >>> picture = ravix.load("GRADIENT.VGA")
    >>> ravix.save(picture, "gradient.tif")
    >>> rows = ravix.read_rows("gradient.tif", 150, 10)
    >>> rows.shape, bool((rows == picture[150:160]).all())
    ((10, 320), True)
)doc");
    m.def("output_name", &OutputName, py::arg("name"),
          R"doc(output_name(name)
--

The name `ravix-cli batch` gives a picture's result by default: the name
is kept where it reads back as what it holds; a GIF becomes .png, PPM and
LOG pictures .raw.

Args:
    name: a picture's file name (str, bytes or os.PathLike).

Returns:
    str: the result's name.

Raises:
    ValueError: a name with a NUL in it.

Example:
    >>> import ravix
    >>> ravix.output_name("a.gif"), ravix.output_name("b.tif")
    ('a.png', 'b.tif')
)doc");

    // ravix.dask: Python code carried inside the module, run in a submodule
    // that is registered so that `import ravix.dask` finds it and workers
    // unpickle its functions by name. Dask itself is imported only when
    // ravix.dask.apply is first called.
    m.def("_pass_shape", &PassShape, py::arg("filter"),
          "_pass_shape(filter)\n--\n\nFor ravix.dask: (rows above, rows below, kind) of a filter's pass.");
    m.def("_level_stats", &LevelStats, py::arg("block"), py::arg("filter"),
          "_level_stats(block, filter)\n--\n\nFor ravix.dask: a block's share of a whole-picture pass's statistics.");
    m.def("_map_levels", &MapLevels, py::arg("block"), py::arg("filter"), py::arg("stats"),
          "_map_levels(block, filter, stats)\n--\n\nFor ravix.dask: a whole-picture pass on a block, from the statistics of all.");
    m.def(
        "_script_steps", [](py::handle script) { return ScriptSteps(script); }, py::arg("script"),
        "_script_steps(script)\n--\n\nFor ravix.dask: the filter indices of a script.");
    m.attr("_MAX_COUNTED_PIXELS") = static_cast<long long>(UINT32_MAX);
    py::module_ dask = m.def_submodule("dask", "One picture across a Dask cluster: ravix.dask.apply and ravix.dask.load.");
    dask.attr("_ravix") = m;
    py::module_ builtins = py::module_::import("builtins");
    builtins.attr("exec")(builtins.attr("compile")(py::str(kRavixDaskSource), "ravix/dask.py", "exec"),
                          dask.attr("__dict__"));
    py::module_::import("sys").attr("modules")["ravix.dask"] = dask;
}
