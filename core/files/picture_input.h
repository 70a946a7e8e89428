// What the readers of picture_formats.cpp and of the library-backed
// module (library_formats.cpp) share: the bytes of a picture, the memory a decode
// may take, and the first checks of a file's kind.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/files/io_error.h"
#include "core/files/picture_format_error.h"
#include "core/files/picture_kinds.h"

namespace ravix::formats {

// The largest file worth reading: an uncompressed TIFF of the most pixels
// allowed, four 32-bit samples each, plus room for its tags.
inline constexpr long long kMaxFileBytes = kMaxPixels * 16 + (1LL << 20);

[[noreturn]] inline void Refuse(const std::string& why) { throw PictureFormatError(why); }

inline const char* FormatTitle(PictureKind kind) { return PictureKindOf(kind).title; }

// --- the bytes of a picture ----------------------------------------------------

// A picture's bytes, read from an open file or from memory in the same way,
// so both give the same verdict. A file is read through a small buffer,
// never copied whole: memory follows the picture, not the file. A file that
// shrinks under the decoder only ends early; a failed read is kept in
// `error` for the caller to throw, since the decoders' callbacks cannot.
class Input {
public:
    Input(int fd, long long size) : fd_(fd), size_(size), buffer_(kBufferSize) {}
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<long long>(size)) {}

    long long size() const { return size_; }
    long long position() const { return position_; }
    int error() const { return error_; }

    // Up to n bytes from the current position; fewer only at the end or on
    // a read error.
    std::size_t Read(void* out, std::size_t n) {
        auto* p = static_cast<std::uint8_t*>(out);
        std::size_t got = 0;
        while (got < n) {
            if (data_) {
                const long long left = std::max<long long>(0, size_ - position_);
                const std::size_t take = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(n - got)));
                if (take == 0) break;
                std::memcpy(p + got, data_ + position_, take);
                got += take;
                position_ += static_cast<long long>(take);
                continue;
            }
            if (begin_ == end_) {
                // Large reads skip the buffer.
                if (n - got >= kBufferSize) {
                    begin_ = end_ = 0;  // the buffer now starts at the new position, empty
                    const std::size_t direct = Fill(p + got, n - got);
                    if (direct == 0) break;
                    got += direct;
                    position_ += static_cast<long long>(direct);
                    continue;
                }
                begin_ = 0;
                end_ = Fill(buffer_.data(), kBufferSize);
                if (end_ == 0) break;
            }
            const std::size_t take = std::min(end_ - begin_, n - got);
            std::memcpy(p + got, buffer_.data() + begin_, take);
            begin_ += take;
            got += take;
            position_ += static_cast<long long>(take);
        }
        return got;
    }

    bool Seek(long long to) {
        if (to < 0 || error_ != 0) return false;
        if (!data_) {
            // Within the buffer the bytes are kept; otherwise the file moves.
            const long long bufferStart = position_ - static_cast<long long>(begin_);
            if (to >= bufferStart && to <= bufferStart + static_cast<long long>(end_)) {
                begin_ = static_cast<std::size_t>(to - bufferStart);
            } else {
                if (::lseek(fd_, to, SEEK_SET) < 0) return Fail(errno);
                begin_ = end_ = 0;
            }
        }
        position_ = to;
        return true;
    }

    bool Skip(long long n) { return Seek(position_ + n); }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    std::size_t Fill(std::uint8_t* out, std::size_t n) {
        if (error_ != 0) return 0;
        for (;;) {
            const ssize_t r = ::read(fd_, out, n);
            if (r >= 0) return static_cast<std::size_t>(r);
            if (errno != EINTR) {
                Fail(errno);
                return 0;
            }
        }
    }
    bool Fail(int err) {
        error_ = err;
        return false;
    }

    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    long long size_ = 0;
    long long position_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    int error_ = 0;
};

// --- binary PGM -------------------------------------------------------------

// "P5", then width, height and maxval in decimal, separated by white space
// and comments (# to the end of the line), then exactly one white-space
// character before the samples (two bytes, high first, when maxval exceeds
// 255).
struct PgmHeader {
    long long width = 0, height = 0, maxval = 0;
    std::size_t SampleBytes() const { return maxval > 255 ? 2 : 1; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * SampleBytes(); }
};
// Reads the header, leaving `in` at the first sample; the size is checked
// by `sizeProblem` before the maximum grey value is read.
PgmHeader ReadPgmHeader(Input& in, std::optional<std::string> (*sizeProblem)(long long, long long));
// One row of samples as grey levels; refuses a sample beyond maxval.
void DecodePgmRow(const PgmHeader& header, const std::uint8_t* samples, std::uint8_t* levels);
// The data ended after `got` sample bytes.
[[noreturn]] void RefusePgmCutShort(const PgmHeader& header, std::size_t got);

// A decoder stopped: by a read error of the file (thrown as that error) or
// by the data itself.
[[noreturn]] inline void RefuseOrIoError(const Input& in, const std::string& why) {
    if (in.error() != 0) throw IoErrorFromErrno(in.error());
    Refuse(why);
}

// --- memory of a decode ------------------------------------------------------

// Every decode, the picture it makes included, stays within 8 bytes per
// pixel plus 64 MiB; a file that would need more is refused from its header.
inline constexpr long long kMiB = 1LL << 20;
inline long long DecodeCeiling(long long width, long long height) { return 8 * width * height + 64 * kMiB; }

inline void CheckDecodeMemory(const std::string& what, long long need, long long width, long long height) {
    const long long ceiling = DecodeCeiling(width, height);
    if (need <= ceiling) return;
    Refuse(what + " would need about " + std::to_string((need + kMiB / 2) / kMiB) +
           " MB to decode; at most " + std::to_string(ceiling / kMiB) + " MB are allowed for a picture of " +
           std::to_string(width) + " x " + std::to_string(height));
}

// A sample v of maximum m as a grey level: (v * 255 + m div 2) div m.
constexpr std::uint8_t ScaleSample(std::uint64_t v, std::uint64_t m) {
    return static_cast<std::uint8_t>((v * 255 + m / 2) / m);
}

constexpr std::uint8_t Luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

inline bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

inline bool ContentMatches(const std::uint8_t* d, std::size_t n, PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return StartsWith(d, n, "\x89PNG\r\n\x1a\n", 8);
        case PictureKind::Jpeg: return StartsWith(d, n, "\xff\xd8\xff", 3);
        case PictureKind::Tiff:
            return StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4) || StartsWith(d, n, "II+\0", 4) ||
                   StartsWith(d, n, "MM\0+", 4);
        case PictureKind::WebP: return StartsWith(d, n, "RIFF", 4) && n >= 12 && std::memcmp(d + 8, "WEBP", 4) == 0;
        case PictureKind::Gif: return StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6);
        default: return false;
    }
}

}  // namespace ravix::formats
