// The public API (include/ravix/) against the core it wraps: every filter,
// the files and buffers, the numbers, and the messages of its one error.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/region.h"
#include "core/engine/steps.h"
#include "core/files/loader.h"
#include "core/picture/measurements.h"
#include "core/version.h"
#include "core/workbench/line_tool.h"
#include "ravix/ravix.h"
#include "support/temp_dir.h"

namespace {

namespace api = ravix::api;
using ravix::test::Bytes;
using ravix::test::TempDir;

// Edges, ramps and texture, so every filter has something to change.
ravix::Picture CorePicture(int width, int height) {
    ravix::Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 31 + (x / 9 + y / 7) % 2 * 90) & 255);
    return p;
}

api::Picture ApiPicture(const ravix::Picture& p) { return api::Picture(p.width(), p.height(), p.data()); }

bool SameLevels(const api::Picture& a, const ravix::Picture& b) {
    return a.width() == b.width() && a.height() == b.height() && std::memcmp(a.levels(), b.data(), b.size()) == 0;
}

ravix::Picture CoreRun(ravix::Picture picture, const std::vector<ravix::Step>& steps) {
    ravix::PassBuffers buffers;
    ravix::RunSteps(picture, steps, buffers);
    return picture;
}

TEST(LibraryApi, EveryFilterByIndexAndByNameIsTheCorePass) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{320, 200}, Size{67, 45}}) {
        const ravix::Picture input = CorePicture(size.width, size.height);
        unsigned changed = 0;
        for (const ravix::FilterRow& row : ravix::FilterRows()) {
            SCOPED_TRACE(std::string(row.listName) + " at " + std::to_string(size.width));
            const ravix::Picture expected = CoreRun(input, {{row.index, 2}});
            changed += !(expected == input);
            api::Picture byIndex = ApiPicture(input);
            EXPECT_EQ(api::Apply(byIndex, row.index, 2), 2);
            EXPECT_TRUE(SameLevels(byIndex, expected));
            api::Picture byName = ApiPicture(input);
            api::Apply(byName, row.listName, 2);
            EXPECT_TRUE(byName == byIndex);
        }
        // The fixture gives nearly every filter something to change.
        EXPECT_GE(changed, ravix::kFilterCount - 2);
    }
}

TEST(LibraryApi, TheFilterRowsAreTheCoreRows) {
    const std::vector<api::Filter> filters = api::Filters();
    ASSERT_EQ(filters.size(), ravix::FilterRows().size());
    for (const ravix::FilterRow& row : ravix::FilterRows()) {
        const api::Filter& f = filters[row.index];
        EXPECT_EQ(f.index, row.index);
        EXPECT_EQ(f.listName, row.listName);
        EXPECT_EQ(f.category, row.category ? row.category : "");
        EXPECT_EQ(f.summary, row.summary);
        EXPECT_EQ(f.description, row.description);
        EXPECT_EQ(f.reachAbove, row.reachAbove);
        EXPECT_EQ(f.reachBelow, row.reachBelow);
        EXPECT_EQ(f.runs, row.fast != nullptr);
        EXPECT_EQ(api::FindFilter(row.listName).index, row.index);
        EXPECT_EQ(api::FindFilter(std::to_string(row.index)).index, row.index);
    }
    const std::vector<api::FilterCategory> tree = api::FilterTree();
    ASSERT_EQ(tree.size(), ravix::FilterTree().size());
    for (std::size_t c = 0; c < tree.size(); ++c) {
        const ravix::TreeCategory& core = ravix::FilterTree()[c];
        EXPECT_EQ(tree[c].text, core.text);
        ASSERT_EQ(tree[c].nodes.size(), core.nodes.size());
        for (std::size_t n = 0; n < core.nodes.size(); ++n) {
            EXPECT_EQ(tree[c].nodes[n].text, core.nodes[n].text);
            EXPECT_EQ(tree[c].nodes[n].filter, static_cast<unsigned>(core.nodes[n].tag));
        }
    }
}

// Large enough to run in bands: the bytes stay those of one thread.
TEST(LibraryApi, EveryThreadCountGivesTheSameBytes) {
    const ravix::Picture input = CorePicture(1100, 1000);
    const ravix::Picture expected = CoreRun(input, {{*ravix::FilterIndexFromText("Gaußfilter"), 2}});
    for (int threads : {1, 3, 0}) {
        SCOPED_TRACE(threads);
        api::Picture picture = ApiPicture(input);
        api::RunOptions options;
        options.threads = threads;
        api::Apply(picture, "Gaußfilter", 2, options);
        EXPECT_TRUE(SameLevels(picture, expected));
    }
}

TEST(LibraryApi, ScriptsRunAsTheirStepsAndTheFileHoldsThem) {
    TempDir dir;
    const ravix::Picture input = CorePicture(320, 200);
    const std::vector<api::Step> steps = {{0, 2}, {api::FindFilter("Gaußfilter").index, 1}, {5, 3}};
    const ravix::Picture expected = CoreRun(input, {{0, 2}, {steps[1].filter, 1}, {5, 3}});
    api::Picture fromSteps = ApiPicture(input);
    EXPECT_EQ(api::RunScript(fromSteps, steps), 6);
    EXPECT_TRUE(SameLevels(fromSteps, expected));

    api::WriteScript(dir.Path("s.OMS"), steps);
    const std::vector<api::Step> read = api::ReadScript(dir.Path("s.OMS"));
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0].filter, 0u);
    EXPECT_EQ(read[5].filter, 5u);
    api::Picture fromFile = ApiPicture(input);
    EXPECT_EQ(api::RunScriptFile(fromFile, dir.Path("s.OMS")), 6);
    EXPECT_TRUE(fromFile == fromSteps);
}

TEST(LibraryApi, BeforePassSeesEveryPassAndStops) {
    const ravix::Picture input = CorePicture(64, 48);
    std::vector<long long> seen;
    api::RunOptions options;
    options.beforePass = [&](long long done, long long total) {
        seen.push_back(done * 100 + total);
        return done < 2;
    };
    api::Picture picture = ApiPicture(input);
    EXPECT_EQ(api::Apply(picture, 0u, 5, options), 2);
    EXPECT_EQ(seen, (std::vector<long long>{5, 105, 205}));
    EXPECT_TRUE(SameLevels(picture, CoreRun(input, {{0, 2}})));
}

TEST(LibraryApi, WhatBeforePassThrowsReachesTheCaller) {
    api::Picture picture = ApiPicture(CorePicture(64, 48));
    api::RunOptions options;
    options.beforePass = [](long long, long long) -> bool { throw std::out_of_range("caller's own"); };
    EXPECT_THROW(api::Apply(picture, 0u, 2, options), std::out_of_range);
}

TEST(LibraryApi, TheNumbersAreTheCoreNumbers) {
    const ravix::Picture core = CorePicture(100, 70);
    const api::Picture picture = ApiPicture(core);
    const auto histogram = api::HistogramOf(picture);
    const auto coreHistogram = ravix::HistogramCountsOf(core);
    for (int level = 0; level < 256; ++level) EXPECT_EQ(histogram[level], static_cast<std::uint64_t>(coreHistogram[level]));
    EXPECT_EQ(histogram[0], 0u);

    const api::Statistics s = api::StatisticsOf(picture);
    const ravix::LevelStatistics c = ravix::StatisticsOf(ravix::LevelCountsOf(core));
    EXPECT_EQ(s.pixels, 7000u);
    EXPECT_EQ(std::tie(s.min, s.max, s.sum, s.sumOfSquares, s.meanHundredths, s.deviationHundredths, s.median, s.mode),
              std::tie(c.min, c.max, c.sum, c.sumOfSquares, c.meanHundredths, c.deviationHundredths, c.median, c.mode));
    EXPECT_EQ(api::HundredthsText(973), "9.73");

    const std::vector<api::ProfilePoint> profile = api::Profile(picture, -20, 5, 130, 60);
    const std::vector<ravix::RunSample> samples = ravix::BrightnessRunSamples(core, -20, 5, 130, 60);
    ASSERT_EQ(profile.size(), samples.size());
    ASSERT_FALSE(samples.empty());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(std::tie(profile[i].x, profile[i].y, profile[i].level),
                  std::tie(samples[i].x, samples[i].y, samples[i].level));
}

// Encoded, each written kind decodes as the same levels (JPEG is not
// exact), and its bytes are those the file gets.
TEST(LibraryApi, BuffersRoundTripAndAreTheFilesBytes) {
    TempDir dir;
    const api::Picture picture = ApiPicture(CorePicture(320, 200));
    for (const char* kind : {"png", "tiff", "webp", "pgm", "raw"}) {
        SCOPED_TRACE(kind);
        const std::vector<std::uint8_t> bytes = api::EncodePicture(picture, kind);
        EXPECT_TRUE(api::DecodePicture(bytes.data(), bytes.size(), kind) == picture);
        const std::string path = dir.Path(std::string("p.") + kind);
        api::WritePicture(path, picture);
        EXPECT_EQ(TempDir::Read(path), Bytes(bytes.begin(), bytes.end()));
        EXPECT_TRUE(api::ReadPicture(path) == picture);
    }
    const std::vector<std::uint8_t> jpeg = api::EncodePicture(picture, ".JPG");
    EXPECT_EQ(api::DecodePicture(jpeg.data(), jpeg.size(), "jpeg").width(), 320);
}

// The classic kinds read from memory as from a file, with the same reasons.
TEST(LibraryApi, ClassicKindsDecodeFromMemoryAsFromTheirFiles) {
    TempDir dir;
    Bytes dump(64000 + 123);
    for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<std::uint8_t>(i * 37 % 251);
    Bytes ppm(76814);
    for (std::size_t i = 0; i < ppm.size(); ++i) ppm[i] = static_cast<std::uint8_t>(i % 64);
    std::string log;
    for (int row = 0; row < 70; ++row) log += std::string(static_cast<std::size_t>(row * 3 % 90), static_cast<char>('!' + row)) + "\r\n";
    log += '\x1a';
    const std::string logText = log;
    const Bytes logBytes(logText.begin(), logText.end());
    struct Case {
        const char* name;
        const char* kind;
        Bytes bytes;
    };
    const Case cases[] = {{"a.vga", "raw", dump}, {"a.ppm", "ppm", ppm}, {"a.log", "log", logBytes},
                          {"short.vga", "raw", Bytes(100, 1)}, {"short.ppm", "ppm", Bytes(70000, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        const ravix::PictureOrMessage file = ravix::ReadPictureForUser(path);
        if (file.picture) {
            const api::Picture decoded = api::DecodePicture(c.bytes.data(), c.bytes.size(), c.kind);
            EXPECT_TRUE(SameLevels(decoded, *file.picture));
            EXPECT_TRUE(api::ReadPicture(path) == decoded);
        } else {
            try {
                api::DecodePicture(c.bytes.data(), c.bytes.size(), c.kind);
                ADD_FAILURE() << "decoded";
            } catch (const api::Error& e) {
                EXPECT_EQ(e.what(), file.message);
            }
        }
    }
}

TEST(LibraryApi, ErrorsCarryTheOneLineMessages) {
    TempDir dir;
    api::Picture picture = ApiPicture(CorePicture(64, 48));
    const std::string folder = dir.path();
    const std::uint8_t notPng[] = {'h', 'e', 'l', 'l', 'o'};
    dir.Write("tiny.vga", std::string(10, 'x'));
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {[&] { api::ReadPicture(folder + "/missing.png"); }, folder + "/missing.png: the file does not exist"},
        {[&] { api::ReadPicture(folder); }, folder + ": it is a folder, not a picture file"},
        {[&] { api::ReadPicture(folder + "/tiny.vga"); },
         folder + "/tiny.vga: the file is too small: a raw picture holds at least 64000 bytes (320 x 200)"},
        {[&] { api::ReadScript(folder + "/missing.OMS"); }, folder + "/missing.OMS: the file does not exist"},
        {[&] { api::WritePicture(folder + "/no/x.png", picture); },
         folder + "/no/x.png: cannot write: No such file or directory"},
        {[&] { api::DecodePicture(notPng, sizeof notPng, "png"); }, "the content is not a PNG picture"},
        {[&] { api::DecodePicture(notPng, sizeof notPng, "bmp"); },
         "unknown picture kind 'bmp'; the kinds are raw, ppm, log, png, jpeg, tiff, webp, gif, pgm"},
        {[&] { api::EncodePicture(picture, "gif"); }, "GIF pictures are read, not written"},
        {[&] { api::FindFilter("Nope"); }, "unknown filter 'Nope'"},
        {[&] { api::FilterAt(39); }, "filter 39 is not in the catalogue"},
        {[&] { api::Apply(picture, 0u, 0); }, "the count 0 is out of range: a filter runs 1 to 1000 times in a row"},
        {[&] { api::RunScript(picture, {{40, 1}}); }, "filter 40 is not in the catalogue"},
        {[&] { api::Picture(8, 300); },
         "picture size 8 x 300 is not supported: width and height must be 16 to 32768 pixels"},
        {[&] { api::Picture(20, 20, nullptr); }, "no levels were given for the picture of 20 x 20"},
        {[&] {
             api::Picture empty;
             api::Apply(empty, 0u);
         },
         "the picture is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const api::Error& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

// Over a region the bytes are the core's RunStepsInRegion, and the numbers
// those of the region's pixels alone.
TEST(LibraryApi, ARegionIsTheCoresRegion) {
    const ravix::Picture input = CorePicture(320, 200);
    const unsigned gauss = *ravix::FilterIndexFromText("Gaußfilter");
    const std::vector<ravix::Step> steps = {{1, 2}, {gauss, 1}, {27, 1}, {21, 1}};
    const api::Region regions[] = {{0, 0, 320, 200}, {120, 80, 40, 30}, {0, 0, 1, 1},
                                   {300, 190, 20, 10}, {317, 3, 3, 150}, {5, 199, 310, 1}};
    for (const api::Region& r : regions) {
        const ravix::Region core{r.x, r.y, r.width, r.height};
        SCOPED_TRACE(ravix::RegionText(core));
        ravix::Picture expected = input;
        ravix::PassBuffers buffers;
        ravix::RunStepsInRegion(expected, core, steps, buffers);
        api::Picture picture = ApiPicture(input);
        api::RunOptions options;
        options.region = r;
        EXPECT_EQ(api::RunScript(picture, {{1, 2}, {gauss, 1}, {27, 1}, {21, 1}}, options), 5);
        EXPECT_TRUE(SameLevels(picture, expected));

        const auto counts = api::HistogramOf(picture, r);
        const auto coreCounts = ravix::HistogramCountsIn(expected, core);
        for (int level = 0; level < 256; ++level) EXPECT_EQ(counts[level], static_cast<std::uint64_t>(coreCounts[level]));
        ravix::LevelCounts levels{};
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) ++levels[expected.at(x, y)];
        const api::Statistics s = api::StatisticsOf(picture, r);
        const ravix::LevelStatistics c = ravix::StatisticsOf(levels);
        EXPECT_EQ(s.pixels, static_cast<std::uint64_t>(r.width) * r.height);
        EXPECT_EQ(std::tie(s.min, s.max, s.sum, s.sumOfSquares, s.meanHundredths, s.deviationHundredths, s.median, s.mode),
                  std::tie(c.min, c.max, c.sum, c.sumOfSquares, c.meanHundredths, c.deviationHundredths, c.median, c.mode));
    }
}

// A region the picture does not hold is refused in ravix-cli's words, before
// any pass, and the picture is left as it was.
TEST(LibraryApi, ARegionOutsideThePictureIsRefused) {
    const api::Picture input = ApiPicture(CorePicture(320, 200));
    struct Case {
        api::Region region;
        std::string message;
    };
    const Case cases[] = {
        {{10, 10, 0, 5}, "the region 10,10 0x5 is empty: its width and height must be at least 1"},
        {{400, 10, 5, 5}, "the region 400,10 5x5 lies outside the picture, which is 320 x 200"},
        {{300, 0, 40, 10},
         "the region 300,0 40x10 reaches outside the picture, which is 320 x 200: it must lie within x 0..319, y 0..199"},
        {{-1, 0, 10, 10},
         "the region -1,0 10x10 reaches outside the picture, which is 320 x 200: it must lie within x 0..319, y 0..199"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        api::Picture picture = input;
        api::RunOptions options;
        options.region = c.region;
        const std::function<void()> calls[] = {[&] { api::Apply(picture, 0u, 1, options); },
                                               [&] { api::HistogramOf(picture, c.region); },
                                               [&] { api::StatisticsOf(picture, c.region); }};
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const api::Error& e) {
                EXPECT_EQ(e.what(), c.message);
            }
        }
        EXPECT_TRUE(picture == input);
    }
}

// What failed, for a caller that tells its errors apart (Python raises
// OSError or ValueError by it): a file's, with its errno, or a value's.
TEST(LibraryApi, AnErrorTellsAFileFromAValue) {
    TempDir dir;
    api::Picture picture = ApiPicture(CorePicture(64, 48));
    dir.Write("short.OMS", std::string(1, '\x05'));
    struct Case {
        std::function<void()> call;
        api::Error::Kind kind;
        int systemError;
    };
    const Case cases[] = {
        {[&] { api::ReadPicture(dir.Path("missing.png")); }, api::Error::Kind::File, ENOENT},
        {[&] { api::WritePicture(dir.Path("no/x.png"), picture); }, api::Error::Kind::File, ENOENT},
        {[&] { api::ReadScript(dir.Path("missing.OMS")); }, api::Error::Kind::File, ENOENT},
        {[&] { api::ReadScript(dir.Path("short.OMS")); }, api::Error::Kind::File, 0},
        {[&] { api::FindFilter("Nope"); }, api::Error::Kind::Value, 0},
        {[&] { api::HistogramOf(picture, {60, 0, 10, 10}); }, api::Error::Kind::Value, 0},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const api::Error& e) {
            SCOPED_TRACE(e.what());
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.systemError(), c.systemError);
        }
    }
}

// Rows read by rows are the picture's rows, in any order asked, and the
// refusals name the file as ReadPicture does.
TEST(LibraryApi, TheRowReaderGivesThePicturesRows) {
    TempDir dir;
    const api::Picture picture = ApiPicture(CorePicture(67, 45));
    for (const char* name : {"p.tif", "p.pgm", "p.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Path(name);
        api::WritePicture(path, picture);
        api::RowReader reader(path);
        EXPECT_EQ(reader.width(), 67);
        EXPECT_EQ(reader.height(), 45);
        EXPECT_TRUE(reader.byRows());
        struct Rows {
            int first, count;
        };
        for (const Rows r : {Rows{30, 10}, Rows{2, 3}, Rows{5, 40}, Rows{44, 1}, Rows{0, 0}}) {
            std::vector<std::uint8_t> rows(static_cast<std::size_t>(r.count) * 67);
            reader.Read(r.first, r.count, rows.data());
            EXPECT_TRUE(std::equal(rows.begin(), rows.end(), picture.levels() + static_cast<std::size_t>(r.first) * 67))
                << r.first;
        }
        try {
            std::uint8_t row[67];
            reader.Read(40, 6, row);
            ADD_FAILURE() << "read";
        } catch (const api::Error& e) {
            EXPECT_EQ(e.what(), path + ": rows 40 to 45 are not all within its 45 rows");
            EXPECT_EQ(e.kind(), api::Error::Kind::Value);
        }
    }
    api::WritePicture(dir.Path("p.webp"), picture);
    struct Case {
        std::string path, message;
        int systemError;
    };
    const Case cases[] = {
        {dir.Path("missing.tif"), dir.Path("missing.tif") + ": the file does not exist", ENOENT},
        {dir.Path("p.webp"), dir.Path("p.webp") + ": a WebP picture is not read row by row", 0},
    };
    for (const Case& c : cases) {
        try {
            api::RowReader reader(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const api::Error& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.kind(), api::Error::Kind::File);
            EXPECT_EQ(e.systemError(), c.systemError);
        }
    }
}

// A file streamed through the steps equals ravix-cli run's output (here in
// memory, for KesAlg) for every kind read and written by rows, on any number of threads, with the
// rows a whole-picture filter after local ones needs kept beside the output.
TEST(LibraryApi, AStreamedRunIsRavixClisRun) {
    TempDir dir;
    const api::Picture picture = ApiPicture(CorePicture(301, 173));
    const std::vector<api::Step> steps = {{api::FindFilter("Blur").index, 2},
                                          {api::FindFilter("Gaußfilter").index, 1},
                                          {api::FindFilter("KesAlg").index, 1},
                                          {api::FindFilter("Erosion").index, 1}};
    for (const char* in : {"in.pgm", "in.tif", "in.png"}) {
        api::WritePicture(dir.Path(in), picture);
        for (const char* out : {"out.pgm", "out.tif", "out.png", "out.raw"}) {
            SCOPED_TRACE(std::string(in) + " to " + out);
            const std::string cli = dir.Path(std::string("cli-") + out);
            const std::string command = std::string("'") + RAVIX_CLI_PATH + "' run '" + dir.Path(in) + "' -o '" + cli +
                                        "' --filter Blur --times 2 --filter Gaußfilter --filter KesAlg --filter Erosion";
            ASSERT_EQ(std::system(command.c_str()), 0);
            for (int threads : {1, 3}) {
                api::RowReader reader(dir.Path(in));
                api::StreamOptions options;
                options.threads = threads;
                long long calls = 0;
                options.progress = [&](long long written, long long rows) {
                    EXPECT_EQ(rows, 173);
                    EXPECT_LE(written, rows);
                    return ++calls > 0;
                };
                ASSERT_TRUE(api::StreamRun(reader, dir.Path(out), steps, options));
                EXPECT_GT(calls, 0);
                EXPECT_EQ(TempDir::Read(dir.Path(out)), TempDir::Read(cli)) << threads << " threads";
            }
        }
    }
    // Stopped, nothing is written and nothing is left.
    api::RowReader reader(dir.Path("in.pgm"));
    api::StreamOptions stop;
    stop.progress = [](long long, long long) { return false; };
    EXPECT_FALSE(api::StreamRun(reader, dir.Path("stopped.pgm"), steps, stop));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("stopped.pgm")));
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
        EXPECT_NE(e.path().filename().string().rfind(".ravix-", 0), 0u) << e.path();
    // A region as the in-memory run takes it; one outside names the input.
    api::StreamOptions inside;
    inside.region = api::Region{20, 30, 100, 50};
    ASSERT_TRUE(api::StreamRun(reader, dir.Path("region.pgm"), steps, inside));
    api::Picture expected = picture;
    api::RunOptions same;
    same.region = inside.region;
    api::RunScript(expected, steps, same);
    EXPECT_TRUE(api::ReadPicture(dir.Path("region.pgm")) == expected);
    inside.region = api::Region{300, 0, 40, 10};
    try {
        api::StreamRun(reader, dir.Path("outside.pgm"), steps, inside);
        ADD_FAILURE() << "streamed";
    } catch (const api::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(dir.Path("in.pgm") + ": the region 300,0 40x10 reaches outside", 0), 0u)
            << e.what();
    }
    // A folder that is not there names the output.
    try {
        api::StreamRun(reader, dir.Path("none/out.pgm"), steps);
        ADD_FAILURE() << "streamed";
    } catch (const api::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(dir.Path("none/out.pgm") + ": ", 0), 0u) << e.what();
        EXPECT_EQ(e.kind(), api::Error::Kind::File);
        EXPECT_EQ(e.systemError(), ENOENT);
    }
}

// Which runs stream: those the kinds allow, without a whole-picture filter
// or a region of part of the picture, unless the picture does not fit.
TEST(LibraryApi, StreamsRunChoosesAsRavixCli) {
    TempDir dir;
    api::WritePicture(dir.Path("in.pgm"), ApiPicture(CorePicture(64, 40)));
    const api::RowReader reader(dir.Path("in.pgm"));
    const unsigned blur = api::FindFilter("Blur").index, kes = api::FindFilter("KesAlg").index;
    const long long big = 1LL << 30, small = 3 * 64 * 40 - 1;
    struct Case {
        const char* output;
        std::vector<api::Step> steps;
        std::optional<api::Region> region;
        long long memory;
        bool streams;
    };
    const Case cases[] = {
        {"o.pgm", {{blur, 3}}, {}, big, true},
        {"o.tif", {{blur, 1}}, api::Region{0, 0, 64, 40}, big, true},
        {"o.raw", {{blur, 1}, {kes, 1}}, {}, big, false},
        {"o.pgm", {{blur, 1}}, api::Region{1, 1, 20, 20}, big, false},
        {"o.pgm", {{kes, 1}}, api::Region{1, 1, 20, 20}, small, true},
        {"o.png", {{blur, 1}}, {}, big, true},
        {"o.webp", {{blur, 1}}, {}, big, false},
        {"o.jpg", {{blur, 1}}, {}, small, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + std::to_string(c.memory));
        EXPECT_EQ(api::StreamsRun(reader, c.output, c.steps, c.region, c.memory), c.streams);
    }
    // A TIFF into a FIFO is written whole where it fits.
    ASSERT_EQ(::mkfifo(dir.Path("fifo.tif").c_str(), 0600), 0);
    EXPECT_FALSE(api::StreamsRun(reader, dir.Path("fifo.tif"), {{blur, 1}}, {}, big));
    EXPECT_TRUE(api::StreamsRun(reader, dir.Path("fifo.tif"), {{blur, 1}}, {}, small));
    EXPECT_TRUE(api::FitsInMemory(64, 40, 3 * 64 * 40));
    EXPECT_FALSE(api::FitsInMemory(64, 40, small));
    EXPECT_FALSE(api::FitsInMemory(40000, 16, big));
    EXPECT_GT(api::DefaultMemory(), 0);
}

TEST(LibraryApi, PicturesAreValues) {
    api::Picture a = ApiPicture(CorePicture(32, 20));
    api::Picture b = a;
    b.levels()[0] ^= 1;
    EXPECT_FALSE(a == b);
    api::Picture c = std::move(b);
    EXPECT_EQ(c.width(), 32);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved-from picture is empty
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_EQ(api::Picture(16, 16).at(15, 15), 0);
    EXPECT_EQ(std::string(api::Version()), std::string(ravix::kVersion));
}

}  // namespace
