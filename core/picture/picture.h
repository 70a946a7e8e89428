// A grey picture of any allowed size: one byte per pixel, row-major, pixel
// (x, y) at offset y * width + x.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ravix {

inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 32768;
inline constexpr long long kMaxPixels = 1LL << 28;

// Pictures that are streamed through the steps as bands of rows, never held
// whole: each side up to 2^20 pixels, 2^40 pixels in all.
inline constexpr int kMaxStreamSide = 1 << 20;
inline constexpr long long kMaxStreamPixels = 1LL << 40;

// Empty when width x height is allowed; otherwise the reason, in words a
// user can act on. Checked before anything is allocated.
std::optional<std::string> PictureSizeProblem(long long width, long long height);

// The same for a streamed picture.
std::optional<std::string> StreamSizeProblem(long long width, long long height);

class PictureSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Large buffers are asked to be backed by huge pages where the system
// offers them: the first touch of a fresh 256 MiB picture otherwise costs
// 65536 page faults.
void* AllocateBuffer(std::size_t bytes);
void FreeBuffer(void* p, std::size_t bytes);

// Rows start on 64-byte boundaries of the buffer, so vector loops need no
// peeling at the first pixel. Elements are left uninitialised when a vector
// grows (resize), as every picture's bytes are written before they are read:
// a copy then writes its memory once, not twice.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBuffer(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeBuffer(p, n * sizeof(T)); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const CacheLineAllocator<U>&) const { return true; }
};

class Picture {
public:
    using Byte = std::uint8_t;

    Picture() = default;
    // All pixels 0. Throws PictureSizeError outside the limits.
    Picture(int width, int height);
    Picture(int width, int height, const Byte* bytes);
    // A band of rows of a streamed picture: as wide as a streamed picture
    // (every filter reads such a band as a picture of its own), at least
    // kMinSide rows, at most kMaxPixels pixels.
    static Picture Band(int width, int rows);
    // The rows [top, top + rows) of `of` as a picture of their own, sharing
    // its memory: a pass that writes the view writes `of`. Valid while `of`
    // keeps its memory; a copy of a view owns its bytes, and a view cannot
    // change its size (CopyFrom throws std::logic_error on another size).
    static Picture RowsOf(Picture& of, int top, int rows);

    Picture(const Picture& other);
    Picture(Picture&& other) noexcept;
    Picture& operator=(const Picture& other);
    Picture& operator=(Picture&& other) noexcept;
    ~Picture() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool SameSize(const Picture& other) const { return width_ == other.width_ && height_ == other.height_; }

    Byte* data() { return data_; }
    const Byte* data() const { return data_; }
    Byte* row(int y) { return data_ + static_cast<std::size_t>(y) * width_; }
    const Byte* row(int y) const { return data_ + static_cast<std::size_t>(y) * width_; }
    Byte& at(int x, int y) { return row(y)[x]; }
    Byte at(int x, int y) const { return row(y)[x]; }
    Byte& operator[](std::size_t n) { return data_[n]; }
    Byte operator[](std::size_t n) const { return data_[n]; }
    Byte* begin() { return data(); }
    Byte* end() { return data() + size(); }
    const Byte* begin() const { return data(); }
    const Byte* end() const { return data() + size(); }

    // Takes other's size and levels, reusing this picture's memory when it fits.
    void CopyFrom(const Picture& other);
    void fill(Byte level);

    friend bool operator==(const Picture& a, const Picture& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ &&
               (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
    }

private:
    bool IsView() const { return size_ != 0 && data_ != bytes_.data(); }
    // After bytes_ changed: the picture is its own bytes again.
    void Own() {
        data_ = bytes_.data();
        size_ = bytes_.size();
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Byte, CacheLineAllocator<Byte>> bytes_;
    Byte* data_ = nullptr;  // bytes_'s, or a view's rows of another picture
    std::size_t size_ = 0;
};

}  // namespace ravix
