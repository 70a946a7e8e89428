// Small pieces that the readers and writers in picture_formats.cpp and the
// library-backed codec module (vips_codec.cpp) both use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "workspace/picture_formats.h"

namespace ravix::formats {

[[noreturn]] inline void Refuse(const std::string& why) { throw PictureFormatError(why); }

inline const char* FormatTitle(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return "PNG";
        case PictureKind::Jpeg: return "JPEG";
        case PictureKind::Tiff: return "TIFF";
        case PictureKind::WebP: return "WebP";
        case PictureKind::Gif: return "GIF";
        case PictureKind::Pgm: return "PGM";
        default: return "raw";
    }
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

// A sample v of maximum m as a grey level: (v * 255 + m div 2) div m.
constexpr std::uint8_t ScaleSample(std::uint64_t v, std::uint64_t m) {
    return static_cast<std::uint8_t>((v * 255 + m / 2) / m);
}

}  // namespace ravix::formats
