#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/picture/parallel.h"
#include "support/test_util.h"
#include "core/picture/cpu_target.h"
#include "core/files/io_error.h"

namespace ravix {
namespace {

using test::At;
using test::MakeWorkspace;

TEST(Colour, PackAndFixedColours) {
    EXPECT_EQ(PackRgb555(14, 14, 14), 0x39CE);
    EXPECT_EQ(PackRgb555(2, 4, 6), 0x0886);
    EXPECT_EQ(PackRgb555(31, 31, 31), 0x7FFF);
    EXPECT_EQ(PackRgb555(31, 0, 0), 0x7C00);
}

TEST(Palette, ConversionDropsLowestBit) {
    auto ws = MakeWorkspace();
    std::uint8_t pal[768] = {};
    auto set = [&](int i, int r, int g, int b) { pal[3 * i] = r; pal[3 * i + 1] = g; pal[3 * i + 2] = b; };
    set(0, 63, 63, 63);
    set(1, 0, 0, 0);
    set(2, 63, 0, 0);
    set(3, 1, 1, 1);
    SetGreyLutFromPalette(*ws, pal);
    EXPECT_EQ(ws->GreyLut[0], 0x7FFF);
    EXPECT_EQ(ws->GreyLut[1], 0);
    EXPECT_EQ(ws->GreyLut[2], 0x7C00);
    EXPECT_EQ(ws->GreyLut[3], 0);
}

class PaletteFile : public ::testing::Test {
protected:
    // One folder per test and process: tests run side by side, also from
    // other checkouts, and each removes its folder at the end.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("ravix_palette_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
         std::to_string(getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, std::size_t size) {
        std::string path = (dir / name).string();
        std::ofstream f(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) f.put(static_cast<char>(i < 768 ? (i / 3) >> 2 : 63));
        return path;
    }
};

TEST_F(PaletteFile, SizesAndFailures) {
    struct Case { std::size_t size; bool ok; };
    for (Case c : {Case{0, false}, Case{767, false}, Case{768, true}, Case{800, true}, Case{1000000, true}}) {
        SCOPED_TRACE(c.size);
        auto ws = MakeWorkspace();
        std::string path = Write("P" + std::to_string(c.size) + ".PAL", c.size);
        if (c.ok) {
            LoadGreyLut(*ws, path.c_str());
            EXPECT_EQ(ws->GreyLut[255], PackRgb555(31, 31, 31));
            EXPECT_EQ(ws->GreyLut[128], PackRgb555(16, 16, 16));
        } else {
            try {
                LoadGreyLut(*ws, path.c_str());
                FAIL() << "expected an I/O error";
            } catch (const IoError& e) {
                EXPECT_EQ(e.kind(), IoKind::ReadPastEnd);
                EXPECT_EQ(ErrorBoxText(e), "Versuch hinter dem Dateiende zu lesen.");
            }
            for (Rgb555 c : ws->GreyLut) ASSERT_EQ(c, 0);
        }
    }
}

TEST_F(PaletteFile, MissingAndDenied) {
    auto ws = MakeWorkspace();
    try {
        LoadGreyLut(*ws, (dir / "NOPE.PAL").c_str());
        FAIL();
    } catch (const IoError& e) {
        EXPECT_EQ(ErrorBoxText(e), "Datei nicht gefunden.");
    }
    // Neither a directory nor a FIFO without a writer may hang or load.
    std::string fifo = (dir / "FIFO.PAL").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.string(), fifo}) {
        try {
            LoadGreyLut(*ws, path.c_str());
            FAIL() << path;
        } catch (const IoError& e) {
            EXPECT_EQ(ErrorBoxText(e), "Dateizugriff verweigert.");
        }
    }
    for (Rgb555 c : ws->GreyLut) ASSERT_EQ(c, 0);
}

TEST(IoErrors, TextsAndFullStop) {
    EXPECT_EQ(IoErrorFromErrno(EACCES).BoxText(), "Dateizugriff verweigert");
    EXPECT_EQ(IoErrorFromErrno(ENOSPC).BoxText(), "Zu wenig Speicherplatz");
    EXPECT_EQ(IoErrorFromErrno(EMFILE).BoxText(), "Zu viele geöffnete Dateien");
    EXPECT_EQ(IoErrorFromErrno(EIO).BoxText(), "E/A-Fehler " + std::to_string(EIO));
    EXPECT_EQ(ErrorBoxText("E/A-Fehler 5"), "E/A-Fehler 5.");
    EXPECT_EQ(ErrorBoxText("done."), "done.");
    EXPECT_EQ(ErrorBoxText("a!"), "a!");
}

TEST(Render, FramesAndBlackBand) {
    auto ws = MakeWorkspace();
    test::UseGreyRamp(*ws);
    for (int i = 0; i < kPixels; ++i) ws->CurrentPicture[i] = static_cast<std::uint8_t>(i % 251);
    for (Rgb555& p : ws->DisplayFrame) p = 0x1234;
    RenderPicture(*ws, true);
    for (int i = 0; i < kPixels; ++i) ASSERT_EQ(ws->DisplayFrame[i], ws->GreyLut[ws->CurrentPicture[i]]);
    for (int i = kPixels; i < kDisplayWidth * kDisplayHeight; ++i) ASSERT_EQ(ws->DisplayFrame[i], 0) << i;
}

// The display words and the histogram of a picture of 2^20 pixels or more
// are shared out among the threads, with the bytes of one thread.
TEST(Render, LargePicturesAreSharedOut) {
    auto ws = MakeWorkspace();
    test::UseGreyRamp(*ws);
    Picture large(2048, 1024);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i % 251 + i / 4099 % 5);
    std::vector<Rgb555> words;
    std::array<std::int32_t, 256> counts{};
    for (int threads : {1, 6}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetThreadCount(threads);
        const std::size_t before = PiecesHandedOut();
        ConvertPicture(*ws, large);
        const std::size_t wordPieces = PiecesHandedOut() - before;
        ComputeHistogram(*ws, large);
        const std::size_t countPieces = PiecesHandedOut() - before - wordPieces;
        if (threads == 1) {
            EXPECT_EQ(wordPieces + countPieces, 0u);
            words.assign(ws->DisplayFrame.begin(), ws->DisplayFrame.end());
            std::copy(ws->HistogramCounts, ws->HistogramCounts + 256, counts.begin());
        } else {
            EXPECT_GE(wordPieces, 6u);
            EXPECT_GE(countPieces, 2u);
            EXPECT_TRUE(std::equal(words.begin(), words.end(), ws->DisplayFrame.begin()));
            EXPECT_TRUE(std::equal(counts.begin(), counts.end(), ws->HistogramCounts));
        }
    }
    SetThreadCount(0);
}

TEST(Render, WithoutHistogramKeepsGraph) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(255);
    RenderPicture(*ws, true);
    std::vector<Rgb555> before(ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight);
    ws->CurrentPicture.fill(7);
    RenderPicture(*ws, false);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ws->GraphFrame));
}

TEST(Render, ResetBeforeAnyLoadShowsLevelZero) {
    auto ws = MakeWorkspace();
    test::UseGreyRamp(*ws);
    ws->CurrentPicture.fill(99);
    ResetPicture(*ws);
    for (int i = 0; i < kPixels; ++i) ASSERT_EQ(ws->CurrentPicture[i], 0);
    for (Rgb555 p : ws->GraphFrame) ASSERT_EQ(p, kGraphBackground);
}

// Bar height h of column `level`: rows 199-h..199 in bar colour.
int BarHeight(const Workspace& ws, int level) {
    int rows = 0;
    for (int row = 199; row >= 0 && ws.GraphFrame[row * kGraphWidth + level] == kBarColour; --row) ++rows;
    for (int row = 199 - rows; row >= 0; --row)
        if (ws.GraphFrame[row * kGraphWidth + level] != kGraphBackground) return -100;  // not a clean bar
    return rows - 1;
}

TEST(Histogram, TieTable) {
    struct Case { int max, count, h; };
    const Case cases[] = {{2, 1, 100}, {4, 2, 100}, {6, 3, 99}, {10, 5, 99},
                          {200, 100, 99}, {30000, 15000, 99}, {32000, 16000, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << "/" << c.count);
        auto ws = MakeWorkspace();
        ws->CurrentPicture.fill(0);
        for (int i = 0; i < c.max; ++i) ws->CurrentPicture[i] = 10;
        for (int i = 0; i < c.count; ++i) ws->CurrentPicture[c.max + i] = 20;
        ComputeHistogram(*ws);
        EXPECT_EQ(ws->HistogramCounts[10], c.max);
        EXPECT_EQ(BarHeight(*ws, 10), 199);
        EXPECT_EQ(BarHeight(*ws, 20), c.h);
    }
}

TEST(Histogram, EdgeCases) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(0);
    ComputeHistogram(*ws);
    for (Rgb555 p : ws->GraphFrame) ASSERT_EQ(p, kGraphBackground);

    ws->CurrentPicture.fill(255);
    ComputeHistogram(*ws);
    EXPECT_EQ(BarHeight(*ws, 255), 199);
    EXPECT_EQ(ws->GraphFrame[0 * kGraphWidth + 255], kBarColour);

    // Half 0, half 7: one full bar at 7, nothing at 0.
    for (int i = 0; i < kPixels; ++i) ws->CurrentPicture[i] = i < kPixels / 2 ? 0 : 7;
    ComputeHistogram(*ws);
    EXPECT_EQ(ws->HistogramCounts[0], 0);
    EXPECT_EQ(BarHeight(*ws, 7), 199);
    EXPECT_EQ(ws->GraphFrame[199 * kGraphWidth + 0], kGraphBackground);

    // Max 63000: 1, 158 and 159 pixels give bars of 1, 1 and 2 pixels.
    ws->CurrentPicture.fill(1);
    int i = 0;
    ws->CurrentPicture[i++] = 2;
    for (int k = 0; k < 158; ++k) ws->CurrentPicture[i++] = 3;
    for (int k = 0; k < 159; ++k) ws->CurrentPicture[i++] = 4;
    while (i < kPixels - 63000) ws->CurrentPicture[i++] = 0;  // level 1 keeps exactly 63000
    ComputeHistogram(*ws);
    EXPECT_EQ(BarHeight(*ws, 2), 0);
    EXPECT_EQ(BarHeight(*ws, 3), 0);
    EXPECT_EQ(BarHeight(*ws, 4), 1);

    std::vector<Rgb555> first(ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight);
    ComputeHistogram(*ws);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), ws->GraphFrame));
}

// Every target's bars against the baseline's, on counts of every size
// from 0 to the whole picture.
TEST(Histogram, SameFrameOnEveryTarget) {
    auto ws = MakeWorkspace();
    for (int i = 0; i < kPixels; ++i) ws->CurrentPicture[i] = static_cast<std::uint8_t>((1LL * i * i / 7 + i / 3) % 253);
    ASSERT_TRUE(SetCpuTarget(CpuTarget::Baseline) || SetCpuTarget(CpuTarget::Native));
    ComputeHistogram(*ws);
    const std::vector<Rgb555> expected(ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight);
    for (int level = 0; level < kGraphWidth; ++level) ASSERT_NE(BarHeight(*ws, level), -100) << level;
    for (CpuTarget target : AvailableCpuTargets()) {
        SCOPED_TRACE(CpuTargetName(target));
        ASSERT_TRUE(SetCpuTarget(target));
        std::fill(ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight, Rgb555{0x1234});
        ComputeHistogram(*ws);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ws->GraphFrame));
    }
    SetCpuTarget(AvailableCpuTargets().back());
}

TEST(Workspace, StartUpState) {
    auto ws = MakeWorkspace();
    EXPECT_EQ(ws->BarColour, 0x0886);
    EXPECT_TRUE(PointInRect(343, 290, ws->PictureViewRect));
    for (Rgb555 p : ws->GraphFrame) ASSERT_EQ(p, kGraphBackground);
}

TEST(Helpers, ClampAndRound) {
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(17), 17);
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

}  // namespace
}  // namespace ravix
