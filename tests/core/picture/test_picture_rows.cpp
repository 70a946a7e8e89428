// A picture over rows of another: the one-thread in-place passes write the
// picture through one, so writing it must write the rows it covers and
// nothing else, and copying or resizing it must never reach the picture.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/picture/picture.h"

namespace ravix {
namespace {

Picture Numbered(int width, int height) {
    Picture p(width, height);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return p;
}

TEST(PictureRows, WritingAViewWritesOnlyItsRowsOfThePicture) {
    Picture picture = Numbered(20, 30);
    const Picture before = picture;
    Picture rows = Picture::RowsOf(picture, 5, 17);
    ASSERT_EQ(rows.width(), 20);
    ASSERT_EQ(rows.height(), 17);
    EXPECT_EQ(rows.at(3, 0), before.at(3, 5));
    rows.fill(200);
    rows.at(0, 16) = 9;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) {
            const int expected = y < 5 || y >= 22 ? before.at(x, y) : (x == 0 && y == 21 ? 9 : 200);
            ASSERT_EQ(picture.at(x, y), expected) << x << "," << y;
        }
}

TEST(PictureRows, ACopyOwnsItsBytesAndAViewKeepsItsSize) {
    Picture picture = Numbered(16, 40);
    Picture rows = Picture::RowsOf(picture, 10, 16);
    Picture copy = rows;
    copy.fill(1);
    EXPECT_EQ(picture.at(0, 10), Numbered(16, 40).at(0, 10));

    // Same size: the levels are written through into the picture.
    const Picture other = Numbered(16, 16);
    rows.CopyFrom(other);
    EXPECT_EQ(picture.at(4, 12), other.at(4, 2));
    EXPECT_THROW(rows.CopyFrom(Picture(16, 17)), std::logic_error);
    EXPECT_THROW(Picture::RowsOf(picture, 30, 11), std::logic_error);
}

}  // namespace
}  // namespace ravix
