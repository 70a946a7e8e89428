#include "core/files/png_writer.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ravix {
namespace {

using Byte = std::uint8_t;

// Filtered bytes a band holds: enough that its dictionary and flush cost
// little of the ratio, few enough that a large picture spreads over every core.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
constexpr std::size_t kWindow = 32768;
constexpr int kLevel = 6;

void PutBigEndian(std::vector<Byte>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<Byte>(v >> s));
}

// A chunk's length, type, data and CRC (over type and data).
void PutChunk(std::vector<Byte>& out, const char* type, const Byte* data, std::size_t n) {
    PutBigEndian(out, static_cast<std::uint32_t>(n));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(n + 4))));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

unsigned long SignedMagnitudes(const Byte* f, std::size_t n) {
    unsigned long sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int v = f[i];
        sum += static_cast<unsigned>(v < 128 ? v : 256 - v);
    }
    return sum;
}

// The row `cur` (after `prev`, zeros above the first row) filtered into
// out[0..n]: the filter type, then the bytes; the type whose bytes, taken as
// signed, have the smallest sum of magnitudes, the lowest type on a tie.
void FilterRow(const Byte* prev, const Byte* cur, std::size_t n, int bpp, Byte* out, Byte* trial) {
    const std::size_t p = static_cast<std::size_t>(bpp);
    std::memcpy(out + 1, cur, n);
    out[0] = 0;
    unsigned long best = SignedMagnitudes(cur, n);
    auto consider = [&](int type) {
        const unsigned long c = SignedMagnitudes(trial, n);
        if (c < best) {
            best = c;
            out[0] = static_cast<Byte>(type);
            std::memcpy(out + 1, trial, n);
        }
    };
    for (std::size_t i = 0; i < n; ++i) trial[i] = static_cast<Byte>(cur[i] - (i >= p ? cur[i - p] : 0));
    consider(1);
    for (std::size_t i = 0; i < n; ++i) trial[i] = static_cast<Byte>(cur[i] - prev[i]);
    consider(2);
    for (std::size_t i = 0; i < p && i < n; ++i) trial[i] = static_cast<Byte>(cur[i] - (prev[i] >> 1));
    for (std::size_t i = p; i < n; ++i) trial[i] = static_cast<Byte>(cur[i] - ((cur[i - p] + prev[i]) >> 1));
    consider(3);
    for (std::size_t i = 0; i < p && i < n; ++i) trial[i] = static_cast<Byte>(cur[i] - prev[i]);  // Paeth(0, b, 0) = b
    for (std::size_t i = p; i < n; ++i) trial[i] = static_cast<Byte>(cur[i] - Paeth(cur[i - p], prev[i], prev[i - p]));
    consider(4);
}

struct Band {
    std::vector<Byte> deflated;
    std::uint32_t adler = 1;
    std::size_t filteredBytes = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, int channels, const PngRowSource& rows) {
    const std::size_t n = static_cast<std::size_t>(width) * channels;  // bytes of a row
    const std::size_t line = n + 1;                                     // with its filter type
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(kBandBytes / line, 1, static_cast<std::size_t>(height)));
    const int bandCount = (height + bandRows - 1) / bandRows;
    // A band's dictionary is the last 32 KiB of filtered bytes before it,
    // which may reach back over several bands of narrow rows.
    const int dictionaryRows = static_cast<int>((kWindow + line - 1) / line);
    std::vector<Band> bands(static_cast<std::size_t>(bandCount));

    tbb::parallel_for(tbb::blocked_range<int>(0, bandCount, 1), [&](const tbb::blocked_range<int>& r) {
        std::vector<Byte> raw, filtered, trial(n);
        for (int b = r.begin(); b < r.end(); ++b) {
            const int y0 = b * bandRows, y1 = std::min(height, y0 + bandRows);
            const int first = std::max(0, y0 - dictionaryRows);  // the rows filtered again for the dictionary
            const int above = first > 0 ? 1 : 0;                 // the row before them, their filters' reference
            raw.resize(static_cast<std::size_t>(y1 - first + above) * n);
            rows(first - above, y1 - first + above, raw.data());
            filtered.resize(static_cast<std::size_t>(y1 - first) * line);
            const std::vector<Byte> zeros(above ? 0 : n, 0);
            for (int y = first; y < y1; ++y) {
                const Byte* cur = raw.data() + static_cast<std::size_t>(y - first + above) * n;
                const Byte* prev = y == 0 ? zeros.data() : cur - n;
                FilterRow(prev, cur, n, channels, filtered.data() + static_cast<std::size_t>(y - first) * line, trial.data());
            }
            const Byte* own = filtered.data() + static_cast<std::size_t>(y0 - first) * line;
            const std::size_t ownBytes = static_cast<std::size_t>(y1 - y0) * line;
            const std::size_t before = std::min(kWindow, static_cast<std::size_t>(y0 - first) * line);

            z_stream z{};
            if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
                throw std::runtime_error("the PNG compressor could not start");
            if (before) deflateSetDictionary(&z, own - before, static_cast<uInt>(before));
            Band& out = bands[static_cast<std::size_t>(b)];
            out.deflated.resize(deflateBound(&z, static_cast<uLong>(ownBytes)) + 64);  // and the flush
            z.next_in = const_cast<Byte*>(own);
            z.avail_in = static_cast<uInt>(ownBytes);
            z.next_out = out.deflated.data();
            z.avail_out = static_cast<uInt>(out.deflated.size());
            const int rc = deflate(&z, b + 1 == bandCount ? Z_FINISH : Z_SYNC_FLUSH);
            const bool ok = b + 1 == bandCount ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
            out.deflated.resize(out.deflated.size() - z.avail_out);
            deflateEnd(&z);
            if (!ok) throw std::runtime_error("the PNG compressor failed");
            out.adler = static_cast<std::uint32_t>(adler32(1, own, static_cast<uInt>(ownBytes)));
            out.filteredBytes = ownBytes;
        }
    }, tbb::simple_partitioner());

    std::size_t total = 64;
    for (const Band& band : bands) total += band.deflated.size() + 16;
    std::vector<Byte> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(total);
    std::vector<Byte> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<Byte>(channels == 3 ? 2 : 0), 0, 0, 0});
    PutChunk(png, "IHDR", header.data(), header.size());
    // One pixel a millimetre, as the files written before said.
    const Byte density[9] = {0, 0, 0x03, 0xE8, 0, 0, 0x03, 0xE8, 1};
    PutChunk(png, "pHYs", density, sizeof density);
    // The zlib header (deflate, a 32 KiB window, level 6's flag), each band's
    // deflated bytes as one IDAT chunk, the Adler-32 of everything last.
    std::uint32_t adler = 1;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        std::vector<Byte>& data = bands[b].deflated;
        adler = static_cast<std::uint32_t>(adler32_combine(adler, bands[b].adler, static_cast<z_off_t>(bands[b].filteredBytes)));
        if (b == 0) data.insert(data.begin(), {0x78, 0x9C});
        if (b + 1 == bands.size()) PutBigEndian(data, adler);
        PutChunk(png, "IDAT", data.data(), data.size());
        std::vector<Byte>().swap(data);
    }
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace ravix

namespace ravix {

std::vector<std::vector<std::uint8_t>> DeflateTiffStrips(const std::uint8_t* pixels, int width, int rows, int stripRows) {
    const int count = (rows + stripRows - 1) / stripRows;
    std::vector<std::vector<Byte>> strips(static_cast<std::size_t>(count));
    const std::size_t w = static_cast<std::size_t>(width);
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 1), [&](const tbb::blocked_range<int>& r) {
        std::vector<Byte> predicted;
        for (int s = r.begin(); s < r.end(); ++s) {
            const int y0 = s * stripRows, n = std::min(rows, y0 + stripRows) - y0;
            predicted.resize(static_cast<std::size_t>(n) * w);
            for (int y = 0; y < n; ++y) {
                const Byte* in = pixels + static_cast<std::size_t>(y0 + y) * w;
                Byte* out = predicted.data() + static_cast<std::size_t>(y) * w;
                out[0] = in[0];
                for (std::size_t x = 1; x < w; ++x) out[x] = static_cast<Byte>(in[x] - in[x - 1]);
            }
            std::vector<Byte>& z = strips[static_cast<std::size_t>(s)];
            uLongf size = compressBound(static_cast<uLong>(predicted.size()));
            z.resize(size);
            if (compress2(z.data(), &size, predicted.data(), static_cast<uLong>(predicted.size()), kLevel) != Z_OK)
                throw std::runtime_error("the TIFF compressor failed");
            z.resize(size);
        }
    }, tbb::simple_partitioner());
    return strips;
}

}  // namespace ravix
