// Milliseconds per pass of the simple filters over a 4096 x 4096 picture,
// built both natively and for WebAssembly (tools/bench_web.sh compares them).
//   pass_bench [THREADS]      (0: all cores; default 1)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/steps.h"
#include "core/filters/filter_rows.h"

int main(int argc, char** argv) {
    using namespace ravix;
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    SetThreadCount(threads);
    constexpr int kSide = 4096;
    Picture picture(kSide, kSide);
    std::uint32_t seed = 12345;
    for (std::uint8_t& v : picture) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    const unsigned filters[] = {0, 1, 5, 12, 21, 26, 27, 28, 29, 34};
    PassBuffers buffers;
    std::printf("threads %d\n", ThreadCount());
    for (unsigned f : filters) {
        const Step step{f, 1};
        RunSteps(picture, {&step, 1}, buffers);  // warm: buffers and pages
        std::vector<double> ms;
        for (int k = 0; k < 7; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            RunSteps(picture, {&step, 1}, buffers);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-16s %8.2f\n", RowTable()[f].listName, ms[ms.size() / 2]);
    }
}
