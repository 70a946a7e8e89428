#include "core/picture/picture.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace ravix {

namespace {

std::optional<std::string> SizeProblem(long long width, long long height, long long maxSide, long long maxPixels) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < kMinSide || height < kMinSide || width > maxSide || height > maxSide)
        return "picture size " + size + " is not supported: width and height must be " +
               std::to_string(kMinSide) + " to " + std::to_string(maxSide) + " pixels";
    // The sides are limited first, so the product is at most 2^40 and cannot overflow. This test
    // still matters: 32768 x 32768 passes the side limits but has 2^30 pixels, above the 2^28 of
    // kMaxPixels.
    if (width * height > maxPixels)
        return "picture size " + size + " is not supported: at most " + std::to_string(maxPixels) +
               " pixels in all";
    return std::nullopt;
}

// From this size on a buffer starts on a huge page's boundary and is
// advised to the kernel as huge-page memory.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = 2 * kHugePage;

}  // namespace

void* AllocateBuffer(std::size_t bytes) {
    if (bytes < kHugeFrom) return ::operator new(bytes, std::align_val_t{64});
    void* p = ::operator new(bytes, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
    madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
    return p;
}

void FreeBuffer(void* p, std::size_t bytes) {
    ::operator delete(p, std::align_val_t{bytes < kHugeFrom ? 64 : kHugePage});
}

std::optional<std::string> PictureSizeProblem(long long width, long long height) {
    return SizeProblem(width, height, kMaxSide, kMaxPixels);
}

std::optional<std::string> StreamSizeProblem(long long width, long long height) {
    return SizeProblem(width, height, kMaxStreamSide, kMaxStreamPixels);
}

Picture Picture::Band(int width, int rows) {
    if (width <= kMaxSide && rows <= kMaxSide) return Picture(width, rows);
    if (width < kMinSide || width > kMaxStreamSide || rows < kMinSide || static_cast<long long>(width) * rows > kMaxPixels)
        throw PictureSizeError("a band of " + std::to_string(rows) + " rows of " + std::to_string(width) +
                               " pixels is not supported");
    Picture band;
    band.width_ = width;
    band.height_ = rows;
    band.bytes_.assign(static_cast<std::size_t>(width) * rows, 0);
    band.Own();
    return band;
}

Picture Picture::RowsOf(Picture& of, int top, int rows) {
    if (top < 0 || rows < 1 || top + rows > of.height_) throw std::logic_error("rows outside the picture");
    Picture view;
    view.width_ = of.width_;
    view.height_ = rows;
    view.data_ = of.row(top);
    view.size_ = static_cast<std::size_t>(of.width_) * rows;
    return view;
}

Picture::Picture(const Picture& other)
    : width_(other.width_), height_(other.height_), bytes_(other.data_, other.data_ + other.size_) {
    Own();
}

Picture::Picture(Picture&& other) noexcept
    : width_(other.width_), height_(other.height_), bytes_(std::move(other.bytes_)), data_(other.data_),
      size_(other.size_) {
    other.width_ = other.height_ = 0;
    other.bytes_.clear();
    other.Own();
}

Picture& Picture::operator=(const Picture& other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        bytes_.assign(other.data_, other.data_ + other.size_);
        Own();
    }
    return *this;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        bytes_ = std::move(other.bytes_);
        data_ = other.data_;
        size_ = other.size_;
        other.width_ = other.height_ = 0;
        other.bytes_.clear();
        other.Own();
    }
    return *this;
}

Picture::Picture(int width, int height) {
    if (auto problem = PictureSizeProblem(width, height)) throw PictureSizeError(*problem);
    width_ = width;
    height_ = height;
    bytes_.assign(static_cast<std::size_t>(width) * height, 0);
    Own();
}

Picture::Picture(int width, int height, const Byte* bytes) {
    if (auto problem = PictureSizeProblem(width, height)) throw PictureSizeError(*problem);
    width_ = width;
    height_ = height;
    bytes_.assign(bytes, bytes + static_cast<std::size_t>(width) * height);
    Own();
}

void Picture::CopyFrom(const Picture& other) {
    if (this == &other) return;
    if (IsView()) {
        if (!SameSize(other)) throw std::logic_error("a view of rows cannot change its size");
    } else {
        bytes_.resize(other.size_);
        Own();
    }
    width_ = other.width_;
    height_ = other.height_;
    if (size_ != 0) std::memmove(data_, other.data_, size_);
}

void Picture::fill(Byte level) { std::fill(data_, data_ + size_, level); }

}  // namespace ravix
