// A grey picture: width x height levels of one byte, row-major, the level
// of (x, y) at levels()[y * width + x]. A value: copies are deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ravix/error.h"
#include "ravix/export.h"

namespace ravix::api {

class RAVIX_API Picture {
public:
    static constexpr int kMinSide = 16;
    static constexpr int kMaxSide = 32768;
    static constexpr long long kMaxPixels = 1LL << 28;
    // Why a picture cannot be width x height, in the words the constructor
    // throws ("a picture is at least 16 pixels a side, not 8 x 200"); none
    // when it can. On 64-bit sides, for callers whose sizes are wider than int.
    static std::optional<std::string> SizeProblem(long long width, long long height);

    // No pixels: width and height 0.
    Picture();
    // Every level 0. Each side is 16 to 32768 pixels, 2^28 pixels in all;
    // throws Error outside.
    Picture(int width, int height);
    // A copy of width * height levels, row-major.
    Picture(int width, int height, const std::uint8_t* levels);
    Picture(const Picture& other);
    Picture(Picture&& other) noexcept;
    Picture& operator=(const Picture& other);
    Picture& operator=(Picture&& other) noexcept;
    ~Picture();

    int width() const;
    int height() const;
    // width * height.
    std::size_t size() const;
    bool empty() const;
    std::uint8_t* levels();
    const std::uint8_t* levels() const;
    std::uint8_t at(int x, int y) const { return levels()[static_cast<std::size_t>(y) * width() + x]; }

    struct Data;  // the library's own

private:
    friend struct PictureAccess;
    std::unique_ptr<Data> data_;
};

// Same size and the same levels.
RAVIX_API bool operator==(const Picture& a, const Picture& b);

// A rectangle of a picture: columns x..x+width-1, rows y..y+height-1. Where
// a call takes one, it is at least 1 x 1 and lies inside the picture, or
// the call throws Error naming both as ravix-cli's --region does ("the
// region 300,0 40x10 reaches outside the picture, which is 320 x 200: ...").
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

// Why a call refuses the region on a picture of width x height, in the
// words it throws; none when the region is at least 1 x 1 and inside.
RAVIX_API std::optional<std::string> RegionProblem(const Region& region, long long width, long long height);
// "X,Y,W,H" as ravix-cli's --region takes it: four decimal numbers and
// nothing around them; none for anything else. An empty or outside region
// is RegionProblem's to refuse.
RAVIX_API std::optional<Region> RegionFromText(std::string_view text);

}  // namespace ravix::api
