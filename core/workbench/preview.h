// The live preview: the chosen filter's result before it is applied,
// computed on a thread of its own and dropped as soon as the choice
// changes. Its bytes are the run's: the same passes over the same pixels
// (RunStepsInRegion in the selection, RunSteps on the whole picture).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/engine/passes.h"
#include "core/engine/region.h"
#include "core/engine/steps.h"
#include "core/picture/picture.h"
#include "core/workbench/view_mapping.h"

namespace ravix {

// The preview of `steps` on `picture` (a copy of the source): in `region`
// alone when given, else on the whole picture; empty when `keepGoing`
// turns false between passes.
std::optional<Picture> ComputePreview(Picture picture, const std::optional<Region>& region,
                                      std::span<const Step> steps, PassBuffers& buffers,
                                      const std::function<bool()>& keepGoing = {});

// The picture pixels the view shows any part of (at least one).
Region VisiblePart(const ViewMapping& mapping, int width, int height);

// What a preview of `steps` computes so that the pixels of `visible` come
// out as the run over the whole picture gives them: `visible` grown by
// each pass's reach in turn. None (the whole picture) when a step takes
// whole-picture statistics or the growth reaches the whole picture.
std::optional<Region> PreviewArea(const Region& visible, std::span<const Step> steps, int width, int height);

// `outer` holds every pixel of `inner`.
bool RegionHolds(const Region& outer, const Region& inner);

// One preview at a time on a thread of its own. Start drops the one under
// way (at its next pass) and begins the new one; Done is called on the
// worker thread with the job's number and its picture, for the newest job
// only. The source is copied on the worker thread under SourceLock, which a
// caller about to change the source takes (Drop does).
class PreviewWorker {
public:
    using Done = std::function<void(std::uint64_t job, std::shared_ptr<const Picture> picture)>;
    explicit PreviewWorker(Done done);
    ~PreviewWorker();

    // The job's number; `source` must outlive it or be changed only under
    // SourceLock (after Drop).
    std::uint64_t Start(const Picture& source, std::optional<Region> region, std::vector<Step> steps);
    // Drops the preview under way; once it returns the worker no longer reads the source.
    void Drop();
    // The newest job's number; 0 before the first.
    std::uint64_t Newest() const { return newest_; }
    // Waits until no job is pending or running (tests and shutdown).
    void WaitIdle();

private:
    void Loop();

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    bool stop_ = false, running_ = false, reading_ = false;
    std::atomic<std::uint64_t> newest_{0};
    // The pending job.
    std::uint64_t job_ = 0;
    const Picture* source_ = nullptr;
    std::optional<Region> region_;
    std::vector<Step> steps_;
    PassBuffers buffers_;
    std::thread thread_;
};

}  // namespace ravix
