// Table lookups and counts over runs of bytes: 256-entry byte tables (the
// level maps of the point operations), the 16-bit grey table of the
// picture view, the level counts and the level range of a picture.
// The lookups run in the active target's copy (core/picture/cpu_target.h):
// where the CPU has AVX-512 VBMI and the target is AVX-512 or native, they
// are byte shuffles, 64 pixels at a time; the portable loops give the same
// results and stay callable, so the two can be compared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ravix {

// dst[i] := table[src[i]] for i < n; src and dst may be the same buffer.
void MapBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);
void MapBytesPortable(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);

// dst[i] := table[src[i]] for i < n, widening to 16 bits.
void MapBytesToWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table);
void MapBytesToWordsPortable(const std::uint8_t* src, std::uint16_t* dst, std::size_t n,
                             const std::uint16_t* table);

// counts[v] := the number of bytes of value v among src[0..n), n < 2^32.
void CountBytes(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]);

// The lowest and highest value among src[0..n); 255 and 0 when n is 0.
struct ByteRange {
    std::uint8_t lo, hi;
};
ByteRange RangeOfBytes(const std::uint8_t* src, std::size_t n);

// True when MapBytes and MapBytesToWords use the byte-shuffle path now.
bool ByteLutShuffles();
// True when CountBytes counts by bit planes now (AVX-512 with VBMI, GFNI and
// VPOPCNTDQ, on the AVX-512 or native target); else by tables of counters.
bool ByteCountsInPlanes();

}  // namespace ravix
