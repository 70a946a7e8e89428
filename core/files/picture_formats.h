// The picture file formats people have (PNG, JPEG, TIFF, WebP, GIF, PGM),
// read into grey pictures of any allowed size and written from them. JPEG,
// TIFF and WebP are read through libvips, GIF through giflib, PNG through
// libpng; binary PGM is read and written here. Writing is libvips'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/files/picture_format_error.h"
#include "core/files/picture_kinds.h"
#include "core/picture/picture.h"

namespace ravix {

// Reads a picture of a library kind (by the name's extension) as grey
// levels. Only a regular file is opened, so a FIFO never blocks; it is read
// where it lies, in small pieces, so memory follows the picture, not the
// file, and a file that changes under the decoder only looks damaged. A
// decode takes at most 8 bytes per pixel and 64 MiB, the picture included;
// a file that would need more is refused from its header.
// Throws PictureFormatError for anything that is not a sound picture of an
// allowed size, IoError when reading the file fails, std::bad_alloc when
// memory runs out.
Picture ReadLibraryPicture(const std::string& path);
// The same on bytes already in memory; `kind` must be a library kind.
Picture DecodeLibraryPicture(const std::uint8_t* data, std::size_t size, PictureKind kind);

// The file's bytes: PNG (grey, no metadata), TIFF (deflate), WebP (lossless),
// JPEG (quality 95), PGM (P5, maxval 255), or the raw levels for any other
// kind. The same picture always gives the same bytes. Throws
// PictureFormatError when the format cannot hold the picture.
std::vector<std::uint8_t> EncodePicture(const Picture& picture, PictureKind kind);
// Why a picture of this size cannot be written as `kind` (a WebP side over
// 16383 pixels), so callers can say so before any work; empty if it can.
std::optional<std::string> EncodeSizeProblem(PictureKind kind, int width, int height);
// An 8-bit RGB PNG of interleaved rows, top row first, without metadata.
std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t* rgb);
// The same for a frame of packed 5-bit channels (red in bits 10..14, green
// 5..9, blue 0..4), each spread over 8 bits as (c << 3) | (c >> 2); the
// frame is converted a few rows at a time while it is encoded.
std::vector<std::uint8_t> EncodeRgb555Png(int width, int height, const std::uint16_t* frame);

}  // namespace ravix
