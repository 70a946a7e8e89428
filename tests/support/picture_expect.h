// Whole-picture fixtures and comparisons for the filter tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "core/engine/catalogue.h"
#include "test_util.h"

namespace ravix::test {

// A picture whose pixel (x, y) is level(x, y).
template <class Level>
PictureBuffer PictureOf(Level level) {
    PictureBuffer p;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p[y * kWidth + x] = static_cast<std::uint8_t>(level(x, y));
    return p;
}

inline PictureBuffer Uniform(int g) {
    return PictureOf([g](int, int) { return g; });
}

// A fixed, reproducible picture with every level and no structure.
inline PictureBuffer Noise() {
    std::uint32_t s = 12345;
    PictureBuffer p;
    for (auto& v : p) {
        s = s * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(s >> 16);
    }
    return p;
}

// One or more passes of `filter` over `in`, each reading a copy of the picture.
inline PictureBuffer After(FilterRoutine filter, const PictureBuffer& in, int passes = 1) {
    Picture current(kWidth, kHeight, in.data()), input;
    FilterScratch scratch;
    for (int i = 0; i < passes; ++i) {
        input.CopyFrom(current);
        filter(input, current, scratch);
    }
    PictureBuffer out;
    std::copy(current.begin(), current.end(), out.begin());
    return out;
}

inline PictureBuffer After(FilterRoutine filter, const Picture& in, int passes = 1) {
    return After(filter, Buffer(in), passes);
}

inline PictureBuffer AfterDispatch(unsigned index, const PictureBuffer& in) {
    auto ws = MakeWorkspace();
    Assign(ws->CurrentPicture, in);
    DispatchFilter(*ws, index);
    return Buffer(ws->CurrentPicture);
}

// Every pixel equals expected(x, y); names the first mismatch and the count.
template <class Expected>
::testing::AssertionResult PictureIs(const PictureBuffer& p, Expected expected) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int want = expected(x, y), got = p[y * kWidth + x];
            if (want != got && wrong++ == 0) first << "(" << x << "," << y << ") is " << got << ", expected " << want;
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first.str();
}

// Each family's indices hold their list names, and a pass through the
// catalogue gives the plain reference's bytes.
struct RoutineWiring {
    unsigned index;
    const char* listName;
};
inline void ExpectWired(std::initializer_list<RoutineWiring> family) {
    PictureBuffer in = Noise();
    for (auto& v : in) v = static_cast<std::uint8_t>(40 + v / 2);
    for (const RoutineWiring& w : family) {
        SCOPED_TRACE(w.listName);
        EXPECT_EQ(FilterName(w.index), w.listName);
        const PictureBuffer plain = After(CatalogueRow(w.index).reference, in);
        EXPECT_NE(plain, in);
        EXPECT_TRUE(AfterDispatch(w.index, in) == plain);
    }
}

}  // namespace ravix::test
