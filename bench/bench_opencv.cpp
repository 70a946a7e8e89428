// The OpenCV operation that does the same work as each of our passes, on
// the same picture (320 x 200, or "@4096" tiled to 4096 x 4096) with the
// same thread count (" t1", " tN": cv::setNumThreads). Registered as
// "OpenCV/<name>...", so the summary pairs it with "Ravix/<name>...". Output
// matrices are allocated before the loop, as our passes allocate nothing.
// The LUT render and the histogram are 320 x 200 on one thread, as ours.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>
#include <thread>

#include "bench_util.h"

namespace {

using namespace ravix;

cv::Mat SamplePicture() {
    auto& ws = bench::SampleWorkspace();
    return cv::Mat(kHeight, kWidth, CV_8U, ws.LoadedPicture.data()).clone();
}

// The sample, or tiled to side x side like our "@4096" and "@16384" passes.
cv::Mat BenchPicture(int side) {
    const cv::Mat sample = SamplePicture();
    if (side == 0) return sample;
    cv::Mat tiled;
    cv::repeat(sample, side / kHeight + 1, side / kWidth + 1, tiled);
    return tiled(cv::Rect(0, 0, side, side)).clone();
}

// The size (0: the sample's) and thread count of the benchmark running now
// (they run one at a time).
struct Config {
    int side;
    int threads;
};
Config gConfig{0, 1};

template <class Op>
void Run(benchmark::State& state, Op op) {
    cv::setNumThreads(gConfig.threads);
    const cv::Mat src = BenchPicture(gConfig.side);
    cv::Mat dst;
    op(src, dst);  // allocates dst once
    for (auto _ : state) {
        op(src, dst);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(src.total()));
    cv::setNumThreads(1);
}

void Add(const std::string& name, void (*fn)(benchmark::State&), Config config) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [fn, config](benchmark::State& state) {
        gConfig = config;
        fn(state);
    });
    if (config.side) b->Unit(benchmark::kMillisecond);
}

// At 320 x 200 and 4096 x 4096 (and 16384 x 16384 for the passes of the
// table compare.sh prints), on one thread and all.
void Register(const char* name, void (*fn)(benchmark::State&), bool largest = false) {
    const std::string base = std::string(bench::kOpenCv) + name;
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int threads : {1, all}) {
        const std::string t = " t" + std::to_string(threads);
        Add(base + t, fn, {0, threads});
        Add(base + "@4096" + t, fn, {4096, threads});
        if (largest) Add(base + "@16384" + t, fn, {16384, threads});
    }
}

void FourNeighbourBlur(benchmark::State& state) {
    const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, .25f, 0, .25f, 0, .25f, 0, .25f, 0);
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::filter2D(s, d, CV_8U, k); });
}

void SobelMagnitude(benchmark::State& state) {
    cv::Mat dx, dy, fx, fy, mag;
    Run(state, [&](const cv::Mat& s, cv::Mat& d) {
        cv::spatialGradient(s, dx, dy);
        dx.convertTo(fx, CV_32F);
        dy.convertTo(fy, CV_32F);
        cv::magnitude(fx, fy, mag);
        mag.convertTo(d, CV_8U);
    });
}

void Erode(benchmark::State& state) {
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::erode(s, d, cross); });
}

void Dilate(benchmark::State& state) {
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::dilate(s, d, cross); });
}

// The 5 × 5 Gaussian weights (sum 58) scaled by 0.017.
void Gauss5x5(benchmark::State& state) {
    const cv::Mat k = (cv::Mat_<float>(5, 5) << 0, 1, 2, 1, 0, 1, 3, 5, 3, 1, 2, 5, 10, 5, 2, 1, 3, 5, 3, 1, 0, 1,
                       2, 1, 0) * 0.017;
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::filter2D(s, d, CV_8U, k); });
}

// An 11 × 11 kernel on a float copy made once: the 8-bit → float path of
// filter2D switches to a DFT and is ten times slower.
void Float11x11(benchmark::State& state) {
    cv::Mat k(11, 11, CV_32F);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) k.at<float>(i, j) = static_cast<float>((i - 5) * (i - 5) + (j - 5) * (j - 5) - 12);
    cv::setNumThreads(gConfig.threads);
    cv::Mat f;
    BenchPicture(gConfig.side).convertTo(f, CV_32F);
    cv::Mat out;
    cv::filter2D(f, out, CV_32F, k);
    for (auto _ : state) {
        cv::filter2D(f, out, CV_32F, k);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(f.total()));
    cv::setNumThreads(1);
}

// Lighten and Darken as OpenCV's closest operation: a lookup table.
void Lut8(benchmark::State& state) {
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) lut.at<std::uint8_t>(v) = static_cast<std::uint8_t>(v == 0 || v == 255 ? v : v + 1);
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::LUT(s, lut, d); });
}

void Lut16(benchmark::State& state) {
    const auto& ws = bench::SampleWorkspace();
    const cv::Mat lut(1, 256, CV_16U, const_cast<Rgb555*>(ws.GreyLut));
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::LUT(s, lut, d); });
}

void CalcHist(benchmark::State& state) {
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    Run(state, [&](const cv::Mat& s, cv::Mat& d) { cv::calcHist(&s, 1, channels, cv::Mat(), d, 1, bins, ranges); });
}

const bool kRegistered = [] {
    cv::setNumThreads(1);
    Register("Blur", FourNeighbourBlur);
    Register("SobelMagnitude", SobelMagnitude);
    Register("Prewitt", SobelMagnitude);
    Register("Erosion", Erode, true);
    Register("Dilation", Dilate, true);
    Register("Lighten", Lut8, true);
    Register("Darken", Lut8, true);
    Register("Gaußfilter", Gauss5x5);
    Register("Marr-Hildreth", Float11x11);
    Register("Hurst Operator", Float11x11);
    Add(std::string(bench::kOpenCv) + "LUT render", Lut16, {0, 1});
    Add(std::string(bench::kOpenCv) + "Histogram", CalcHist, {0, 1});
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (int threads : {1, all}) {
        const std::string t = " t" + std::to_string(threads);
        Add(std::string(bench::kOpenCv) + "Histogram counts" + t, CalcHist, {0, threads});
        for (int side : {4096, 16384}) {
            const std::string at = "@" + std::to_string(side) + t;
            Add(std::string(bench::kOpenCv) + "LUT render" + at, Lut16, {side, threads});
            Add(std::string(bench::kOpenCv) + "Histogram counts" + at, CalcHist, {side, threads});
        }
    }
    return true;
}();

}  // namespace
