/*
 * Checks seven edge filters built from four 4 x 4 difference kernels against hand-computed
 * pictures and against a plain reference pass. A shared table ties each routine to its kernels,
 * and most tests walk it, so a new entry is covered by them at once. Each response is stored as
 * the low byte of its absolute value at the window's top left corner, and filters with several
 * kernels add these bytes modulo 256. Corners stop at column 316 and row 196, so the last three
 * columns and rows keep their input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "filters/filters.h"
#include "reference_check.h"
#include "test_util.h"

namespace ravix {
namespace {

using test::At;
using test::MakeWorkspace;

using Kernel = int[4][4];  // [j][i]: j rows down, i columns right of the corner

// The weights of each of the four kernels add up to 0, which is why a flat area gives 0. Row 0 and
// column 0 are zero throughout, so a response lies at least one pixel up and left of what caused
// it.
constexpr Kernel kH = {{0, 0, 0, 0}, {0, 1, -1, 0}, {0, 1, -1, 0}, {0, 0, 0, 0}};
constexpr Kernel kV = {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, -1, -1, 0}, {0, 0, 0, 0}};
constexpr Kernel kD1 = {{0, 0, 0, 0}, {0, 2, 1, 0}, {0, 1, 0, -1}, {0, 0, -1, -2}};
constexpr Kernel kD2 = {{0, 0, 0, 0}, {0, 0, -1, -2}, {0, 1, 0, -1}, {0, 2, 1, 0}};

struct Falten {
    const char* name;
    WorkspaceRoutine routine;
    std::vector<const Kernel*> kernels;  // in the order computed
};

const std::vector<Falten>& AllFalten() {
    // Static, so pointers to its entries stay valid after the call; SinglePixelLandsUpAndLeftOfIt
    // keeps one.
    static const std::vector<Falten> all = {
        {"FaltenH", FaltenH, {&kH}},
        {"FaltenV", FaltenV, {&kV}},
        {"FaltenM", FaltenM, {&kH, &kV}},
        {"FaltenMed1", FaltenMed1, {&kD1}},
        {"FaltenMed2", FaltenMed2, {&kD2}},
        {"FaltenMedM", FaltenMedM, {&kD1, &kD2}},
        {"FaltenAllDir", FaltenAllDir, {&kD1, &kH, &kV, &kD2}},
    };
    return all;
}

// The pass as written: every kernel but the last into its own cleared
// scratch picture, the last into the picture, then the byte sums.
void ReferencePass(const Falten& f, PictureBuffer& picture) {
    // Every kernel must read the untouched input, but the last one writes into `picture` itself,
    // hence the copy.
    const PictureBuffer input = picture;
    // Needs at least one kernel. The cleared scratch pictures stay 0 in the border, so the sums
    // below leave the border of `picture` as it was.
    std::vector<PictureBuffer> scratch(f.kernels.size() - 1, PictureBuffer{});
    for (std::size_t k = 0; k < f.kernels.size(); ++k) {
        PictureBuffer& target = k + 1 < f.kernels.size() ? scratch[k] : picture;
        const Kernel& K = *f.kernels[k];
        // The window reaches three pixels on: 196 + 3 = 199 and 316 + 3 = 319 are the last row and
        // column.
        for (int y = 0; y <= 196; ++y)
            for (int x = 0; x <= 316; ++x) {
                int r = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) r += K[j][i] * At(input, x + i, y + j);
                // Wraps instead of clamping: a response of -510 is stored as 510 & 0xFF = 254.
                At(target, x, y) = static_cast<std::uint8_t>(std::abs(r) & 0xFF);
            }
    }
    for (const PictureBuffer& s : scratch)
        for (int p = 0; p < kPixels; ++p) picture[p] = static_cast<std::uint8_t>((picture[p] + s[p]) % 256);
}

TEST(Falten, UniformPictureGivesZeroAndKeepsTheBorder) {
    for (const Falten& f : AllFalten()) {
        auto ws = MakeWorkspace();
        ws->CurrentPicture.fill(77);
        f.routine(*ws);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int want = (x <= 316 && y <= 196) ? 0 : 77;
                ASSERT_EQ(At(ws->CurrentPicture, x, y), want) << f.name << " at " << x << "," << y;
            }
    }
}

struct Spot {
    int x, y, v;
};

TEST(Falten, SinglePixelLandsUpAndLeftOfIt) {
    // A weight at column i, row j puts the pixel at (100, 100) into the result at (100 - i, 100 -
    // j). Weight 1 gives 255 and weight 2 gives 510, stored as 254. For FaltenAllDir at (99, 99)
    // the bytes are 254 + 255 + 255 + 0 = 764, which wraps to 252.
    const std::vector<Spot> hv = {{98, 98, 255}, {99, 98, 255}, {98, 99, 255}, {99, 99, 255}};
    const std::vector<Spot> hvSum = {{98, 98, 254}, {99, 98, 254}, {98, 99, 254}, {99, 99, 254}};
    const std::vector<std::pair<const char*, std::vector<Spot>>> cases = {
        {"FaltenH", hv},
        {"FaltenV", hv},
        {"FaltenM", hvSum},
        {"FaltenMed1", {{97, 97, 254}, {99, 99, 254}, {98, 97, 255}, {97, 98, 255}, {99, 98, 255}, {98, 99, 255}}},
        {"FaltenMed2", {{99, 97, 254}, {97, 99, 254}, {98, 97, 255}, {97, 98, 255}, {99, 98, 255}, {98, 99, 255}}},
        {"FaltenMedM",
         {{97, 97, 254}, {98, 97, 254}, {99, 97, 254}, {97, 98, 254}, {99, 98, 254}, {97, 99, 254}, {98, 99, 254},
          {99, 99, 254}}},
        {"FaltenAllDir",
         {{99, 98, 252}, {98, 99, 252}, {99, 99, 252}, {97, 97, 254}, {98, 97, 254}, {99, 97, 254}, {97, 98, 254},
          {98, 98, 254}, {97, 99, 254}}},
    };
    for (const auto& [name, spots] : cases) {
        const Falten* f = nullptr;
        for (const Falten& g : AllFalten())
            if (std::string_view(g.name) == name) f = &g;
        // Catches a name in `cases` that the table lacks before the pointer is used.
        ASSERT_NE(f, nullptr);
        auto ws = MakeWorkspace();
        At(ws->CurrentPicture, 100, 100) = 255;
        f->routine(*ws);
        // All zero apart from the spots, so the new workspace's picture must start out black.
        PictureBuffer want{};
        for (const Spot& s : spots) At(want, s.x, s.y) = static_cast<std::uint8_t>(s.v);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(At(ws->CurrentPicture, x, y), At(want, x, y)) << name << " at " << x << "," << y;
    }
}

// 255 on one side of the line between columns 159 and 160, 0 on the other.
void VerticalEdge(PictureBuffer& p, bool brightRight) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(p, x, y) = ((x >= 160) == brightRight) ? 255 : 0;
}

TEST(Falten, VerticalEdge) {
    struct Case {
        WorkspaceRoutine routine;
        bool brightRight;
        std::vector<std::pair<int, int>> columns;  // (column, value); 0 elsewhere
    };
    // FaltenH at column 158 sees two rows of difference 255, so 510 becomes 254, whichever side is
    // bright. In FaltenAllDir each diagonal kernel gives 765, stored as 253: column 157 sums to
    // 506 and wraps to 250, and column 158 adds FaltenH's 254 for 760, which wraps to 248.
    const std::vector<Case> cases = {
        {FaltenH, true, {{158, 254}}},
        {FaltenH, false, {{158, 254}}},
        {FaltenAllDir, true, {{157, 250}, {158, 248}}},
    };
    for (const Case& c : cases) {
        auto ws = MakeWorkspace();
        VerticalEdge(ws->CurrentPicture, c.brightRight);
        PictureBuffer before = ws->CurrentPicture;
        c.routine(*ws);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int want = 0;
                for (auto [col, v] : c.columns)
                    if (x == col) want = v;
                if (x > 316 || y > 196) want = At(before, x, y);
                ASSERT_EQ(At(ws->CurrentPicture, x, y), want) << x << "," << y << " brightRight " << c.brightRight;
            }
    }
}

TEST(Falten, MatchesThePlainPassOnRandomPictures) {
    for (const Falten& f : AllFalten()) {
        SCOPED_TRACE(f.name);
        // The spread of 256 appears twice to draw two different full-range pictures from one
        // generator; each goes through two passes, the second starting from the first one's
        // result.
        test::ExpectSameAsReference(
            f.routine,
            [&](PictureBuffer p) {
                ReferencePass(f, p);
                return p;
            },
            {256, 256}, 1234);
    }
}

}  // namespace
}  // namespace ravix
