// What the front-ends take from the public API beyond the filters and files:
// the workbench's views (ravix-cli render, the page), a pass over a picture
// in parts (ravix.dask), the numbers of a picture read by rows, and the
// kinds, counts and words ravix-cli's options and messages are made of.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/pass_context.h"
#include "core/engine/passes.h"
#include "core/engine/steps.h"
#include "core/files/io_error.h"
#include "core/files/picture_kinds.h"
#include "core/files/row_files.h"
#include "core/picture/measurements.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/workspace.h"
#include "ravix/ravix.h"
#include "support/temp_dir.h"

namespace {

namespace api = ravix::api;
using ravix::test::Bytes;
using ravix::test::TempDir;

const std::string kSamples = RAVIX_SAMPLES_DIR;
const std::string kPalette = kSamples + "/GRAY2.PAL";

// Edges, ramps and texture, so every filter has something to change.
api::Picture Textured(int width, int height) {
    api::Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.levels()[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 31 + (x / 9 + y / 7) % 2 * 90) & 255);
    return p;
}

Bytes FrameBytes(const std::uint16_t* frame, std::size_t words) {
    Bytes out;
    for (std::size_t i = 0; i < words; ++i) {
        out.push_back(static_cast<std::uint8_t>(frame[i]));
        out.push_back(static_cast<std::uint8_t>(frame[i] >> 8));
    }
    return out;
}

// `ravix-cli render IN ...` in `dir`; its exit status.
int CliRender(const TempDir& dir, const std::string& input, const std::string& display, const std::string& graph,
              const std::string& line = "") {
    const std::string cmd = "'" RAVIX_CLI_PATH "' render '" + input + "' --palette '" + kPalette + "' --display '" +
                            dir.Path(display) + "' --graph '" + dir.Path(graph) + "'" +
                            (line.empty() ? "" : " --line " + line) + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The views as the core's workspace draws them for the window.
struct CoreViews {
    Bytes display, graph;
    std::vector<std::int32_t> counts;
};
CoreViews CoreRender(const api::Picture& picture, const int* line) {
    auto ws = std::make_unique<ravix::Workspace>();
    ravix::InitWorkspaceForWindow(*ws);
    ravix::LoadGreyLut(*ws, kPalette.c_str());
    ws->LoadedPicture = ravix::Picture(picture.width(), picture.height());
    std::memcpy(ws->LoadedPicture.data(), picture.levels(), picture.size());
    ravix::ResetPicture(*ws);
    if (line) {
        if (picture.width() == 320 && picture.height() == 200) {
            const int left = ravix::kPictureViewRect.Left, top = ravix::kPictureViewRect.Top;
            ravix::LineToolMouseDown(*ws, ravix::MouseButton::Left, line[0] + left, line[1] + top);
            ravix::LineToolMouseUp(*ws, ravix::MouseButton::Left, line[2] + left, line[3] + top);
        } else {
            ravix::PlotBrightnessRun(*ws, ws->CurrentPicture, line[0], line[1], line[2], line[3]);
        }
    }
    return {FrameBytes(ws->DisplayFrame.data(), ws->DisplayFrame.size()),
            FrameBytes(ws->GraphFrame, ravix::kGraphWidth * ravix::kGraphHeight),
            {ws->HistogramCounts, ws->HistogramCounts + 256}};
}

// The views of a picture (with a line or not) are ravix-cli render's bytes,
// raw and PNG, and the core workspace's frames.
TEST(LibraryFronts, TheViewsAreRavixCliRendersBytes) {
    TempDir dir;
    const api::Picture portrait = api::ReadPicture(kSamples + "/PORTRAIT.VGA");
    const api::Picture odd = Textured(67, 45);
    api::WritePicture(dir.Path("odd.pgm"), odd);
    struct Case {
        std::string input;
        const api::Picture* picture;
        std::vector<int> line;
    };
    const std::string portraitPath = kSamples + "/PORTRAIT.VGA";
    const Case cases[] = {
        {portraitPath, &portrait, {}},
        {portraitPath, &portrait, {10, 20, 300, 170}},
        {portraitPath, &portrait, {319, 199, -40, 7}},  // ends outside the picture
        {portraitPath, &portrait, {50, 50, 50, 50}},    // a click: the histogram stays
        {portraitPath, &portrait, {400, 20, 10, 10}},   // starts outside the view: nothing drawn
        {dir.Path("odd.pgm"), &odd, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (int v : c.line) line += std::to_string(v) + " ";
        SCOPED_TRACE(c.input + " " + line);
        api::View view;
        view.LoadPalette(kPalette);
        view.Show(*c.picture);
        if (!c.line.empty()) view.DrawLine(c.line[0], c.line[1], c.line[2], c.line[3]);
        ASSERT_EQ(view.displayWidth(), c.picture->width());
        ASSERT_EQ(view.displayHeight(), c.picture->height() + api::View::kDisplayBand);
        const std::size_t displayWords = static_cast<std::size_t>(view.displayWidth()) * view.displayHeight();
        const std::size_t graphWords = api::View::kGraphWidth * api::View::kGraphHeight;
        const Bytes display = FrameBytes(view.display(), displayWords), graph = FrameBytes(view.graph(), graphWords);

        ASSERT_EQ(CliRender(dir, c.input, "d.raw", "g.raw", line), 0);
        EXPECT_EQ(display, TempDir::Read(dir.Path("d.raw")));
        EXPECT_EQ(graph, TempDir::Read(dir.Path("g.raw")));
        ASSERT_EQ(CliRender(dir, c.input, "d.png", "g.png", line), 0);
        const std::vector<std::uint8_t> displayPng = api::EncodeFramePng(view.display(), view.displayWidth(), view.displayHeight());
        const std::vector<std::uint8_t> graphPng = api::EncodeFramePng(view.graph(), api::View::kGraphWidth, api::View::kGraphHeight);
        EXPECT_EQ(Bytes(displayPng.begin(), displayPng.end()), TempDir::Read(dir.Path("d.png")));
        EXPECT_EQ(Bytes(graphPng.begin(), graphPng.end()), TempDir::Read(dir.Path("g.png")));

        const CoreViews core = CoreRender(*c.picture, c.line.empty() ? nullptr : c.line.data());
        EXPECT_EQ(display, core.display);
        EXPECT_EQ(graph, core.graph);
        EXPECT_EQ(std::vector<std::int32_t>(view.histogram(), view.histogram() + 256), core.counts);
    }
}

// Off 320 x 200 a line draws the run in the graph alone, as the page shows
// it; the views follow each picture shown, and the palette from memory is
// the file's.
TEST(LibraryFronts, AViewFollowsThePicturesItShows) {
    const api::Picture odd = Textured(67, 45);
    const int line[] = {-5, 3, 80, 40};
    const CoreViews core = CoreRender(odd, line);
    const Bytes palette = TempDir::Read(kPalette);
    ASSERT_EQ(palette.size(), 768u);
    api::View view;
    view.SetPalette(palette.data());
    view.Show(api::ReadPicture(kSamples + "/PORTRAIT.VGA"));
    view.Show(odd);
    const Bytes plain = FrameBytes(view.display(), static_cast<std::size_t>(view.displayWidth()) * view.displayHeight());
    view.DrawLine(line[0], line[1], line[2], line[3]);
    const Bytes display = FrameBytes(view.display(), static_cast<std::size_t>(view.displayWidth()) * view.displayHeight());
    EXPECT_EQ(display, plain);
    EXPECT_EQ(display, core.display);
    EXPECT_EQ(FrameBytes(view.graph(), api::View::kGraphWidth * api::View::kGraphHeight), core.graph);
}

TEST(LibraryFronts, AViewsRefusalsAreErrors) {
    TempDir dir;
    dir.Write("cut.PAL", std::string(100, '\x10'));
    struct Case {
        std::function<void(api::View&)> call;
        std::string message;
        api::Error::Kind kind;
        int systemError;  // 0: not looked at
    };
    const Case cases[] = {
        {[&](api::View& v) { v.LoadPalette(dir.Path("none.PAL")); }, dir.Path("none.PAL") + ": the file does not exist",
         api::Error::Kind::File, ENOENT},
        {[&](api::View& v) { v.LoadPalette(dir.Path("cut.PAL")); }, dir.Path("cut.PAL") + ": the file is cut short",
         api::Error::Kind::File, 0},
        {[&](api::View& v) { v.LoadPalette(dir.path()); }, dir.path() + ": it is a folder, not a palette file",
         api::Error::Kind::File, 0},
        {[](api::View& v) { v.DrawLine(0, 0, 10, 10); }, "no picture is shown", api::Error::Kind::Value, 0},
        {[](api::View& v) { v.Show(api::Picture()); }, "the picture is empty", api::Error::Kind::Value, 0},
        {[](api::View&) { api::EncodeFramePng(nullptr, 10, 10); }, "a frame of 10 x 10 cannot be encoded",
         api::Error::Kind::Value, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        api::View view;
        try {
            c.call(view);
            ADD_FAILURE() << "no error";
        } catch (const api::Error& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.kind(), c.kind);
            if (c.systemError) {
                EXPECT_EQ(e.systemError(), c.systemError);
            }
        }
    }
}

// Each filter's pass in parts, put together, is the pass over the whole
// picture: a local pass on each part with its context rows, a level map
// from the parts' counts or ranges.
TEST(LibraryFronts, APassInPartsIsThePassOverTheWhole) {
    const api::Picture whole = Textured(70, 150);
    const int cuts[] = {0, 37, 38, 101, 150};  // parts of 37, 1, 63 and 49 rows
    const std::size_t w = static_cast<std::size_t>(whole.width());
    int kinds[5] = {};
    for (const api::Filter& f : api::Filters()) {
        SCOPED_TRACE(f.listName);
        const ravix::FilterRow& row = ravix::CatalogueRow(f.index);
        const api::PassParts parts = api::PassPartsOf(f.index);
        ++kinds[static_cast<int>(parts.kind)];
        api::Picture expected = whole;
        api::Apply(expected, f.index);
        api::Picture joined = whole;
        switch (parts.kind) {
            case api::PassParts::Kind::Nothing:
                EXPECT_EQ(row.fast, nullptr);
                continue;
            case api::PassParts::Kind::Whole:
                EXPECT_TRUE(row.wholePicture);
                continue;
            case api::PassParts::Kind::Context: {
                EXPECT_FALSE(row.wholePicture);
                EXPECT_EQ(std::tie(parts.contextAbove, parts.contextBelow),
                          std::make_tuple(ravix::ContextAbove(row), ravix::ContextBelow(row)));
                for (int k = 0; k + 1 < static_cast<int>(std::size(cuts)); ++k) {
                    // At least a picture's 16 rows with the context.
                    const int top = std::max(0, std::min(cuts[k] - parts.contextAbove, cuts[k + 1] - 16));
                    const int bottom = std::min(whole.height(), std::max(cuts[k + 1] + parts.contextBelow, top + 16));
                    api::Picture part(whole.width(), bottom - top, whole.levels() + top * w);
                    api::Apply(part, f.index);
                    std::memcpy(joined.levels() + cuts[k] * w, part.levels() + (cuts[k] - top) * w,
                                (cuts[k + 1] - cuts[k]) * w);
                }
                break;
            }
            case api::PassParts::Kind::LevelCounts: {
                std::array<std::uint64_t, 256> counts{};
                for (int k = 0; k + 1 < static_cast<int>(std::size(cuts)); ++k)
                    api::CountLevels(whole.levels() + cuts[k] * w, (cuts[k + 1] - cuts[k]) * w, counts);
                for (int k = 0; k + 1 < static_cast<int>(std::size(cuts)); ++k)
                    api::MapLevels(f.index, counts, whole.levels() + cuts[k] * w, joined.levels() + cuts[k] * w,
                                   (cuts[k + 1] - cuts[k]) * w);
                break;
            }
            case api::PassParts::Kind::LevelRange: {
                api::LevelRange range = api::LevelRangeOf(whole.levels(), 0);
                for (int k = 0; k + 1 < static_cast<int>(std::size(cuts)); ++k) {
                    const api::LevelRange r = api::LevelRangeOf(whole.levels() + cuts[k] * w, (cuts[k + 1] - cuts[k]) * w);
                    range = {std::min(range.lowest, r.lowest), std::max(range.highest, r.highest)};
                }
                for (int k = 0; k + 1 < static_cast<int>(std::size(cuts)); ++k)
                    api::MapLevels(f.index, range, whole.levels() + cuts[k] * w, joined.levels() + cuts[k] * w,
                                   (cuts[k + 1] - cuts[k]) * w);
                break;
            }
        }
        EXPECT_TRUE(joined == expected);
    }
    // Every kind but Whole has filters, the most of them local.
    EXPECT_EQ(kinds[0], 1);
    EXPECT_GT(kinds[1], 20);
    EXPECT_GT(kinds[2], 0);
    EXPECT_GT(kinds[3], 0);
}

TEST(LibraryFronts, APassInPartsRefusesWhatItCannotMap) {
    unsigned counted = 0, ranged = 0, local = 0;
    for (const api::Filter& f : api::Filters()) {
        const api::PassParts::Kind kind = api::PassPartsOf(f.index).kind;
        if (kind == api::PassParts::Kind::LevelCounts) counted = f.index;
        if (kind == api::PassParts::Kind::LevelRange) ranged = f.index;
        if (kind == api::PassParts::Kind::Context) local = f.index;
    }
    std::uint8_t levels[4] = {1, 2, 3, 4};
    std::array<std::uint64_t, 256> tooMany{};
    tooMany[7] = UINT32_MAX;
    tooMany[9] = 1;
    const std::string countedName = api::FilterAt(counted).listName, localName = api::FilterAt(local).listName;
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {[&] { api::MapLevels(counted, tooMany, levels, levels, 4); },
         countedName + " counts levels in 32 bits: at most 4294967295 pixels, not 4294967296"},
        {[&] { api::MapLevels(ranged, api::LevelRange{9, 3}, levels, levels, 4); },
         "the levels' range [9, 3] is not one of a picture"},
        {[&] { api::MapLevels(ranged, api::LevelRange{0, 256}, levels, levels, 4); },
         "the levels' range [0, 256] is not one of a picture"},
        {[&] { api::MapLevels(local, std::array<std::uint64_t, 256>{}, levels, levels, 4); },
         localName + " has no level map from the level counts"},
        {[&] { api::MapLevels(counted, api::LevelRange{0, 9}, levels, levels, 4); },
         countedName + " has no level map from the range of levels"},
        {[&] { api::PassPartsOf(39); }, "filter 39 is not in the catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const api::Error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(api::LevelRangeOf(levels, 0).lowest, 255);
    EXPECT_EQ(api::LevelRangeOf(levels, 0).highest, 0);
}

// A picture read by rows gives the numbers of the picture in memory.
TEST(LibraryFronts, NumbersFromCountsArePicturesNumbers) {
    const api::Picture picture = Textured(90, 61);
    std::array<std::uint64_t, 256> counts{};
    for (int y = 0; y < picture.height(); ++y) api::CountLevels(picture.levels() + y * 90, 90, counts);
    const api::Statistics a = api::StatisticsOfCounts(counts), b = api::StatisticsOf(picture);
    EXPECT_EQ(std::tie(a.pixels, a.min, a.max, a.sum, a.sumOfSquares, a.meanHundredths, a.deviationHundredths, a.median, a.mode),
              std::tie(b.pixels, b.min, b.max, b.sum, b.sumOfSquares, b.meanHundredths, b.deviationHundredths, b.median, b.mode));
    EXPECT_EQ(api::StatisticsOfCounts({}).pixels, 0u);

    const std::vector<api::ProfilePoint> samples = api::Profile(picture, -30, 2, 120, 50);
    const std::vector<api::ProfilePoint> points = api::ProfilePoints(90, 61, -30, 2, 120, 50);
    ASSERT_FALSE(samples.empty());
    ASSERT_EQ(points.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(std::tie(points[i].x, points[i].y), std::tie(samples[i].x, samples[i].y));
        EXPECT_EQ(points[i].level, 0);
    }
}

TEST(LibraryFronts, NamesLimitsAndSettingsAreTheCores) {
    TempDir dir;
    EXPECT_EQ(api::FilterCount(), api::Filters().size());
    EXPECT_EQ(api::FilterCount(), ravix::kFilterCount);
    EXPECT_EQ(std::tie(api::kFewestTimes, api::kMostTimes), std::tie(ravix::kFewestTimes, ravix::kMostTimes));
    EXPECT_EQ(api::ThreadLimit(), ravix::ThreadCount());
    EXPECT_GE(api::ThreadLimit(), 1);

    for (const char* name : {"a/b.gif", "x.PPM", "x.log", "dir.png/pic.tif", "pic.pgm", "pic.vga", "noext"})
        EXPECT_EQ(api::KeptKindNameOf(name), ravix::KeptKindName(name)) << name;
    EXPECT_EQ(api::KeptKindNameOf("a/b.gif"), "a/b.png");

    const std::string file = dir.Write("f.OMS", std::string(2, '\0'));
    EXPECT_EQ(api::NotAFileReason(dir.path(), api::FileUse::Script), "it is a folder, not a script file");
    EXPECT_EQ(api::NotAFileReason("/dev/null", api::FileUse::Picture), "it is a device, not a picture file");
    EXPECT_EQ(api::NotAFileReason(file, api::FileUse::Palette), "");
    EXPECT_EQ(api::NotAFileReason(dir.Path("missing"), api::FileUse::Picture), "");

    struct Size {
        long long width, height;
    };
    for (const Size s : {Size{8, 300}, Size{16, 16}, Size{32768, 8192}, Size{32769, 16}, Size{1LL << 40, 1LL << 40},
                         Size{-3, 20}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        EXPECT_EQ(api::Picture::SizeProblem(s.width, s.height), ravix::PictureSizeProblem(s.width, s.height));
        if (s.width <= INT_MAX && s.height <= INT_MAX && s.width * s.height < (1 << 20)) {
            try {
                api::Picture(static_cast<int>(s.width), static_cast<int>(s.height));
                EXPECT_FALSE(api::Picture::SizeProblem(s.width, s.height));
            } catch (const api::Error& e) {
                EXPECT_EQ(e.what(), api::Picture::SizeProblem(s.width, s.height).value_or(""));
            }
        }
    }
}

std::vector<std::string> Strings(std::span<const std::string_view> views) { return {views.begin(), views.end()}; }

// The table ravix-cli's --format, -o help and batch's folder listing read.
TEST(LibraryFronts, TheKindsAreTheCoresTable) {
    const std::vector<api::PictureFileKind> kinds = api::PictureKinds();
    ASSERT_EQ(kinds.size(), ravix::PictureKinds().size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const ravix::PictureKindRow& row = ravix::PictureKinds()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::tie(kinds[i].name, kinds[i].title), std::tie(row.name, row.title));
        EXPECT_EQ(kinds[i].extensions, Strings(row.extensions));
        EXPECT_EQ(kinds[i].writtenAs, Strings(row.writtenAs));
        EXPECT_EQ(kinds[i].exact, row.exact);
        EXPECT_EQ(api::PictureKindOf(row.name).name, row.name);
    }
    std::vector<std::string> written, formats;
    for (const api::PictureFileKind& kind : api::WrittenKinds()) {
        written.push_back(kind.name);
        if (kind.exact) formats.push_back(kind.writtenAs.front());
    }
    EXPECT_EQ(written, (std::vector<std::string>{"png", "tiff", "pgm", "webp", "jpeg", "raw"}));
    EXPECT_EQ(formats, Strings(ravix::FormatChoices()));
    EXPECT_EQ(api::PictureKindOf(".JPG").name, "jpeg");
    EXPECT_THROW(api::PictureKindOf("bmp"), api::Error);
}

TEST(LibraryFronts, RowsCountsAndReasonsAreTheCores) {
    for (const char* name : {"a.pgm", "a.TIF", "b.tiff", "c.png", "d.jpg", "e.webp", "f.gif", "g.raw", "h.ppm", "i.log",
                             "noext"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(api::ReadsByRows(name), ravix::ReadsAsRows(ravix::InputKindOf(name)));
        EXPECT_EQ(api::WritesByRows(name), ravix::WritesAsRows(ravix::OutputKindOf(name)));
    }
    EXPECT_TRUE(api::ReadsByRows("a.pgm") && api::WritesByRows("a.pgm"));
    EXPECT_FALSE(api::ReadsByRows("d.jpg") || api::WritesByRows("d.jpg"));

    struct Count {
        const char* text;
        std::optional<int> times;
    };
    for (const Count c : {Count{"1", 1}, Count{"1000", 1000}, Count{"25", 25}, Count{"0", {}}, Count{"1001", {}},
                          Count{"", {}}, Count{" 5", {}}, Count{"5x", {}}, Count{"-3", {}}, Count{"2.0", {}}})
        EXPECT_EQ(api::TimesFromText(c.text), c.times) << "'" << c.text << "'";

    TempDir dir;
    struct Reason {
        std::string path;
        int err;
        api::FileUse use;
        const char* text;
    };
    for (const Reason& r : {Reason{dir.Path("missing.png"), ENOENT, api::FileUse::Picture, "the file does not exist"},
                            Reason{dir.path(), EISDIR, api::FileUse::Picture, "it is a folder, not a picture file"},
                            Reason{dir.Path("loop"), ELOOP, api::FileUse::Picture, "the path is a loop of symbolic links"},
                            Reason{dir.Path("s.OMS"), 0, api::FileUse::Script, "the file is cut short"}}) {
        EXPECT_EQ(api::ReadFailureReason(r.path, r.err, r.use), r.text) << r.path;
        EXPECT_EQ(api::ReadFailureReason(r.path, r.err, r.use),
                  ravix::ReadFailureReason(r.path, r.err,
                                           r.use == api::FileUse::Script ? ravix::FileRole::Script : ravix::FileRole::Picture));
    }

    EXPECT_NO_THROW(api::SyncFileSystem(dir.path()));
    try {
        api::SyncFileSystem(dir.Path("gone"));
        ADD_FAILURE() << "a missing folder was synchronised";
    } catch (const api::Error& e) {
        EXPECT_EQ(e.what(), dir.Path("gone") + ": cannot write: No such file or directory");
        EXPECT_EQ(e.kind(), api::Error::Kind::File);
        EXPECT_EQ(e.systemError(), ENOENT);
    }
}

}  // namespace
