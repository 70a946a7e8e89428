// Four-by-four convolutions: absolute kernel responses, alone or summed.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "filters/filters.h"

namespace ravix {
namespace {

// K[4 * j + i] weighs the pixel i columns right of and j rows below the
// window's top-left cell.
using Kernel = std::array<int, 16>;

constexpr Kernel kHorizontal = {0, 0, 0, 0,  //
                                0, 1, -1, 0,  //
                                0, 1, -1, 0,  //
                                0, 0, 0, 0};
constexpr Kernel kVertical = {0, 0, 0, 0,   //
                              0, 1, 1, 0,   //
                              0, -1, -1, 0,  //
                              0, 0, 0, 0};
constexpr Kernel kDiagonal1 = {0, 0, 0, 0,   //
                               0, 2, 1, 0,   //
                               0, 1, 0, -1,  //
                               0, 0, -1, -2};
constexpr Kernel kDiagonal2 = {0, 0, 0, 0,    //
                               0, 0, -1, -2,  //
                               0, 1, 0, -1,   //
                               0, 2, 1, 0};

// The window fits for every top-left corner x <= 316, y <= 196.
constexpr int kLastX = kWidth - 4;
constexpr int kLastY = kHeight - 4;

// abs(R) of one kernel with the window's top-left cell at p; zero weights
// vanish at compile time, so each kernel costs only its real taps.
template <const Kernel& K, int... T>
inline int AbsResponse(const std::uint8_t* p, std::integer_sequence<int, T...>) {
    return std::abs((0 + ... + (K[T] == 0 ? 0 : K[T] * p[(T / 4) * kWidth + T % 4])));
}

// One pass of one kernel or the sum of several. The low 8 bits of a sum of
// low-8-bit terms equal those of the plain sum, so the combined filters add
// the absolute responses directly instead of through scratch pictures.
template <const Kernel&... Ks>
void Convolve(Workspace& ws) {
    ws.FilterInput = ws.CurrentPicture;
    const std::uint8_t* __restrict in = ws.FilterInput.data();
    std::uint8_t* __restrict out = ws.CurrentPicture.data();
    // Columns 317..319 and rows 197..199 are never written: no window fits there.
    for (int y = 0; y <= kLastY; ++y) {
        const std::uint8_t* row = in + y * kWidth;
        std::uint8_t* dst = out + y * kWidth;
        for (int x = 0; x <= kLastX; ++x) {
            // The window's top-left corner is the output pixel, so every pass
            // shifts the content up and to the left.
            const int sum = (0 + ... + AbsResponse<Ks>(row + x, std::make_integer_sequence<int, 16>{}));
            // Low 8 bits of abs(R), and of the combined sum: modulo 256, no clamping.
            dst[x] = static_cast<std::uint8_t>(sum);
        }
    }
}

}  // namespace

void FaltenH(Workspace& ws) { Convolve<kHorizontal>(ws); }
void FaltenV(Workspace& ws) { Convolve<kVertical>(ws); }
void FaltenM(Workspace& ws) { Convolve<kHorizontal, kVertical>(ws); }
void FaltenMed1(Workspace& ws) { Convolve<kDiagonal1>(ws); }
void FaltenMed2(Workspace& ws) { Convolve<kDiagonal2>(ws); }
void FaltenMedM(Workspace& ws) { Convolve<kDiagonal1, kDiagonal2>(ws); }
void FaltenAllDir(Workspace& ws) { Convolve<kDiagonal1, kHorizontal, kVertical, kDiagonal2>(ws); }

}  // namespace ravix
