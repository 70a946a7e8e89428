#include "core/picture/picture.h"

#include <algorithm>
#include <cstring>

namespace ravix {

std::optional<std::string> PictureSizeProblem(long long width, long long height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < kMinSide || height < kMinSide || width > kMaxSide || height > kMaxSide)
        return "picture size " + size + " is not supported: width and height must be " +
               std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) + " pixels";
    if (width * height > kMaxPixels)
        return "picture size " + size + " is not supported: at most " + std::to_string(kMaxPixels) +
               " pixels in all";
    return std::nullopt;
}

Picture::Picture(int width, int height) {
    if (auto problem = PictureSizeProblem(width, height)) throw PictureSizeError(*problem);
    width_ = width;
    height_ = height;
    bytes_.assign(static_cast<std::size_t>(width) * height, 0);
}

Picture::Picture(int width, int height, const Byte* bytes) : Picture(width, height) {
    std::memcpy(bytes_.data(), bytes, bytes_.size());
}

void Picture::CopyFrom(const Picture& other) {
    if (this == &other) return;
    width_ = other.width_;
    height_ = other.height_;
    bytes_.resize(other.bytes_.size());
    if (!bytes_.empty()) std::memcpy(bytes_.data(), other.bytes_.data(), bytes_.size());
}

void Picture::fill(Byte level) { std::fill(bytes_.begin(), bytes_.end(), level); }

}  // namespace ravix
