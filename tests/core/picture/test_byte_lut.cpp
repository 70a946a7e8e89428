// The lookups of every instruction-set target this machine runs (the byte
// shuffles where the CPU has them) against the portable loops and the plain
// definition dst[i] = table[src[i]], for every level, random tables, every
// tail length and in place; the level counts of every target against a
// plain count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/picture/byte_lut.h"
#include "core/engine/passes.h"
#include "core/picture/cpu_target.h"
#include "core/picture/parallel.h"

namespace ravix {
namespace {

struct LutCase {
    std::vector<std::uint8_t> src;
    std::uint8_t bytes[256];
    std::uint16_t words[256];
};

LutCase MakeCase(unsigned seed, std::size_t n) {
    std::mt19937 rng(seed);
    LutCase c;
    c.src.resize(n);
    for (std::size_t i = 0; i < n; ++i) c.src[i] = static_cast<std::uint8_t>(i < 256 ? i : rng());
    for (int v = 0; v < 256; ++v) {
        c.bytes[v] = static_cast<std::uint8_t>(rng());
        c.words[v] = static_cast<std::uint16_t>(rng());
    }
    return c;
}

// Runs `body` once with each target active, then makes the widest active again.
template <class Body>
void OnEveryTarget(Body body) {
    for (CpuTarget target : AvailableCpuTargets()) {
        SCOPED_TRACE(CpuTargetName(target));
        ASSERT_TRUE(SetCpuTarget(target));
        body();
    }
    SetCpuTarget(AvailableCpuTargets().back());
}

TEST(ByteLut, ShufflesWhereTheCpuAndTargetAllow) {
    __builtin_cpu_init();
    const bool vbmi =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    OnEveryTarget([&] {
        const CpuTarget t = ActiveCpuTarget();
        EXPECT_EQ(ByteLutShuffles(), vbmi && (t == CpuTarget::Avx512 || t == CpuTarget::Native));
    });
}

// 64000 is the picture; the others end in every kind of partial block.
const std::size_t kLengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 127, 256, 300, 319, 64000};

TEST(ByteLut, BytesMatchPortableAndDefinition) {
    OnEveryTarget([] {
        for (std::size_t n : kLengths) {
            const LutCase c = MakeCase(static_cast<unsigned>(n) + 1, n);
            std::vector<std::uint8_t> fast(n + 1, 0xA5), portable(n + 1, 0xA5);
            MapBytes(c.src.data(), fast.data(), n, c.bytes);
            MapBytesPortable(c.src.data(), portable.data(), n, c.bytes);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(fast[i], c.bytes[c.src[i]]) << "n " << n << " i " << i;
            EXPECT_EQ(fast, portable) << "n " << n;
            EXPECT_EQ(fast[n], 0xA5) << "wrote past the end, n " << n;

            std::vector<std::uint8_t> inPlace = c.src;
            MapBytes(inPlace.data(), inPlace.data(), n, c.bytes);
            EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), fast.begin())) << "in place, n " << n;
        }
    });
}

TEST(ByteLut, WordsMatchPortableAndDefinition) {
    OnEveryTarget([] {
        for (std::size_t n : kLengths) {
            const LutCase c = MakeCase(static_cast<unsigned>(n) + 7, n);
            std::vector<std::uint16_t> fast(n + 1, 0xBEEF), portable(n + 1, 0xBEEF);
            MapBytesToWords(c.src.data(), fast.data(), n, c.words);
            MapBytesToWordsPortable(c.src.data(), portable.data(), n, c.words);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(fast[i], c.words[c.src[i]]) << "n " << n << " i " << i;
            EXPECT_EQ(fast, portable) << "n " << n;
            EXPECT_EQ(fast[n], 0xBEEF) << "wrote past the end, n " << n;
        }
    });
}

TEST(ByteLut, CountsEveryLevel) {
    for (std::size_t n : {std::size_t{0}, std::size_t{7}, std::size_t{9}, std::size_t{64000}, std::size_t{1000003}}) {
        const LutCase c = MakeCase(static_cast<unsigned>(n) + 3, n);
        std::uint32_t plain[256] = {};
        for (std::uint8_t v : c.src) ++plain[v];
        std::uint32_t counts[256];
        CountBytes(c.src.data(), n, counts);
        EXPECT_TRUE(std::equal(counts, counts + 256, plain)) << "n " << n;
    }
}

TEST(ByteLut, CountsByPlanesWhereTheCpuAndTargetAllow) {
    __builtin_cpu_init();
    const bool planes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni") &&
                        __builtin_cpu_supports("avx512vpopcntdq");
    OnEveryTarget([&] {
        const CpuTarget t = ActiveCpuTarget();
        EXPECT_EQ(ByteCountsInPlanes(), planes && (t == CpuTarget::Avx512 || t == CpuTarget::Native));
    });
}

// Pictures of odd sizes (every tail of the 256-byte groups the planes take,
// one picture shared among the threads), starting off a 64-byte boundary;
// of one level (every byte in the same counter or the same mask), two
// alternating, a ramp and noise: the counts of every target and thread
// count are the plain count's.
TEST(ByteLut, CountsEveryPictureOnEveryTargetAndThreadCount) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {7, 3}, {255, 1}, {257, 1}, {321, 201}, {319, 3}, {1031, 1021}};
    const std::function<std::uint8_t(std::size_t, std::mt19937&)> fills[] = {
        [](std::size_t, std::mt19937&) { return std::uint8_t{0}; },
        [](std::size_t, std::mt19937&) { return std::uint8_t{255}; },
        [](std::size_t, std::mt19937&) { return std::uint8_t{131}; },
        [](std::size_t i, std::mt19937&) { return static_cast<std::uint8_t>(i % 2 ? 17 : 240); },
        [](std::size_t i, std::mt19937&) { return static_cast<std::uint8_t>(i / 7); },
        [](std::size_t, std::mt19937& rng) { return static_cast<std::uint8_t>(rng()); },
    };
    for (const Size size : sizes) {
        const std::size_t n = static_cast<std::size_t>(size.width) * size.height;
        for (std::size_t f = 0; f < std::size(fills); ++f) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", fill " +
                         std::to_string(f));
            std::mt19937 rng(static_cast<unsigned>(n + f));
            std::vector<std::uint8_t> storage(n + 1);
            std::uint8_t* src = storage.data() + 1;
            std::uint32_t plain[256] = {};
            for (std::size_t i = 0; i < n; ++i) ++plain[src[i] = fills[f](i, rng)];
            OnEveryTarget([&] {
                for (int threads : {1, 3}) {
                    SetThreadCount(threads);
                    std::uint32_t counts[256];
                    std::fill(counts, counts + 256, 0xDEADu);
                    CountBytes(src, n, counts);
                    ASSERT_TRUE(std::equal(counts, counts + 256, plain)) << threads << " threads";
                }
                SetThreadCount(0);
            });
        }
    }
}

// A picture's worth of bytes, beyond the size shared among the threads and
// not a whole number of pieces: the words and counts on one thread and on
// several are the plain definition's.
TEST(ByteLut, LargeRunsGiveTheSameOnEveryThreadCount) {
    const std::size_t n = 5 * (std::size_t{1} << 20) + 12345;
    const LutCase c = MakeCase(11, n);
    std::uint32_t plain[256] = {};
    for (std::uint8_t v : c.src) ++plain[v];
    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetThreadCount(threads);
        std::uint32_t counts[256];
        CountBytes(c.src.data(), n, counts);
        EXPECT_TRUE(std::equal(counts, counts + 256, plain));
        std::vector<std::uint16_t> words(n + 1, 0xBEEF);
        MapBytesToWords(c.src.data(), words.data(), n, c.words);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < n; ++i) wrong += words[i] != c.words[c.src[i]];
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(words[n], 0xBEEF);
    }
    SetThreadCount(0);
}

// The runs of 2^20 bytes or more are shared out among the threads: the
// lookups, the counts and the range hand out pieces on several threads and
// none on one, with the plain definition's results.
TEST(ByteLut, LargeRunsAreSharedOut) {
    const std::size_t n = 3 * (std::size_t{1} << 20) + 77;
    LutCase c = MakeCase(5, n);
    for (std::size_t i = 0; i < n; ++i) c.src[i] = static_cast<std::uint8_t>(30 + c.src[i] % 100);
    std::vector<std::uint8_t> plainBytes(n);
    for (std::size_t i = 0; i < n; ++i) plainBytes[i] = c.bytes[c.src[i]];
    for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetThreadCount(threads);
        auto handedOut = [last = PiecesHandedOut()]() mutable {
            const std::size_t now = PiecesHandedOut(), pieces = now - last;
            last = now;
            return pieces;
        };
        std::vector<std::uint8_t> bytes(n);
        MapBytes(c.src.data(), bytes.data(), n, c.bytes);
        EXPECT_EQ(bytes, plainBytes);
        const std::size_t bytePieces = handedOut();
        const ByteRange range = RangeOfBytes(c.src.data(), n);
        EXPECT_EQ(range.lo, 30);
        EXPECT_EQ(range.hi, 129);
        const std::size_t rangePieces = handedOut();
        std::uint32_t counts[256];
        CountBytes(c.src.data(), n, counts);
        const std::size_t countPieces = handedOut();
        std::vector<std::uint16_t> words(n);
        MapBytesToWords(c.src.data(), words.data(), n, c.words);
        const std::size_t wordPieces = handedOut();
        for (std::size_t pieces : {bytePieces, rangePieces, countPieces, wordPieces}) {
            if (threads == 1)
                EXPECT_EQ(pieces, 0u);
            else
                EXPECT_GE(pieces, 3u);
        }
    }
    SetThreadCount(0);
}

// One level 2^20 + 3 times over: a total kept in 18 bits would read 3, and
// four 16-bit lanes of 2^18 each would read 0.
TEST(ByteLut, CountsALongFlatRun) {
    const std::size_t n = (std::size_t{1} << 20) + 3;
    const std::vector<std::uint8_t> flat(n, 200);
    std::uint32_t counts[256];
    std::fill(counts, counts + 256, 0xDEADu);
    CountBytes(flat.data(), n, counts);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(counts[v], v == 200 ? 1048579u : 0u) << "level " << v;
}

}  // namespace
}  // namespace ravix
