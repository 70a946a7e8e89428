#include "core/workbench/line_tool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/picture/extended_rounding.h"
#include "core/workbench/view_mapping.h"

namespace ravix {
namespace {

// A frame the primitives draw on: the display frame, or the view's scaled copy.
struct FrameRef {
    Rgb555* pixels;
    int width, height;
};

FrameRef DisplayFrameOf(PictureView& view) { return {view.DisplayFrame.data(), view.DisplayWidth, view.DisplayHeight}; }

bool InFrame(const FrameRef& f, long long x, long long y) { return x >= 0 && x < f.width && y >= 0 && y < f.height; }

std::size_t FrameOffset(const FrameRef& f, int x, int y) { return static_cast<std::size_t>(y) * f.width + x; }

// Window client coordinates to picture coordinates and picture coordinates
// to the shown frame's, both through the view's fit of the picture; for a
// 320 x 200 picture a shift by the view's corner.
ViewMapping MappingOf(const Workspace& ws) {
    ViewState view = ws.View;
    view.SetPicture(ws.CurrentPicture.width(), ws.CurrentPicture.height());
    return view.Mapping();
}

// On the shown frame, whose pixels may be the screen's own (the mapping at
// the frame's density).
ViewPoint InFrameCoordinates(const Workspace& ws, int px, int py) {
    const int density = ShownViewDensity(ws);
    const ViewMapping m = density == 1 ? MappingOf(ws) : MappingOf(ws).AtDensity(density);
    const ViewPoint p = m.PictureToView(px, py);
    return {p.x - m.View().left, p.y - m.View().top};
}

FrameRef ShownFrame(Workspace& ws) {
    Rgb555* frame = ShownViewFrame(ws);
    return frame ? FrameRef{frame, ShownViewWidth(ws), ShownViewHeight(ws)} : FrameRef{nullptr, 0, 0};
}

// The longer axis of a line, in 64 bits so that far-off points cannot overflow.
long long LineSteps(long long x1, long long y1, long long x2, long long y2) {
    return std::max(std::llabs(x2 - x1), std::llabs(y2 - y1));
}

// A quotient formed with a 64-bit significand and then stored as a double:
// the double rounding is part of the result (it decides the ties).
double StoredQuotient(long long num, long long den) { return ExtendedQuotient(num, den); }

int Combine(int pixel, int colour, int mode) {
    switch (mode) {
        case static_cast<int>(RasterMode::And): return pixel & colour;
        case static_cast<int>(RasterMode::Or): return pixel | colour;
        default: return pixel ^ colour;
    }
}

void PutPixel(FrameRef f, int x, int y, int red, int green, int blue) {
    if (!InFrame(f, x, y)) return;
    f.pixels[FrameOffset(f, x, y)] = PackRgb555(red, green, blue);
}

Rgb GetPixel(FrameRef f, int x, int y) {
    const Rgb555 p = f.pixels[FrameOffset(f, x, y)];
    return Rgb{(p >> 10) & 31, (p >> 5) & 31, p & 31};
}

void DrawLine(FrameRef f, int x1, int y1, int x2, int y2, int red, int green, int blue, int mode) {
    if (mode < static_cast<int>(RasterMode::Set) || mode > static_cast<int>(RasterMode::Xor)) return;
    const long long steps = LineSteps(x1, y1, x2, y2);
    if (steps == 0) return;
    const double dx = StoredQuotient(static_cast<long long>(x2) - x1, steps);
    const double dy = StoredQuotient(static_cast<long long>(y2) - y1, steps);
    double x = x1, y = y1;
    for (long long i = 0; i < steps; ++i) {
        const long long px = RoundHalfEven(x), py = RoundHalfEven(y);
        if (InFrame(f, px, py)) {
            const int ix = static_cast<int>(px), iy = static_cast<int>(py);
            if (mode == static_cast<int>(RasterMode::Set)) {
                PutPixel(f, ix, iy, red, green, blue);
            } else {
                const Rgb c = GetPixel(f, ix, iy);
                PutPixel(f, ix, iy, Combine(c.red, red, mode), Combine(c.green, green, mode),
                         Combine(c.blue, blue, mode));
            }
        }
        // Repeated addition: the position carries every earlier rounding.
        x += dx;
        y += dy;
    }
}

// Arms of `reach` frame pixels each way: 5 window pixels at any density.
void Cross(FrameRef f, int cx, int cy, int reach = 5) {
    DrawLine(f, cx - reach, cy, cx + reach, cy, 31, 31, 31, static_cast<int>(RasterMode::Set));
    DrawLine(f, cx, cy - reach, cx, cy + reach, 31, 31, 31, static_cast<int>(RasterMode::Set));
}

// The red line from the run's start to (x2, y2), both in picture
// coordinates, drawn on the shown frame.
void DrawRedLine(Workspace& ws, int x2, int y2, RasterMode mode) {
    const ViewPoint a = InFrameCoordinates(ws, ws.LineStartX, ws.LineStartY);
    const ViewPoint b = InFrameCoordinates(ws, x2, y2);
    DrawLine(ShownFrame(ws), a.x, a.y, b.x, b.y, 31, 0, 0, static_cast<int>(mode));
}

void MarkRunEnd(Workspace& ws, int px, int py) {
    const ViewPoint p = InFrameCoordinates(ws, px, py);
    Cross(ShownFrame(ws), p.x, p.y, 5 * ShownViewDensity(ws));
}

}  // namespace

void PutColourPixel(PictureView& ws, int x, int y, int red, int green, int blue) {
    PutPixel(DisplayFrameOf(ws), x, y, red, green, blue);
}

Rgb GetColourPixel(const PictureView& ws, int x, int y) {
    return GetPixel(DisplayFrameOf(const_cast<PictureView&>(ws)), x, y);
}

void DrawRasterLine(PictureView& ws, int x1, int y1, int x2, int y2, int red, int green, int blue, int mode) {
    DrawLine(DisplayFrameOf(ws), x1, y1, x2, y2, red, green, blue, mode);
}

void MarkerCross(PictureView& ws, int cx, int cy) { Cross(DisplayFrameOf(ws), cx, cy); }

namespace {

struct Run {
    long long steps;
    double dx, dy;
};

// The run's steps and the increments of its position (none for length 0).
Run RunOf(int x1, int y1, int x2, int y2) {
    const long long steps = LineSteps(x1, y1, x2, y2);
    if (steps == 0) return {0, 0, 0};
    return {steps, StoredQuotient(static_cast<long long>(x2) - x1, steps),
            StoredQuotient(static_cast<long long>(y2) - y1, steps)};
}

// One step of a run: the position moves first (the run samples the end
// point, not the start), then is kept when it lies in the picture, its
// level left 0 for the caller.
void StepAndSample(long long width, long long height, long long k, double dx, double dy, double& x, double& y,
                   std::vector<RunSample>& samples) {
    x += dx;
    y += dy;
    if (x < 0 || y < 0) return;
    const long long px = RoundHalfEven(x), py = RoundHalfEven(y);
    if (px > width - 1 || py > height - 1) return;
    samples.push_back({k, static_cast<int>(px), static_cast<int>(py), 0});
}

std::vector<RunSample> WithLevels(const Picture& picture, std::vector<RunSample> samples) {
    for (RunSample& s : samples) s.level = picture.at(s.x, s.y);
    return samples;
}

std::uint64_t LastSignificandBit(double v) { return std::bit_cast<std::uint64_t>(v) & 1; }

// Normal numbers of one sign between the same two powers of two: among
// them the spacing of doubles is the same everywhere.
bool SameBinade(double a, double b) {
    return std::isnormal(a) && std::isnormal(b) && std::signbit(a) == std::signbit(b) && std::ilogb(a) == std::ilogb(b);
}

}  // namespace

// Inside one binade, with spacing u, v + d rounds to v + (d rounded to a
// multiple of u), except when d lies exactly halfway between two multiples:
// then the tie goes to the even significand, so the increment depends on
// the last bit of v's significand alone. Two steps that bring that bit back
// therefore repeat unchanged for as long as the sums stay in the binade,
// and any number of such pairs is one exact multiplication. A pair whose
// bit differs is never followed by another such pair, so at most one
// single step is taken before a jump.
double RepeatedSum(double v, double d, long long count) {
    while (count > 0) {
        const double v1 = v + d;
        if (v1 == v) return v;  // d vanishes against v: so it does at every later step
        const double v2 = v1 + d;
        if (count >= 2 && SameBinade(v, v2) && LastSignificandBit(v) == LastSignificandBit(v2)) {
            const double spacing = std::ldexp(1.0, std::ilogb(v) - 52);
            const auto m = static_cast<long long>(std::fabs(v) / spacing);  // the significand, 2^52 .. 2^53 - 1
            const double pair = v2 - v;  // exact: both lie in the binade
            const auto s = static_cast<long long>(std::fabs(pair) / spacing);
            const bool outward = std::signbit(pair) == std::signbit(v);
            const long long room = outward ? (1LL << 53) - 1 - m : m - (1LL << 52);
            const long long pairs = std::min(room / s, count / 2);
            if (pairs > 0) {
                // pairs * s < 2^53: the product and the sum are exact.
                v += static_cast<double>(pairs) * pair;
                count -= 2 * pairs;
                continue;
            }
        }
        v = v1;
        --count;
    }
    return v;
}

std::vector<RunSample> BrightnessRunSamplesStepByStep(const Picture& picture, int x1, int y1, int x2, int y2) {
    std::vector<RunSample> samples;
    const auto [steps, dx, dy] = RunOf(x1, y1, x2, y2);
    double x = x1, y = y1;
    for (long long k = 0; k < steps; ++k) StepAndSample(picture.width(), picture.height(), k, dx, dy, x, y, samples);
    return WithLevels(picture, std::move(samples));
}

std::vector<RunSample> BrightnessRunPoints(int width, int height, int x1, int y1, int x2, int y2) {
    std::vector<RunSample> samples;
    const auto [steps, dx, dy] = RunOf(x1, y1, x2, y2);
    if (steps == 0) return samples;
    // Along the longer axis each step is exactly 1, so sample k lies at
    // start + (k + 1) * direction there, an integer: only the k that put
    // it inside the picture can give a sample.
    const bool alongX = std::llabs(static_cast<long long>(x2) - x1) == steps;
    const long long start = alongX ? x1 : y1;
    const long long extent = alongX ? width : height;
    const bool forward = (alongX ? x2 - static_cast<long long>(x1) : y2 - static_cast<long long>(y1)) > 0;
    const long long first = std::max<long long>(0, forward ? -start - 1 : start - extent);
    const long long last = std::min<long long>(steps - 1, forward ? extent - 2 - start : start - 1);
    if (first > last) return samples;
    double x = RepeatedSum(x1, dx, first), y = RepeatedSum(y1, dy, first);
    for (long long k = first; k <= last; ++k) StepAndSample(width, height, k, dx, dy, x, y, samples);
    return samples;
}

std::vector<RunSample> BrightnessRunSamples(const Picture& picture, int x1, int y1, int x2, int y2) {
    return WithLevels(picture, BrightnessRunPoints(picture.width(), picture.height(), x1, y1, x2, y2));
}

void PlotBrightnessRun(PictureView& ws, const Picture& picture, int x1, int y1, int x2, int y2) {
    const long long steps = LineSteps(x1, y1, x2, y2);
    if (steps == 0) return;
    ClearGraphFrame(ws);
    const double spacing = StoredQuotient(254, steps);
    const long long w = RoundHalfEven(spacing);
    GraphContent& shows = ws.GraphShows;
    shows.kind = GraphContent::Kind::Run;
    shows.steps = steps;
    shows.bar = ws.BarColour;
    for (const RunSample& s : BrightnessRunSamples(picture, x1, y1, x2, y2)) {
        shows.samples.push_back({s.step, s.level, s.x, s.y});
        const long long h = RoundHalfEven(s.level * 0.77734375);  // v * 199 / 256, exact in a double
        // The product of k and the stored spacing keeps 64 bits before rounding.
        const long long col = ExtendedRoundedProduct(spacing, s.step);
        // col + w stays within 254; the bound only guards the frame.
        const long long lastCol = std::min<long long>(col + w, kGraphWidth - 1);
        for (long long row = kGraphHeight - 1 - h; row < kGraphHeight; ++row)
            std::fill(ws.GraphFrame + row * kGraphWidth + col, ws.GraphFrame + row * kGraphWidth + lastCol + 1,
                      ws.BarColour);
    }
}

void PlotBrightnessRun(Workspace& ws) {
    PlotBrightnessRun(ws, ws.CurrentPicture, ws.LineStartX, ws.LineStartY, ws.LineEndX, ws.LineEndY);
    if (LineSteps(ws.LineStartX, ws.LineStartY, ws.LineEndX, ws.LineEndY) != 0) BlitGraphView(ws);
}

bool LineToolMouseDown(Workspace& ws, MouseButton button, int x, int y) {
    if (!PointInRect(x, y, ws.PictureViewRect)) return false;
    if (button == MouseButton::Left) {
        // RenderPicture takes the lock itself; the label waits for the release.
        RenderPicture(ws, true);
        std::lock_guard<std::mutex> lock(ws.FrameLock);
        ws.LineDragActive = true;
        const ViewPoint start = MappingOf(ws).ViewToPicture(x, y);
        ws.LineStartX = start.x;
        ws.LineStartY = start.y;
        MarkRunEnd(ws, ws.LineStartX, ws.LineStartY);
        return false;
    }
    if (button == MouseButton::Right && !ws.LineDragActive) {
        RenderPicture(ws, true);
        ws.BrightnessRunShown = false;
        return true;
    }
    return false;
}

void LineToolMouseMove(Workspace& ws, int x, int y) {
    if (!ws.LineDragActive) return;
    const ViewPoint end = MappingOf(ws).ViewToPicture(x, y);
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    // Exclusive or twice: the band is presented and the frame restored without a copy.
    DrawRedLine(ws, end.x, end.y, RasterMode::Xor);
    BlitPictureView(ws);
    DrawRedLine(ws, end.x, end.y, RasterMode::Xor);
}

bool LineToolMouseUp(Workspace& ws, MouseButton button, int x, int y) {
    if (button != MouseButton::Left || !ws.LineDragActive) return false;
    const ViewPoint end = MappingOf(ws).ViewToPicture(x, y);
    const int ex = end.x, ey = end.y;
    const bool click = ex == ws.LineStartX && ey == ws.LineStartY;
    {
        std::lock_guard<std::mutex> lock(ws.FrameLock);
        ws.LineDragActive = false;
        DrawRedLine(ws, ex, ey, RasterMode::Set);
        ws.LineEndX = ex;
        ws.LineEndY = ey;
        if (!click) MarkRunEnd(ws, ex, ey);
    }
    // A click without movement brings back the plain picture and histogram.
    if (click) RenderPicture(ws, true);
    ws.BrightnessRunShown = !click;
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    PlotBrightnessRun(ws);
    return true;
}

void RefreshView(Workspace& ws) {
    RenderPicture(ws, false);
    if (!ws.BrightnessRunShown || ws.LineDragActive) return;
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    // In the order the drag drew them.
    MarkRunEnd(ws, ws.LineStartX, ws.LineStartY);
    DrawRedLine(ws, ws.LineEndX, ws.LineEndY, RasterMode::Set);
    MarkRunEnd(ws, ws.LineEndX, ws.LineEndY);
    BlitPictureView(ws);
}

}  // namespace ravix
