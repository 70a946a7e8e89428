#include "core/files/png_writer.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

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

// How a picture's rows fall into bands: set by the width alone.
struct PngBands {
    std::size_t n, line;  // bytes of a row, and with its filter type
    int bandRows, bandCount;
    // A band's dictionary is the last 32 KiB of filtered bytes before it,
    // which may reach back over several bands of narrow rows.
    int dictionaryRows;
    PngBands(int width, int height, int channels)
        : n(static_cast<std::size_t>(width) * channels),
          line(n + 1),
          bandRows(static_cast<int>(std::clamp<std::size_t>(kBandBytes / line, 1, static_cast<std::size_t>(height)))),
          bandCount((height + bandRows - 1) / bandRows),
          dictionaryRows(static_cast<int>((kWindow + line - 1) / line)) {}
    // The first row a band reads: the rows filtered again for its
    // dictionary, and the row before them, their filters' reference.
    int FirstRead(int b) const {
        const int first = std::max(0, b * bandRows - dictionaryRows);
        return first > 0 ? first - 1 : 0;
    }
};

// Band `b` filtered and deflated, from its rows from FirstRead(b) on in
// `raw`.
void DeflateBand(const PngBands& g, int height, int channels, int b, const Byte* raw, std::vector<Byte>& filtered,
                 std::vector<Byte>& trial, Band& out) {
    const std::size_t n = g.n, line = g.line;
    const int y0 = b * g.bandRows, y1 = std::min(height, y0 + g.bandRows);
    const int first = std::max(0, y0 - g.dictionaryRows);
    const int above = first > 0 ? 1 : 0;
    filtered.resize(static_cast<std::size_t>(y1 - first) * line);
    trial.resize(n);
    const std::vector<Byte> zeros(above ? 0 : n, 0);
    for (int y = first; y < y1; ++y) {
        const Byte* cur = raw + static_cast<std::size_t>(y - first + above) * n;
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
    const bool last = b + 1 == g.bandCount;
    // Room for the flush and, around it, the zlib header and Adler-32.
    out.deflated.resize(deflateBound(&z, static_cast<uLong>(ownBytes)) + 64);
    z.next_in = const_cast<Byte*>(own);
    z.avail_in = static_cast<uInt>(ownBytes);
    z.next_out = out.deflated.data();
    z.avail_out = static_cast<uInt>(out.deflated.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    out.deflated.resize(out.deflated.size() - z.avail_out);
    deflateEnd(&z);
    if (!ok) throw std::runtime_error("the PNG compressor failed");
    out.adler = static_cast<std::uint32_t>(adler32(1, own, static_cast<uInt>(ownBytes)));
    out.filteredBytes = ownBytes;
}

// The signature, the header and the pixel density.
std::vector<Byte> PngHead(int width, int height, int channels) {
    std::vector<Byte> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Byte> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<Byte>(channels == 3 ? 2 : 0), 0, 0, 0});
    PutChunk(png, "IHDR", header.data(), header.size());
    // One pixel a millimetre, as the files written before said.
    const Byte density[9] = {0, 0, 0x03, 0xE8, 0, 0, 0x03, 0xE8, 1};
    PutChunk(png, "pHYs", density, sizeof density);
    return png;
}

// Band `b`'s deflated bytes as one IDAT chunk into `png`: the zlib header
// (deflate, a 32 KiB window, level 6's flag) before the first, the Adler-32
// of everything after the last; `adler` runs over the bands in order.
void PutBand(std::vector<Byte>& png, Band& band, std::size_t b, std::size_t count, std::uint32_t& adler) {
    std::vector<Byte>& data = band.deflated;
    adler = static_cast<std::uint32_t>(adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes)));
    if (b == 0) data.insert(data.begin(), {0x78, 0x9C});
    if (b + 1 == count) PutBigEndian(data, adler);
    PutChunk(png, "IDAT", data.data(), data.size());
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, int channels, const PngRowSource& rows) {
    const PngBands g(width, height, channels);
    std::vector<Band> bands(static_cast<std::size_t>(g.bandCount));
    tbb::parallel_for(tbb::blocked_range<int>(0, g.bandCount, 1), [&](const tbb::blocked_range<int>& r) {
        std::vector<Byte> raw, filtered, trial;
        for (int b = r.begin(); b < r.end(); ++b) {
            const int from = g.FirstRead(b), to = std::min(height, (b + 1) * g.bandRows);
            raw.resize(static_cast<std::size_t>(to - from) * g.n);
            rows(from, to - from, raw.data());
            DeflateBand(g, height, channels, b, raw.data(), filtered, trial, bands[static_cast<std::size_t>(b)]);
        }
    }, tbb::simple_partitioner());

    std::size_t total = 64;
    for (const Band& band : bands) total += band.deflated.size() + 16;
    std::vector<Byte> png = PngHead(width, height, channels);
    png.reserve(total);
    std::uint32_t adler = 1;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        PutBand(png, bands[b], b, bands.size(), adler);
        std::vector<Byte>().swap(bands[b].deflated);
    }
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

struct PngRowEncoder::State {
    PngBands g;
    int width, height, channels;
    std::function<int(const std::uint8_t*, std::size_t)> put;
    // Rows from row `held`: what the next bands read, their dictionaries'
    // rows before them included.
    std::vector<Byte> rows;
    int held = 0, received = 0, nextBand = 0;
    int groupBands;
    std::vector<Band> bands;
    // Each band of a group filters in buffers of its own, kept for the next group.
    struct Scratch {
        std::vector<Byte> filtered, trial;
    };
    std::vector<Scratch> scratch;
    std::vector<Byte> chunks;  // a group's chunks, made in place of the last group's
    std::uint32_t adler = 1;
    State(int w, int h, int c, int group, std::function<int(const std::uint8_t*, std::size_t)> out)
        : g(w, h, c), width(w), height(h), channels(c), put(std::move(out)), groupBands(group),
          bands(static_cast<std::size_t>(group)), scratch(static_cast<std::size_t>(group)) {
        // Made here rather than on the threads, each of which would keep
        // what it freed for itself.
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            scratch[i].filtered.reserve(static_cast<std::size_t>(g.bandRows + g.dictionaryRows) * g.line);
            scratch[i].trial.reserve(g.n);
            bands[i].deflated.reserve(compressBound(static_cast<uLong>(static_cast<std::size_t>(g.bandRows) * g.line)) + 64);
        }
    }
};

PngRowEncoder::PngRowEncoder(int width, int height, int channels, int bandsAtOnce,
                             std::function<int(const std::uint8_t*, std::size_t)> put)
    : s_(std::make_unique<State>(width, height, channels, std::max(1, bandsAtOnce), std::move(put))) {}

PngRowEncoder::~PngRowEncoder() = default;

int PngRowEncoder::Start() {
    const std::vector<Byte> head = PngHead(s_->width, s_->height, s_->channels);
    return s_->put(head.data(), head.size());
}

int PngRowEncoder::Write(const std::uint8_t* rows, int count) {
    State& s = *s_;
    while (count > 0) {
        const int groupEnd = std::min(s.g.bandCount, s.nextBand + s.groupBands);
        const int until = std::min(s.height, groupEnd * s.g.bandRows);  // rows the group needs
        const int n = std::min(count, until - s.received);
        s.rows.insert(s.rows.end(), rows, rows + static_cast<std::size_t>(n) * s.g.n);
        s.received += n;
        rows += static_cast<std::size_t>(n) * s.g.n;
        count -= n;
        if (s.received == until)
            if (const int err = Flush(groupEnd)) return err;
    }
    return 0;
}

int PngRowEncoder::Flush(int groupEnd) {
    State& s = *s_;
    const int first = s.nextBand;
    tbb::parallel_for(tbb::blocked_range<int>(first, groupEnd, 1), [&](const tbb::blocked_range<int>& r) {
        for (int b = r.begin(); b < r.end(); ++b) {
            State::Scratch& own = s.scratch[static_cast<std::size_t>(b - first)];
            const Byte* raw = s.rows.data() + static_cast<std::size_t>(s.g.FirstRead(b) - s.held) * s.g.n;
            DeflateBand(s.g, s.height, s.channels, b, raw, own.filtered, own.trial,
                        s.bands[static_cast<std::size_t>(b - first)]);
        }
    }, tbb::simple_partitioner());
    std::vector<Byte>& chunks = s.chunks;
    chunks.clear();
    for (int b = first; b < groupEnd; ++b)
        PutBand(chunks, s.bands[static_cast<std::size_t>(b - first)], static_cast<std::size_t>(b),
                static_cast<std::size_t>(s.g.bandCount), s.adler);
    if (groupEnd == s.g.bandCount) PutChunk(chunks, "IEND", nullptr, 0);
    s.nextBand = groupEnd;
    // Keep the rows the next bands read before their own.
    if (groupEnd < s.g.bandCount) {
        const int keepFrom = s.g.FirstRead(groupEnd);
        s.rows.erase(s.rows.begin(), s.rows.begin() + static_cast<std::ptrdiff_t>(keepFrom - s.held) * static_cast<std::ptrdiff_t>(s.g.n));
        s.held = keepFrom;
    }
    return s.put(chunks.data(), chunks.size());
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
