#include "core/workbench/preview.h"

#include <algorithm>

#include "core/engine/catalogue.h"

namespace ravix {
namespace {

class Stopper : public StepObserver {
public:
    explicit Stopper(const std::function<bool()>& keepGoing) : keepGoing_(keepGoing) {}
    bool BeforePass(std::size_t, int, long long) override { return !keepGoing_ || keepGoing_(); }

private:
    const std::function<bool()>& keepGoing_;
};

}  // namespace

std::optional<Picture> ComputePreview(Picture picture, const std::optional<Region>& region,
                                      std::span<const Step> steps, PassBuffers& buffers,
                                      const std::function<bool()>& keepGoing) {
    Stopper stopper(keepGoing);
    const long long done = region ? RunStepsInRegion(picture, *region, steps, buffers, &stopper)
                                  : RunSteps(picture, steps, buffers, &stopper);
    if (done < PassCount(steps)) return std::nullopt;
    return picture;
}

Region VisiblePart(const ViewMapping& m, int w, int h) {
    const ViewRect& v = m.View();
    const long long num = m.ScaleNumerator(), den = m.ScaleDenominator();
    // View pixel i covers picture columns from floor(i * den / num) to before ceil((i + 1) * den / num).
    auto first = [&](long long i) { return i <= 0 ? 0 : i * den / num; };
    auto end = [&](long long i) { return i <= 0 ? 0 : (i * den + num - 1) / num; };
    const long long x0 = std::clamp<long long>(first(v.left - m.ShownLeft()), 0, w - 1);
    const long long y0 = std::clamp<long long>(first(v.top - m.ShownTop()), 0, h - 1);
    const long long x1 = std::clamp<long long>(end(static_cast<long long>(v.left) + v.width - m.ShownLeft()), x0 + 1, w);
    const long long y1 = std::clamp<long long>(end(static_cast<long long>(v.top) + v.height - m.ShownTop()), y0 + 1, h);
    return Region{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

std::optional<Region> PreviewArea(const Region& visible, std::span<const Step> steps, int w, int h) {
    const Region whole{0, 0, w, h};
    Region area = visible;
    // Backwards: the last pass needs the visible part grown once, the pass
    // before it that grown again, and so on.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        if (s->filter >= kFilterCount) continue;
        const FilterRow& row = CatalogueRow(s->filter);
        if (row.wholePicture) return std::nullopt;
        for (int n = 0; n < s->times && area != whole; ++n) area = PassArea(row, area, w, h);
    }
    if (area == whole) return std::nullopt;
    return area;
}

bool RegionHolds(const Region& o, const Region& i) {
    return o.x <= i.x && o.y <= i.y && static_cast<long long>(i.x) + i.width <= static_cast<long long>(o.x) + o.width &&
           static_cast<long long>(i.y) + i.height <= static_cast<long long>(o.y) + o.height;
}

PreviewWorker::PreviewWorker(Done done) : done_(std::move(done)), thread_([this] { Loop(); }) {}

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        ++newest_;
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t PreviewWorker::Start(const Picture& source, std::optional<Region> region, std::vector<Step> steps) {
    std::uint64_t job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job = ++newest_;
        job_ = job;
        source_ = &source;
        region_ = region;
        steps_ = std::move(steps);
    }
    wake_.notify_all();
    return job;
}

void PreviewWorker::Drop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++newest_;
    source_ = nullptr;
    // A copy under way is short; the passes after it read only the copy.
    idle_.wait(lock, [this] { return !reading_; });
}

void PreviewWorker::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !running_ && source_ == nullptr; });
}

void PreviewWorker::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (source_ && job_ == newest_); });
        if (stop_) return;
        const std::uint64_t job = job_;
        std::vector<Step> steps = std::move(steps_);
        const std::optional<Region> region = region_;
        const Picture* source = source_;
        source_ = nullptr;
        running_ = reading_ = true;
        // Copied without the lock: Start answers at once meanwhile; Drop waits.
        lock.unlock();
        Picture copy = *source;
        lock.lock();
        reading_ = false;
        idle_.notify_all();
        lock.unlock();
        const std::function<bool()> keepGoing = [this, job] { return newest_ == job; };
        std::optional<Picture> result = ComputePreview(std::move(copy), region, steps, buffers_, keepGoing);
        if (result && newest_ == job) done_(job, std::make_shared<const Picture>(std::move(*result)));
        lock.lock();
        running_ = false;
        idle_.notify_all();
    }
}

}  // namespace ravix
