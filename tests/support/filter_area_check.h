// Checks for filters that write one rectangle of the picture and leave
// everything around it as it was.
#pragma once

#include <gtest/gtest.h>

#include "support/test_util.h"

namespace ravix::test {

// The written rectangle, edges included.
struct WrittenArea {
    int firstX, lastX, firstY, lastY;
    bool Contains(int x, int y) const { return x >= firstX && x <= lastX && y >= firstY && y <= lastY; }
};

// A busy picture on which nearly every filter changes nearly every pixel.
inline void FillPattern(PictureBuffer& p) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(p, x, y) = static_cast<std::uint8_t>((x * 37 + y * 101 + (x * y) % 13) & 255);
}

// Inside the area every pixel must equal expect(x, y); outside it the
// picture must be as before. Reports the first few wrong pixels.
template <class Expect>
void ExpectPicture(const WrittenArea& area, const PictureBuffer& before, const PictureBuffer& after, Expect expect) {
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int want = area.Contains(x, y) ? expect(x, y) : At(before, x, y);
            if (At(after, x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(At(after, x, y)) << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

inline void FillPattern(Picture& p) {
    PictureBuffer b;
    FillPattern(b);
    Assign(p, b);
}

template <class Expect>
void ExpectPicture(const WrittenArea& area, const PictureBuffer& before, const Picture& after, Expect expect) {
    ExpectPicture(area, before, Buffer(after), expect);
}

// Outside the area nothing changed, and inside it the pass did change
// something.
inline void ExpectOnlyAreaWritten(const WrittenArea& area, const PictureBuffer& before, const PictureBuffer& after) {
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (At(after, x, y) != At(before, x, y)) ++(area.Contains(x, y) ? changedInside : changedOutside);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 0);
}

}  // namespace ravix::test

namespace ravix::test {
inline void ExpectOnlyAreaWritten(const WrittenArea& area, const PictureBuffer& before, const Picture& after) {
    ExpectOnlyAreaWritten(area, before, Buffer(after));
}
}  // namespace ravix::test
