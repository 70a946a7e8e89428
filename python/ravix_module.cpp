// The Python module `ravix`: the filters, scripts, histogram, line tool and
// picture files on numpy arrays. Arrays are copied into a Picture while the
// GIL is held; the work itself runs without it, so Python threads filter
// pictures side by side.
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
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/pass_context.h"
#include "core/engine/script.h"
#include "core/engine/steps.h"
#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/files/picture_kinds.h"
#include "core/picture/byte_lut.h"
#include "core/version.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/workspace.h"
#include "ravix_dask_source.h"

namespace py = pybind11;
using namespace ravix;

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
struct SystemFileError {
    int err;
    std::string path;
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
// as /dev/zero would be read without end), in words that say what it is;
// `what` is "picture" or "script". Returns stat's errno when the path
// cannot be looked at, so that the reader's own message can come with the
// fitting OSError subclass.
int RefuseIfNotAFile(const std::string& path, const char* what) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) throw FileProblem{path + ": it is a folder, not a " + what + " file", EISDIR};
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        throw FileProblem{path + ": it is a device, not a " + what + " file"};
    if (!S_ISREG(st.st_mode)) throw FileProblem{path + ": it is a pipe or socket, not a " + what + " file"};
    return 0;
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

// Any strides, negative ones included: a view is read as the picture it shows.
Picture PictureFromArray(py::handle obj) {
    py::array arr = AsArray(obj);
    CheckPictureArray(arr, "a picture");
    const long long height = arr.shape(0), width = arr.shape(1);
    if (auto problem = PictureSizeProblem(width, height)) throw ValueProblem{*problem};
    const auto* base = static_cast<const std::uint8_t*>(arr.data());
    const py::ssize_t rowStride = arr.strides(0), colStride = arr.strides(1);
    if (colStride == 1 && rowStride == width) return Picture(static_cast<int>(width), static_cast<int>(height), base);
    Picture picture(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* src = base + y * rowStride;
        std::uint8_t* dst = picture.row(y);
        if (colStride == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(width));
        } else {
            for (int x = 0; x < picture.width(); ++x) dst[x] = src[x * colStride];
        }
    }
    return picture;
}

void CopyIntoArray(const Picture& picture, py::array& arr) {
    auto* base = static_cast<std::uint8_t*>(arr.mutable_data());
    const py::ssize_t rowStride = arr.strides(0), colStride = arr.strides(1);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* dst = base + y * rowStride;
        const std::uint8_t* src = picture.row(y);
        if (colStride == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(picture.width()));
        } else {
            for (int x = 0; x < picture.width(); ++x) dst[x * colStride] = src[x];
        }
    }
}

// `out` is checked before any work is done, so a wrong one costs nothing.
py::array CheckedOut(py::handle out, const Picture& picture) {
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

// A new array takes the picture's memory as it is, without a copy.
py::array Result(Picture& picture, py::handle out) {
    if (out.is_none()) {
        auto* owner = new Picture(std::move(picture));
        py::capsule keep(owner, [](void* p) { delete static_cast<Picture*>(p); });
        const py::ssize_t h = owner->height(), w = owner->width();
        return py::array_t<std::uint8_t>({h, w}, {w, py::ssize_t{1}}, owner->data(), keep);
    }
    py::array arr = py::reinterpret_borrow<py::array>(out);
    CopyIntoArray(picture, arr);
    return arr;
}

// ---- filters and scripts ----

unsigned FilterIndexOf(py::handle filter) {
    if (py::isinstance<py::str>(filter)) {
        const std::string text = filter.cast<std::string>();
        if (auto index = FilterIndexFromText(text)) return *index;
        throw ValueProblem{"unknown filter '" + text + "' (see ravix.filters())"};
    }
    if (PyIndex_Check(filter.ptr()) && !py::isinstance<py::bool_>(filter)) {
        py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(filter.ptr()));
        if (!number) throw py::error_already_set();
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        const std::optional<unsigned> index = overflow ? std::nullopt : FilterIndexFromNumber(value);
        if (index) return *index;
        throw ValueProblem{"unknown filter " + py::str(number).cast<std::string>() + " (0.." +
                           std::to_string(kFilterCount - 1) + ")"};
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
    const std::optional<int> count = overflow ? std::nullopt : RepeatCountFrom(value);
    if (!count)
        throw ValueProblem{"bad count " + py::str(number).cast<std::string>() + " for times (" +
                           std::to_string(kFewestTimes) + ".." + std::to_string(kMostTimes) + ")"};
    return *count;
}

bool IsPath(py::handle obj) {
    return py::isinstance<py::str>(obj) || py::isinstance<py::bytes>(obj) || py::hasattr(obj, "__fspath__");
}

std::vector<std::uint16_t> ReadScript(py::handle pathObj) {
    const std::string path = PathBytes(pathObj);
    const int statErr = RefuseIfNotAFile(path, "script");
    try {
        return ReadScriptSteps(path);
    } catch (const IoError& e) {
        throw FileProblem{path + ": " + ErrorBoxText(e.what()), statErr};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ValueProblem{path + ": " + ErrorBoxText(e.what())};
    }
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
class InterruptCheck : public StepObserver {
public:
    InterruptCheck() : mainThread_(PyThread_get_thread_ident() == mainThreadIdent) {}

    // Called without the GIL, before every pass but the first; throws
    // error_already_set when a handler raised.
    bool BeforePass(std::size_t, int, long long done) override {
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

// The work runs on the caller's copy; `out` is only written once every
// pass is done, so an interrupted run leaves it as it was.
py::array Run(py::handle array, const std::vector<Step>& steps, py::handle out) {
    Picture picture = PictureFromArray(array);
    if (!out.is_none()) CheckedOut(out, picture);
    InterruptCheck interrupted;
    {
        py::gil_scoped_release unlocked;
        PassBuffers buffers;
        RunSteps(picture, steps, buffers, &interrupted);
    }
    return Result(picture, out);
}

py::array Apply(py::handle array, py::handle filter, py::handle times, py::handle out) {
    const unsigned index = FilterIndexOf(filter);
    return Run(array, {Step{index, CheckedTimes(times)}}, out);
}

py::array RunScript(py::handle array, py::handle script, py::handle out) {
    std::vector<Step> steps;
    for (std::uint16_t index : ScriptSteps(script)) steps.push_back({index, 1});
    return Run(array, steps, out);
}

// ---- for ravix.dask: one pass's context, and whole-picture rows in parts ----

// What ravix.dask needs to know of a step: the rows of context a block
// needs above and below, and how the pass is split. "none" runs nothing
// (RegionGrow), "local" reads only its context, "counts" and "range" are
// whole-picture passes whose level map comes from the level counts or from
// the lowest and highest level, "whole" one that cannot be split.
py::tuple PassShape(py::handle filter) {
    const FilterRow& row = CatalogueRow(FilterIndexOf(filter));
    const char* kind = !row.fast                    ? "none"
                       : !row.wholePicture          ? "local"
                       : row.levelMap.fromCounts    ? "counts"
                       : row.levelMap.fromRange     ? "range"
                                                    : "whole";
    return py::make_tuple(ContextAbove(row), ContextBelow(row), kind);
}

// A block of levels as one C-ordered run; copied only when it is a strided
// view. Blocks may be of any size, even empty: they are never a Picture.
py::array_t<std::uint8_t, py::array::c_style> BlockBytes(py::handle obj) {
    py::array arr = AsArray(obj);
    CheckPictureArray(arr, "a block");
    return py::array_t<std::uint8_t, py::array::c_style>::ensure(arr);
}

// CountBytes takes fewer than 2^32 bytes at a time.
constexpr std::size_t kCountedPiece = std::size_t{1} << 31;

const FilterRow& SplitRow(py::handle filter) {
    const FilterRow& row = CatalogueRow(FilterIndexOf(filter));
    if (!row.fast || !row.wholePicture || (!row.levelMap.fromCounts && !row.levelMap.fromRange))
        throw ValueProblem{std::string(row.listName) + " has no level map"};
    return row;
}

// The block's share of the statistics: 256 level counts, or [lowest,
// highest] ([255, 0] for an empty block, which leaves a min/max alone).
py::array_t<std::int64_t> LevelStats(py::handle blockObj, py::handle filter) {
    const FilterRow& row = SplitRow(filter);
    auto block = BlockBytes(blockObj);
    const std::uint8_t* p = block.data();
    const std::size_t n = static_cast<std::size_t>(block.size());
    if (row.levelMap.fromCounts) {
        std::int64_t total[256] = {};
        {
            py::gil_scoped_release unlocked;
            for (std::size_t at = 0; at < n; at += kCountedPiece) {
                std::uint32_t part[256];
                CountBytes(p + at, std::min(kCountedPiece, n - at), part);
                for (int v = 0; v < 256; ++v) total[v] += part[v];
            }
        }
        py::array_t<std::int64_t> result(256);
        std::memcpy(result.mutable_data(), total, sizeof total);
        return result;
    }
    ByteRange range{255, 0};
    if (n > 0) {
        py::gil_scoped_release unlocked;
        range = RangeOfBytes(p, n);
    }
    py::array_t<std::int64_t> result(2);
    result.mutable_data()[0] = range.lo;
    result.mutable_data()[1] = range.hi;
    return result;
}

// The pass over one block given the whole picture's statistics, the sum of
// the blocks' counts or the min of their lowest and max of their highest.
// The row's level map takes 32-bit counts, as the pass over a picture in
// memory counts: more pixels than that are refused rather than wrapped.
py::array MapLevels(py::handle blockObj, py::handle filter, py::handle statsObj) {
    const FilterRow& row = SplitRow(filter);
    auto block = BlockBytes(blockObj);
    auto stats = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(statsObj);
    const py::ssize_t want = row.levelMap.fromCounts ? 256 : 2;
    if (!stats || stats.ndim() != 1 || stats.shape(0) != want)
        throw ValueProblem{"statistics for " + std::string(row.listName) + " are " + std::to_string(want) +
                           " whole numbers"};
    const std::int64_t* s = stats.data();
    py::array_t<std::uint8_t> out({block.shape(0), block.shape(1)});
    const std::uint8_t* src = block.data();
    std::uint8_t* dst = out.mutable_data();
    const std::size_t n = static_cast<std::size_t>(block.size());
    if (row.levelMap.fromCounts) {
        std::uint32_t counts[256];
        std::int64_t total = 0;
        for (int v = 0; v < 256; ++v) {
            if (s[v] < 0) throw ValueProblem{"a level count is negative"};
            total += s[v];
            counts[v] = static_cast<std::uint32_t>(s[v]);
        }
        if (total > static_cast<std::int64_t>(UINT32_MAX))
            throw ValueProblem{std::string(row.listName) + " counts levels in 32 bits: at most " +
                               std::to_string(UINT32_MAX) + " pixels, not " + std::to_string(total)};
        py::gil_scoped_release unlocked;
        std::uint8_t map[256];
        row.levelMap.fromCounts(counts, map);
        MapBytes(src, dst, n, map);
    } else {
        if (n == 0) return out;
        if (s[0] < 0 || s[1] > 255 || s[0] > s[1])
            throw ValueProblem{"the levels' range [" + std::to_string(s[0]) + ", " + std::to_string(s[1]) +
                               "] is not one of a picture"};
        py::gil_scoped_release unlocked;
        row.levelMap.fromRange(src, dst, n, static_cast<int>(s[0]), static_cast<int>(s[1]));
    }
    return out;
}

// ---- views of a picture ----

py::array_t<std::int64_t> Histogram(py::handle array) {
    const Picture picture = PictureFromArray(array);
    std::array<std::int32_t, 256> counts{};
    {
        py::gil_scoped_release unlocked;
        counts = HistogramCountsOf(picture);
    }
    py::array_t<std::int64_t> result(256);
    auto view = result.mutable_unchecked<1>();
    for (int v = 0; v < 256; ++v) view(v) = counts[static_cast<std::size_t>(v)];
    return result;
}

py::list Profile(py::handle array, std::pair<int, int> p1, std::pair<int, int> p2) {
    const Picture picture = PictureFromArray(array);
    std::vector<RunSample> samples;
    {
        py::gil_scoped_release unlocked;
        samples = BrightnessRunSamples(picture, p1.first, p1.second, p2.first, p2.second);
    }
    py::list result;
    for (const RunSample& s : samples) result.append(py::make_tuple(s.x, s.y, s.level));
    return result;
}

// ---- files ----

py::array Load(py::handle pathObj) {
    const std::string path = PathBytes(pathObj);
    const int statErr = RefuseIfNotAFile(path, "picture");
    PictureOrMessage read;
    {
        py::gil_scoped_release unlocked;
        read = ReadPictureForUser(path);
    }
    if (!read.picture) throw FileProblem{path + ": " + read.message, statErr};
    return Result(*read.picture, py::none());
}

void Save(py::handle array, py::handle pathObj) {
    const std::string path = PathBytes(pathObj);
    const Picture picture = PictureFromArray(array);
    py::gil_scoped_release unlocked;
    int err = 0;
    try {
        err = WritePictureFile(path, picture);
    } catch (const PictureFormatError& e) {
        throw ValueProblem{path + ": " + e.what()};
    }
    if (err) throw SystemFileError{err, path};
}

// The batch's rule for a result's name, for scripts that write results as
// `ravix-cli batch` does; the name goes through the file system's bytes.
py::str OutputName(py::handle nameObj) { return PathText(KeptKindName(PathBytes(nameObj))); }

py::list Filters(py::handle filterType) {
    py::list rows;
    for (const FilterRow& row : FilterRows()) {
        rows.append(filterType(row.index, row.listName, row.category ? py::object(py::str(row.category)) : py::none(),
                               row.treeText ? py::object(py::str(row.treeText)) : py::none(), row.summary,
                               row.description));
    }
    return rows;
}

}  // namespace

PYBIND11_MODULE(ravix, m) {
    m.doc() = "Exact grey-level picture filters on 2-D uint8 numpy arrays (height x width).";
    m.attr("__version__") = kVersion;
    m.attr("MIN_SIDE") = kMinSide;
    m.attr("MAX_SIDE") = kMaxSide;
    m.attr("MAX_PIXELS") = kMaxPixels;
    // numpy's C API is looked up once, behind a static: done here, under the
    // import's lock, so that two threads making their first arrays at once
    // cannot deadlock (one holding the GIL while waiting for the lookup, the
    // other doing the lookup and waiting for the GIL).
    py::detail::npy_api::get();
    mainThreadIdent = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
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
        } catch (const SystemFileError& e) {
            // OSError(errno, text, filename) picks the subclass, e.g. FileNotFoundError.
            py::object error =
                py::reinterpret_borrow<py::object>(PyExc_OSError)(e.err, std::strerror(e.err), PathText(e.path));
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        } catch (const PictureSizeError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });

    py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    py::object filterType = namedtuple("Filter", "index name category tree_text summary description");
    filterType.attr("__module__") = "ravix";
    m.attr("Filter") = filterType;

    m.def(
        "filters", [filterType]() { return Filters(filterType); },
        "Every filter in index order as Filter(index, name, category, tree_text, summary, description); "
        "category and tree_text are None for a filter without a tree node, summary is one line and "
        "description a paragraph on what the filter computes and is for.");
    m.def("apply", &Apply, py::arg("array"), py::arg("filter"), py::arg("times") = 1, py::arg("out") = py::none(),
          "Runs `times` passes (1..1000) of the filter, given by index or list name, on a copy of the "
          "picture; returns the new array, or fills and returns `out`. Ctrl+C stops the run between passes "
          "with KeyboardInterrupt and leaves `out` untouched.");
    m.def("run_script", &RunScript, py::arg("array"), py::arg("script"), py::arg("out") = py::none(),
          "Runs a script, the path of an .OMS file or a list of filters, one pass per step in order; "
          "Ctrl+C stops it between steps as it stops apply.");
    m.def(
        "read_script", [](py::handle path) { return ReadScript(path); }, py::arg("path"),
        "The steps of an .OMS script file: a list of filter indices.");
    m.def("histogram", &Histogram, py::arg("array"),
          "The 256 level counts as the histogram counts them (level 0 is never counted).");
    m.def("profile", &Profile, py::arg("array"), py::arg("p1"), py::arg("p2"),
          "The line tool's brightness run from p1 = (x1, y1) to p2 = (x2, y2): a list of (x, y, level).");
    m.def("load", &Load, py::arg("path"), "Reads a picture file of any kind the program reads.");
    m.def("save", &Save, py::arg("array"), py::arg("path"),
          "Writes the picture, its kind by the extension, replacing the file only once the new one is complete.");
    m.def("output_name", &OutputName, py::arg("name"),
          "The name `ravix-cli batch` gives a picture's result by default: kept where it reads back as what it "
          "holds; a GIF becomes .png, PPM and LOG pictures .raw.");

    // ravix.dask: Python code carried inside the module, run in a submodule
    // that is registered so that `import ravix.dask` finds it and workers
    // unpickle its functions by name. Dask itself is imported only when
    // ravix.dask.apply is first called.
    m.def("_pass_shape", &PassShape, py::arg("filter"));
    m.def("_level_stats", &LevelStats, py::arg("block"), py::arg("filter"));
    m.def("_map_levels", &MapLevels, py::arg("block"), py::arg("filter"), py::arg("stats"));
    m.def("_script_steps", [](py::handle script) { return ScriptSteps(script); }, py::arg("script"));
    m.attr("_MAX_COUNTED_PIXELS") = static_cast<long long>(UINT32_MAX);
    py::module_ dask = m.def_submodule("dask", "One picture across a Dask cluster: ravix.dask.apply.");
    dask.attr("_ravix") = m;
    py::module_ builtins = py::module_::import("builtins");
    builtins.attr("exec")(builtins.attr("compile")(py::str(kRavixDaskSource), "ravix/dask.py", "exec"),
                          dask.attr("__dict__"));
    py::module_::import("sys").attr("modules")["ravix.dask"] = dask;
}
