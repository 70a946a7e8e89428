#include "core/picture/byte_lut.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/picture/cpu_target.h"
#include "core/picture/parallel.h"
#include "core/picture/target_ns.h"

// This file is compiled once per instruction-set build (target_ns.h). The
// byte shuffles need AVX-512 VBMI, which no build's level includes: the
// copies built with AVX-512 hold them and take them where the CPU has VBMI.
#if defined(__x86_64__) && defined(__AVX512BW__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RAVIX_LUT_SHUFFLE 1
#define RAVIX_VBMI [[gnu::target("avx512f,avx512bw,avx512vbmi")]]
#define RAVIX_PLANES [[gnu::target("avx512f,avx512bw,avx512vbmi,gfni,avx512vpopcntdq")]]
#endif

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

void PortableBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

void PortableWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

void PortableCount(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]) {
    // Four interleaved tables, so a run of equal bytes does not wait on one
    // counter. Their 16-bit entries are emptied into the totals after every
    // block of 2^17 bytes, before a flat run could fill one past 65535.
    constexpr std::size_t kBlock = std::size_t{1} << 17;
    std::fill(counts, counts + 256, 0u);
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        std::uint16_t part[4][256] = {};
        std::size_t i = start;
        for (; i + 8 <= end; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, src + i, 8);
            ++part[0][w & 0xFF];
            ++part[1][(w >> 8) & 0xFF];
            ++part[2][(w >> 16) & 0xFF];
            ++part[3][(w >> 24) & 0xFF];
            ++part[0][(w >> 32) & 0xFF];
            ++part[1][(w >> 40) & 0xFF];
            ++part[2][(w >> 48) & 0xFF];
            ++part[3][w >> 56];
        }
        for (; i < end; ++i) ++part[0][src[i]];
        for (int v = 0; v < 256; ++v) counts[v] += std::uint32_t{part[0][v]} + part[1][v] + part[2][v] + part[3][v];
    }
}

#ifdef RAVIX_LUT_SHUFFLE

// A 256-byte table in four registers. A two-source shuffle covers 128
// entries with the index's bits 0..6; bit 7 picks one of the two halves.
struct ByteTable {
    __m512i q0, q1, q2, q3;
};

RAVIX_VBMI inline ByteTable LoadByteTable(const std::uint8_t* t) {
    return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
            _mm512_loadu_si512(t + 192)};
}

RAVIX_VBMI inline __m512i Lookup(const ByteTable& t, __m512i idx) {
    const __m512i low = _mm512_permutex2var_epi8(t.q0, idx, t.q1);
    const __m512i high = _mm512_permutex2var_epi8(t.q2, idx, t.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), low, high);
}

RAVIX_VBMI inline __mmask64 TailMask(std::size_t count) {
    return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// Index vector whose byte j is f(j).
template <class F>
RAVIX_VBMI inline __m512i Indices(F f) {
    alignas(64) std::uint8_t b[64];
    for (int j = 0; j < 64; ++j) b[j] = static_cast<std::uint8_t>(f(j));
    return _mm512_load_si512(b);
}

RAVIX_VBMI void MapBytesShuffled(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    const ByteTable t = LoadByteTable(table);
    for (std::size_t i = 0; i < n; i += 64) {
        const __mmask64 m = TailMask(n - i);
        _mm512_mask_storeu_epi8(dst + i, m, Lookup(t, _mm512_maskz_loadu_epi8(m, src + i)));
    }
}

RAVIX_VBMI void MapBytesToWordsShuffled(const std::uint8_t* src, std::uint16_t* dst, std::size_t n,
                                        const std::uint16_t* table) {
    // Split the 16-bit entries into a table of low bytes and one of high bytes.
    const __m512i evens = Indices([](int j) { return 2 * j; });
    const __m512i odds = Indices([](int j) { return 2 * j + 1; });
    alignas(64) std::uint8_t lowBytes[256], highBytes[256];
    for (int q = 0; q < 4; ++q) {
        const __m512i a = _mm512_loadu_si512(table + 64 * q);
        const __m512i b = _mm512_loadu_si512(table + 64 * q + 32);
        _mm512_store_si512(lowBytes + 64 * q, _mm512_permutex2var_epi8(a, evens, b));
        _mm512_store_si512(highBytes + 64 * q, _mm512_permutex2var_epi8(a, odds, b));
    }
    const ByteTable low = LoadByteTable(lowBytes), high = LoadByteTable(highBytes);
    // Byte k of a 32-word output block: low byte (k even) or high byte (k odd)
    // of entry k / 2, taken from the first or second half of the 64 lookups.
    const __m512i first = Indices([](int k) { return (k & 1) * 64 + k / 2; });
    const __m512i second = Indices([](int k) { return (k & 1) * 64 + 32 + k / 2; });
    for (std::size_t i = 0; i < n; i += 64) {
        const std::size_t count = n - i;
        const __m512i idx = _mm512_maskz_loadu_epi8(TailMask(count), src + i);
        const __m512i lo = Lookup(low, idx), hi = Lookup(high, idx);
        const __m512i w0 = _mm512_permutex2var_epi8(lo, first, hi);
        const __m512i w1 = _mm512_permutex2var_epi8(lo, second, hi);
        if (count >= 64) {
            _mm512_storeu_si512(dst + i, w0);
            _mm512_storeu_si512(dst + i + 32, w1);
        } else {
            const __mmask32 m0 = count >= 32 ? ~__mmask32{0} : (__mmask32{1} << count) - 1;
            const __mmask32 m1 = count > 32 ? (__mmask32{1} << (count - 32)) - 1 : 0;
            _mm512_mask_storeu_epi16(dst + i, m0, w0);
            _mm512_mask_storeu_epi16(dst + i + 32, m1, w1);
        }
    }
}

// Counting without a store per byte. Of 64 bytes, the eight bit planes
// (64-bit masks: which bytes have bit b set) come from one affine transform
// and eight byte permutes; the mask of the bytes of level v is the AND of
// the planes or their complements as v's bits say, and its popcount is v's
// count. The low four bits' 16 masks sit in two vectors (a lane per level),
// the high four bits' 16 in memory, each broadcast over those two: 32 ANDs
// and popcounts per 64 bytes, whatever the levels. Tables of counters (a
// store per byte) reach about two thirds of this speed on this kind of core.
constexpr std::size_t kPlaneBlocks = 4;  // of 64 bytes, between additions to the totals

template <class F>
RAVIX_PLANES inline __m512i PlaneIndices(F f) {
    alignas(64) std::uint8_t b[64];
    for (int j = 0; j < 64; ++j) b[j] = static_cast<std::uint8_t>(f(j));
    return _mm512_load_si512(b);
}

// The masks of the levels 0..15 of planes x[0..3]: levels 0..7 in the
// lanes of low, 8..15 in those of high. Lane l of clear0 is all ones where
// bit 0 of l is clear, of bit1 and bit2 where bit 1 or 2 of l is set.
RAVIX_PLANES inline void Nibbles(const __m512i* x, __m512i clear0, __m512i bit1, __m512i bit2, __m512i& low,
                                 __m512i& high) {
    constexpr int kAndEqual = 0x90;  // a & ~(b ^ c)
    __m512i m = _mm512_xor_si512(x[0], clear0);
    m = _mm512_ternarylogic_epi64(m, x[1], bit1, kAndEqual);
    m = _mm512_ternarylogic_epi64(m, x[2], bit2, kAndEqual);
    low = _mm512_ternarylogic_epi64(m, x[3], x[3], 0x30);  // a & ~b
    high = _mm512_and_si512(m, x[3]);
}

RAVIX_PLANES void CountBytesInPlanes(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]) {
    // Byte j of every qword is 1 << j: as the data of the transform whose
    // matrix is 8 pixels, it gives byte j := bit j of each of those pixels.
    const __m512i unit = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
    __m512i plane[8];  // byte q of every qword := byte b of qword q: plane b in every lane
    for (int b = 0; b < 8; ++b) plane[b] = PlaneIndices([b](int j) { return 8 * (j & 7) + b; });
    const __m512i clear0 = _mm512_set_epi64(0, -1, 0, -1, 0, -1, 0, -1);
    const __m512i bit1 = _mm512_set_epi64(-1, -1, 0, 0, -1, -1, 0, 0);
    const __m512i bit2 = _mm512_set_epi64(-1, -1, -1, -1, 0, 0, 0, 0);
    alignas(64) std::uint64_t totals[256] = {};
    constexpr std::size_t kGroup = 64 * kPlaneBlocks;
    std::size_t i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        __m512i low[kPlaneBlocks], high[kPlaneBlocks];
        alignas(64) std::uint64_t upper[kPlaneBlocks][16];
        for (std::size_t k = 0; k < kPlaneBlocks; ++k) {
            const __m512i bits = _mm512_gf2p8affine_epi64_epi8(unit, _mm512_loadu_si512(src + i + 64 * k), 0);
            __m512i x[8];
            // (The zero-masked form: the plain one trips GCC 12's uninitialised-use warning.)
            for (int b = 0; b < 8; ++b) x[b] = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, plane[b], bits);
            Nibbles(x, clear0, bit1, bit2, low[k], high[k]);
            __m512i up0, up1;
            Nibbles(x + 4, clear0, bit1, bit2, up0, up1);
            _mm512_store_si512(upper[k], up0);
            _mm512_store_si512(upper[k] + 8, up1);
        }
        for (int h = 0; h < 16; ++h) {
            __m512i sumLow = _mm512_setzero_si512(), sumHigh = sumLow;
            for (std::size_t k = 0; k < kPlaneBlocks; ++k) {
                const __m512i u = _mm512_set1_epi64(static_cast<long long>(upper[k][h]));
                sumLow = _mm512_add_epi64(sumLow, _mm512_popcnt_epi64(_mm512_and_si512(u, low[k])));
                sumHigh = _mm512_add_epi64(sumHigh, _mm512_popcnt_epi64(_mm512_and_si512(u, high[k])));
            }
            __m512i* t = reinterpret_cast<__m512i*>(totals + 16 * h);
            _mm512_store_si512(t, _mm512_add_epi64(_mm512_load_si512(t), sumLow));
            _mm512_store_si512(t + 1, _mm512_add_epi64(_mm512_load_si512(t + 1), sumHigh));
        }
    }
    for (int v = 0; v < 256; ++v) counts[v] = static_cast<std::uint32_t>(totals[v]);
    for (; i < n; ++i) ++counts[src[i]];
}

bool CpuCountsInPlanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni") &&
           __builtin_cpu_supports("avx512vpopcntdq");
}

// Asked on every call: a guarded static would tie this copy to the
// exception runtime, which a copy must not share with the others.
bool CpuHasByteShuffles() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi");
}
#endif

}  // namespace

// This copy's lookups, for the entry points below.
bool CopyShuffles() {
#ifdef RAVIX_LUT_SHUFFLE
    return CpuHasByteShuffles();
#else
    return false;
#endif
}

void CopyMapBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
#ifdef RAVIX_LUT_SHUFFLE
    if (CpuHasByteShuffles()) return MapBytesShuffled(src, dst, n, table);
#endif
    PortableBytes(src, dst, n, table);
}

void CopyMapBytesToWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
#ifdef RAVIX_LUT_SHUFFLE
    if (CpuHasByteShuffles()) return MapBytesToWordsShuffled(src, dst, n, table);
#endif
    PortableWords(src, dst, n, table);
}

ByteRange CopyRangeOfBytes(const std::uint8_t* src, std::size_t n) {
    std::uint8_t lo = 255, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, src[i]);
        hi = std::max(hi, src[i]);
    }
    return {lo, hi};
}

bool CopyCountsInPlanes() {
#ifdef RAVIX_LUT_SHUFFLE
    return CpuCountsInPlanes();
#else
    return false;
#endif
}

void CopyCountBytes(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]) {
#ifdef RAVIX_LUT_SHUFFLE
    if (CpuCountsInPlanes()) return CountBytesInPlanes(src, n, counts);
#endif
    PortableCount(src, n, counts);
}

}  // namespace ravix::RAVIX_TARGET_NS

#ifdef RAVIX_BASELINE_COPY

RAVIX_DECLARE_COPIES(
    bool CopyShuffles();
    void CopyMapBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);
    void CopyMapBytesToWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table);
    bool CopyCountsInPlanes();
    void CopyCountBytes(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]);
    ByteRange CopyRangeOfBytes(const std::uint8_t* src, std::size_t n);)

namespace ravix {
namespace {

// Pieces of the lookups and counts shared among the threads: large enough
// that handing one out costs little, small enough to spread over every core.
constexpr std::size_t kMapPiece = std::size_t{1} << 18;
constexpr std::size_t kCountPiece = std::size_t{1} << 20;

}  // namespace

void MapBytesPortable(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    PortableBytes(src, dst, n, table);
}

void MapBytesToWordsPortable(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
    PortableWords(src, dst, n, table);
}

bool ByteLutShuffles() { return RAVIX_ACTIVE_COPY(CopyShuffles)(); }

// Pieces of a large run on the threads, as the words below: a whole
// picture's region mapped at once, a streamed band.
void MapBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    const auto map = RAVIX_ACTIVE_COPY(CopyMapBytes);
    ForEachPiece(n, kMapPiece, [&](std::size_t begin, std::size_t end) { map(src + begin, dst + begin, end - begin, table); });
}

// A large picture's words in pieces on the threads: at 2 bytes written for
// each read, one core does not reach the memory's speed.
void MapBytesToWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
    const auto map = RAVIX_ACTIVE_COPY(CopyMapBytesToWords);
    ForEachPiece(n, kMapPiece, [&](std::size_t begin, std::size_t end) { map(src + begin, dst + begin, end - begin, table); });
}

bool ByteCountsInPlanes() { return RAVIX_ACTIVE_COPY(CopyCountsInPlanes)(); }

// A large picture counted in pieces on the threads, the pieces' counts then
// summed: sums of whole numbers, the same on any number of threads. On one
// thread, in one go.
void CountBytes(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]) {
    const auto count = RAVIX_ACTIVE_COPY(CopyCountBytes);
    if (n < kMinParallelBytes || ParallelThreads() == 1) return count(src, n, counts);
    const std::size_t pieces = (n + kCountPiece - 1) / kCountPiece;
    std::vector<std::array<std::uint32_t, 256>> parts(pieces);
    ForEachPiece(n, kCountPiece, [&](std::size_t begin, std::size_t end) {
        std::uint32_t part[256];
        count(src + begin, end - begin, part);
        std::memcpy(parts[begin / kCountPiece].data(), part, sizeof part);
    });
    std::fill(counts, counts + 256, 0u);
    for (const auto& part : parts)
        for (int v = 0; v < 256; ++v) counts[v] += part[v];
}

// As the counts: the pieces' ranges, then theirs.
ByteRange RangeOfBytes(const std::uint8_t* src, std::size_t n) {
    const auto rangeOf = RAVIX_ACTIVE_COPY(CopyRangeOfBytes);
    if (n < kMinParallelBytes || ParallelThreads() == 1) return rangeOf(src, n);
    std::vector<ByteRange> parts((n + kCountPiece - 1) / kCountPiece);
    ForEachPiece(n, kCountPiece, [&](std::size_t begin, std::size_t end) {
        parts[begin / kCountPiece] = rangeOf(src + begin, end - begin);
    });
    ByteRange range{255, 0};
    for (const ByteRange& part : parts) range = {std::min(range.lo, part.lo), std::max(range.hi, part.hi)};
    return range;
}

}  // namespace ravix

#endif
