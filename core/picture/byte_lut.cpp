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
#endif

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

void PortableBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

void PortableWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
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

}  // namespace ravix::RAVIX_TARGET_NS

#ifdef RAVIX_BASELINE_COPY

RAVIX_DECLARE_COPIES(
    bool CopyShuffles();
    void CopyMapBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);
    void CopyMapBytesToWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table);)

namespace ravix {
namespace {

// Pieces of the lookups and counts shared among the threads: large enough
// that handing one out costs little, small enough to spread over every core.
constexpr std::size_t kWordPiece = std::size_t{1} << 18;
constexpr std::size_t kCountPiece = std::size_t{1} << 20;

}  // namespace

void MapBytesPortable(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    PortableBytes(src, dst, n, table);
}

void MapBytesToWordsPortable(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
    PortableWords(src, dst, n, table);
}

bool ByteLutShuffles() { return RAVIX_ACTIVE_COPY(CopyShuffles)(); }

void MapBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    RAVIX_ACTIVE_COPY(CopyMapBytes)(src, dst, n, table);
}

// A large picture's words in pieces on the threads: at 2 bytes written for
// each read, one core does not reach the memory's speed.
void MapBytesToWords(const std::uint8_t* src, std::uint16_t* dst, std::size_t n, const std::uint16_t* table) {
    const auto map = RAVIX_ACTIVE_COPY(CopyMapBytesToWords);
    ForEachPiece(n, kWordPiece, [&](std::size_t begin, std::size_t end) { map(src + begin, dst + begin, end - begin, table); });
}

namespace {

void CountPiece(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]) {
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

}  // namespace

// A large picture counted in pieces on the threads, the pieces' counts then
// summed: sums of whole numbers, the same on any number of threads.
void CountBytes(const std::uint8_t* src, std::size_t n, std::uint32_t (&counts)[256]) {
    if (n < kMinParallelBytes) return CountPiece(src, n, counts);
    const std::size_t pieces = (n + kCountPiece - 1) / kCountPiece;
    std::vector<std::array<std::uint32_t, 256>> parts(pieces);
    ForEachPiece(n, kCountPiece, [&](std::size_t begin, std::size_t end) {
        std::uint32_t part[256];
        CountPiece(src + begin, end - begin, part);
        std::memcpy(parts[begin / kCountPiece].data(), part, sizeof part);
    });
    std::fill(counts, counts + 256, 0u);
    for (const auto& part : parts)
        for (int v = 0; v < 256; ++v) counts[v] += part[v];
}

ByteRange RangeOfBytes(const std::uint8_t* src, std::size_t n) {
    std::uint8_t lo = 255, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, src[i]);
        hi = std::max(hi, src[i]);
    }
    return {lo, hi};
}

}  // namespace ravix

#endif
