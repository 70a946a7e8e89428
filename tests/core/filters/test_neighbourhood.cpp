#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/filter_routines.h"
#include "support/picture_expect.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine Blur = test::Fast("Blur");
const FilterRoutine Laplace = test::Fast("Laplace");
const FilterRoutine LaplaceReference = test::Reference("Laplace");
const FilterRoutine Hextract = test::Fast("Hextract");
const FilterRoutine Vextract = test::Fast("Vextract");
const FilterRoutine HexVex = test::Fast("Hex&Vex");
const FilterRoutine Lighten = test::Fast("Lighten");
const FilterRoutine MyKantenFinder = test::Fast("MyKantenFinder");

using namespace test;

struct Size {
    int width, height;
};

struct Mark {
    int x, y, v;
};

// Expected picture: the marks, `background` everywhere else.
auto MarksOn(int background, std::vector<Mark> marks) {
    return [background, marks](int x, int y) {
        for (const Mark& m : marks)
            if (m.x == x && m.y == y) return m.v;
        return background;
    };
}

bool InFrame(int x, int y) { return x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1; }

const PictureBuffer kDot = PictureOf([](int x, int y) { return x == 100 && y == 100 ? 255 : 0; });

struct DotCase {
    const char* name;
    FilterRoutine filter;
    std::vector<Mark> marks;
};

TEST(Neighbourhood, SinglePixelOf255) {
    const DotCase cases[] = {
        {"Blur", Blur, {{100, 99, 63}, {99, 100, 63}, {101, 100, 63}, {100, 101, 63}}},
        {"Laplace", Laplace, {{100, 100, 113}, {98, 99, 228}, {99, 99, 228}, {100, 99, 228}, {99, 101, 228}}},
        {"Hextract", Hextract,
         {{99, 99, 28}, {99, 101, 28}, {99, 100, 56}, {101, 99, 228}, {101, 101, 228}, {101, 100, 200}}},
        {"Vextract", Vextract,
         {{99, 99, 28}, {101, 99, 28}, {100, 99, 56}, {99, 101, 228}, {101, 101, 228}, {100, 101, 200}}},
        // (99,101): h = 28 with the wrapped vertical byte 228 gives 128.
        {"Hex&Vex", HexVex,
         {{99, 99, 28}, {100, 99, 28}, {99, 100, 28}, {101, 100, 228}, {99, 101, 128}, {100, 101, 100}, {101, 101, 100}}},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PictureIs(After(c.filter, kDot), MarksOn(0, c.marks)));
    }
}

const PictureBuffer kDarkAbove = PictureOf([](int, int y) { return y >= 100 ? 255 : 0; });
const PictureBuffer kBrightAbove = PictureOf([](int, int y) { return y < 100 ? 255 : 0; });
const PictureBuffer kDarkLeft = PictureOf([](int x, int) { return x >= 160 ? 255 : 0; });
const PictureBuffer kBrightLeft = PictureOf([](int x, int) { return x < 160 ? 255 : 0; });

TEST(Neighbourhood, HexVexOnEdges) {
    struct Case {
        const char* name;
        const PictureBuffer& in;
        bool horizontal;  // edge between rows 99 and 100, else between columns 159 and 160
        int onEdge;
    };
    // Bright above: the vertical response -113 enters as the byte 143, halved to 71.
    for (Case c : {Case{"dark above", kDarkAbove, true, 56}, Case{"bright above", kBrightAbove, true, 71},
                   Case{"dark left", kDarkLeft, false, 56}, Case{"bright left", kBrightLeft, false, 200}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PictureIs(After(HexVex, c.in), [&](int x, int y) {
            if (InFrame(x, y)) return int{c.in[y * kWidth + x]};
            const int across = c.horizontal ? y : x;
            const int edge = c.horizontal ? 99 : 159;
            return across == edge || across == edge + 1 ? c.onEdge : 0;
        }));
    }
}

TEST(Neighbourhood, LaplaceOnHorizontalEdge) {
    // Row 99: -3*255/9 = -85 -> 171; row 100: 255/9 = 28. At x = 318 the last tap
    // is P(0, y+2): (318,98) reaches row 100 (-28 -> 228), and (318,198) reads 0 past the end.
    EXPECT_TRUE(PictureIs(After(Laplace, kDarkAbove), [](int x, int y) {
        if (InFrame(x, y)) return y >= 100 ? 255 : 0;
        if (x == 318 && (y == 98 || y == 198)) return y == 98 ? 228 : 28;
        return y == 99 ? 171 : (y == 100 ? 28 : 0);
    }));
}

TEST(Neighbourhood, UniformPicture) {
    for (int g : {0, 9, 255}) {
        SCOPED_TRACE(g);
        const PictureBuffer in = Uniform(g);
        auto frameKept = [g](int x, int y) { return InFrame(x, y) ? g : 0; };
        EXPECT_EQ(After(Blur, in), in);
        EXPECT_TRUE(PictureIs(After(Hextract, in), frameKept));
        EXPECT_TRUE(PictureIs(After(Vextract, in), frameKept));
        EXPECT_TRUE(PictureIs(After(HexVex, in), frameKept));
        // Only (318,198) has a tap past the end, read as 0: g / 9 (28 for 255).
        EXPECT_TRUE(PictureIs(After(Laplace, in), [g](int x, int y) {
            if (InFrame(x, y)) return g;
            return x == 318 && y == 198 ? g / 9 : 0;
        }));
    }
}

// The weight tables, applied tap by tap at fixed offsets in the row-major
// buffer (a tap past the end reads 0), as an independent reference.
struct Window {
    const char* name;
    FilterRoutine filter;
    int weights[3][3];
    int firstColumn;  // x offset of the table's left column
    bool blur;        // shift right by 2 instead of dividing by 9
};
const Window kWindows[] = {
    {"Blur", Blur, {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}, -1, true},
    {"Laplace", Laplace, {{0, -1, 0}, {4, 0, 0}, {-1, -1, -1}}, 0, false},
    {"Hextract", Hextract, {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}, -1, false},
    {"Vextract", Vextract, {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}}, -1, false},
};

int WindowValue(const Window& w, const PictureBuffer& p, int x, int y) {
    int sum = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int n = (y + r - 1) * kWidth + x + w.firstColumn + c;
            sum += w.weights[r][c] * (n < kPixels ? p[n] : 0);
        }
    return w.blur ? sum >> 2 : sum / 9;
}

TEST(Neighbourhood, MatchesWeightTablesOnNoise) {
    const PictureBuffer in = Noise();
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        EXPECT_TRUE(PictureIs(After(w.filter, in), [&](int x, int y) {
            return InFrame(x, y) ? in[y * kWidth + x] : WindowValue(w, in, x, y) & 0xFF;
        }));
    }
    const Window& hextract = kWindows[2];
    const Window& vextract = kWindows[3];
    EXPECT_TRUE(PictureIs(After(HexVex, in), [&](int x, int y) {
        if (InFrame(x, y)) return int{in[y * kWidth + x]};
        const int s = WindowValue(vextract, in, x, y) & 0xFF;
        return ((WindowValue(hextract, in, x, y) + s) / 2) & 0xFF;
    }));
}

TEST(Neighbourhood, MyKantenFinder) {
    EXPECT_EQ(After(MyKantenFinder, Uniform(0)), Uniform(0));
    // The frame stays 255 through Hex&Vex; five Blurs carry it four pixels in.
    EXPECT_TRUE(PictureIs(After(MyKantenFinder, Uniform(255)), [](int x, int y) {
        return std::min(std::min(x, kWidth - 1 - x), std::min(y, kHeight - 1 - y)) < 5 ? 255 : 0;
    }));
}

TEST(Neighbourhood, MyKantenFinderIsItsPassesInOrder) {
    const PictureBuffer passes = After(Lighten, After(Blur, After(HexVex, Noise()), 5), 255);
    EXPECT_EQ(After(MyKantenFinder, Noise()), passes);
}

// Every pixel of p equals expected(x, y); names the first mismatch.
template <class Expected>
::testing::AssertionResult SizedPictureIs(const Picture& p, Expected expected) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.at(x, y) != expected(x, y))
                return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << int{p.at(x, y)}
                                                     << ", expected " << expected(x, y);
    return ::testing::AssertionSuccess();
}

// Laplace on widths other than 320. Column 0 at 255, the rest 0: only the
// taps of column W-2 reach column 0, two rows down (-255 / 9 = -28, byte
// 228), except on row H-2, whose tap lies past the last pixel and reads 0.
// A uniform 255 leaves only (W-2, H-2): (4*255 - 3*255 - 0) / 9 = 28.
TEST(Neighbourhood, LaplaceTapsWrapAtAnyWidth) {
    for (Size size : {Size{17, 23}, Size{321, 199}})
        for (FilterRoutine laplace : {FilterRoutine{Laplace}, FilterRoutine{LaplaceReference}}) {
            const int w = size.width, h = size.height;
            SCOPED_TRACE(::testing::Message() << w << " x " << h << (laplace == Laplace ? "" : " reference"));
            auto frame = [&](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; };
            FilterScratch scratch;

            Picture column(w, h);
            for (int y = 0; y < h; ++y) column.at(0, y) = 255;
            Picture out = column;
            laplace(column, out, scratch);
            EXPECT_TRUE(SizedPictureIs(out, [&](int x, int y) {
                if (frame(x, y)) return x == 0 ? 255 : 0;
                return x == w - 2 && y <= h - 3 ? 228 : 0;
            }));

            Picture uniform(w, h);
            uniform.fill(255);
            out = uniform;
            laplace(uniform, out, scratch);
            EXPECT_TRUE(SizedPictureIs(out, [&](int x, int y) {
                if (frame(x, y)) return 255;
                return x == w - 2 && y == h - 2 ? 28 : 0;
            }));
        }
}

TEST(Neighbourhood, CatalogueWiring) {
    ExpectWired({{0, "Blur"}, {1, "Laplace"}, {2, "Hextract"}, {3, "Vextract"}, {4, "Hex&Vex"}, {7, "MyKantenFinder"}});
}

}  // namespace
}  // namespace ravix
