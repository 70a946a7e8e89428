// The OpenCV operation that does the same work as each of our passes, on
// the same picture, single-threaded. Registered as "OpenCV/<name>", so the
// summary pairs it with "Ravix/<name>". Output matrices are allocated
// before the loop, as our passes allocate nothing.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_util.h"

namespace {

using namespace ravix;

cv::Mat SamplePicture() {
    auto& ws = bench::SampleWorkspace();
    return cv::Mat(kHeight, kWidth, CV_8U, ws.LoadedPicture.data()).clone();
}

template <class Op>
void Run(benchmark::State& state, Op op) {
    cv::setNumThreads(1);
    const cv::Mat src = SamplePicture();
    cv::Mat dst;
    op(src, dst);  // allocates dst once
    for (auto _ : state) {
        op(src, dst);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}

void Register(const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark((std::string(bench::kOpenCv) + name).c_str(), fn);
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
    cv::Mat f;
    SamplePicture().convertTo(f, CV_32F);
    cv::Mat out;
    cv::filter2D(f, out, CV_32F, k);
    for (auto _ : state) {
        cv::filter2D(f, out, CV_32F, k);
        benchmark::DoNotOptimize(out.data);
    }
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
    Register("Erosion", Erode);
    Register("Dilation", Dilate);
    Register("Gaußfilter", Gauss5x5);
    Register("Marr-Hildreth", Float11x11);
    Register("LUT render", Lut16);
    Register("Histogram", CalcHist);
    return true;
}();

}  // namespace
