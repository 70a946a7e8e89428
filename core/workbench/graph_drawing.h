// The graph view drawn at any size from what the 256 x 200 graph frame was
// last drawn from: the histogram's counts or the brightness run's samples.
// A larger graph frame then shows crisp bars, not the small frame's pixels
// repeated; at 256 x 200 the frame itself is shown.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ravix {

// Three 5-bit channels, red in bits 10..14, green 5..9, blue 0..4.
using Rgb555 = std::uint16_t;
constexpr Rgb555 PackRgb555(int r, int g, int b) {
    return static_cast<Rgb555>((r << 10) | (g << 5) | b);
}
constexpr Rgb555 kGraphBackground = PackRgb555(14, 14, 14);  // 0x39CE
constexpr Rgb555 kBarColour = PackRgb555(2, 4, 6);            // 0x0886

// One sample of a brightness run: its place along the run (0..steps-1), its
// level and the picture's pixel it was taken from.
struct RunLevel {
    long long step;
    int level;
    int x = 0, y = 0;
    friend bool operator==(RunLevel, RunLevel) = default;
};

struct GraphContent {
    enum class Kind : std::uint8_t { Empty, Histogram, Run };
    Kind kind = Kind::Empty;
    std::array<std::int32_t, 256> counts{};  // Histogram
    std::uint64_t pixels = 0;                // Histogram: every pixel, level 0 included
    long long steps = 0;                     // Run: the line's length in steps
    std::vector<RunLevel> samples;           // Run: the samples inside the picture, in order
    Rgb555 bar = 0;                          // the bars' colour
    friend bool operator==(const GraphContent&, const GraphContent&) = default;
};

// Draws `content` into `frame` (width x height Rgb555, row-major; at least
// 2 x 2), on the graph background, by the rules of the 256 x 200 frame with
// its sizes put in:
// - Histogram: level L fills columns L * width / 256 .. (L + 1) * width / 256 - 1
//   (integer division), h = RoundHalfEven(count * ((height - 1) / max)) rows
//   above the bottom row, the quotient stored as a double, the product kept
//   with a 64-bit significand (so the ties at exact halves fall as in the frame).
// - Run: spacing = (width - 2) / steps; sample k's bar starts at column
//   x = RoundHalfEven(k * spacing) and is RoundHalfEven(spacing) + 1 columns
//   wide, level v gives h = RoundHalfEven(v * (height - 1) / 256). When the
//   run has more steps than width - 2, several samples share a column: the
//   column's bar reaches its highest sample, as the frame's does, and the
//   part above its lowest sample is drawn in the shade halfway between bar
//   and background, so the dips a longer run holds stay visible.
// At 256 x 200 the histogram and runs of up to 254 steps give the frame's
// pixels exactly.
void DrawGraph(const GraphContent& content, int width, int height, Rgb555* frame);

// Where a run of `steps` steps drawn `width` wide puts sample k's bar: its
// first column; the bar is RoundHalfEven(RunSpacing(steps, width)) + 1 wide.
double RunSpacing(long long steps, int width);
long long RunColumn(long long step, double spacing);

// The shade of a column's range in a long run: halfway between the bar
// colour and the background, channel by channel.
Rgb555 RunRangeShade(Rgb555 bar);

}  // namespace ravix
