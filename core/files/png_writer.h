// PNG files written by our own encoder: 8-bit grey or RGB, no metadata but
// the pixel density (so no date or name), each row's filter chosen as libpng's adaptive choice
// does (the smallest sum of the filtered bytes taken as signed), and the
// rows compressed at zlib's level 6 in bands on the threads. Each band is
// deflated apart, with the 32 KiB before it as its dictionary, and ends on
// a byte boundary (a sync flush), so the bands join into one zlib stream;
// the bands are set by the picture's width alone, so a picture gives the
// same file on any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ravix {

// Writes `count` rows from row `y` into `out`, width * channels bytes each.
using PngRowSource = std::function<void(int y, int count, std::uint8_t* out)>;

// channels: 1 (grey) or 3 (RGB). Rows are asked for band by band, from
// several threads at once.
std::vector<std::uint8_t> EncodePng(int width, int height, int channels, const PngRowSource& rows);

// The same file from rows handed over in order, given to `put` as it is
// made (put returns 0 or an errno value, which the calls return): the bands
// are deflated `bandsAtOnce` at a time on the threads, so only those bands'
// rows, and the rows their dictionaries reach back to, are held.
class PngRowEncoder {
public:
    PngRowEncoder(int width, int height, int channels, int bandsAtOnce,
                  std::function<int(const std::uint8_t*, std::size_t)> put);
    ~PngRowEncoder();
    // The signature and the header chunks.
    int Start();
    // The next `count` rows; the last one ends the file.
    int Write(const std::uint8_t* rows, int count);

private:
    int Flush(int groupEnd);
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace ravix

namespace ravix {

// TIFF strips of `stripRows` rows (the last may have fewer) of an 8-bit grey
// picture's `rows` rows, each with the horizontal predictor and deflated as
// one zlib stream at level 6, as libtiff's deflate codec writes a strip;
// the strips are compressed apart on the threads.
std::vector<std::vector<std::uint8_t>> DeflateTiffStrips(const std::uint8_t* pixels, int width, int rows, int stripRows);

}  // namespace ravix
