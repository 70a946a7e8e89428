// Steps over pictures too large to hold: rows come from a source in order,
// run through a chain of passes that each keep only the rows their reach
// needs, and leave for a sink as they complete. Every pass computes its
// bands exactly as a banded pass in memory does (passes.h), so the bytes
// are those of RunSteps over the whole picture.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "core/engine/steps.h"
#include "core/picture/picture.h"
#include "core/picture/row_stream.h"

namespace ravix {

// Rows a pass computes at a time: 0 chooses them from the width; tests use
// a few rows to force many bands on small pictures.
struct StreamSettings {
    int bandRows = 0;
    // Where the input of a whole-picture pass is kept when the passes before
    // it do more than change levels, so the next sweep reads it instead of
    // computing it again; null: computed again from the source.
    RowStore* store = nullptr;
};

// Every pass of every step over the rows of `source` into `sink`, which
// receives each row once, in order. Returns the sweeps over the source: one,
// plus one for each whole-picture pass whose statistics could not be carried
// over from the pass before it and whose input was not kept in the store.
int StreamSteps(RowSource& source, std::span<const Step> steps, RowSink& sink, StreamSettings settings = {});

// The rows of `from` read ahead on a thread of their own, a band or two
// before they are asked for, so that decoding a file overlaps the passes.
// What `from` throws is thrown by the Read that reaches the rows it failed
// on. Where no thread can be started the rows are read in place.
class ReadAheadSource : public RowSource {
public:
    explicit ReadAheadSource(RowSource& from);
    ~ReadAheadSource() override;
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;
    int width() const override { return from_.width(); }
    int height() const override { return from_.height(); }
    void Restart() override;
    void Read(std::uint8_t* rows, int count) override;

private:
    struct Buffer {
        std::vector<std::uint8_t> rows;
        int count = 0;  // rows held; 0: free
        std::exception_ptr failure;
    };
    void Start();
    void Stop();
    void Produce();

    RowSource& from_;
    int bandRows_;
    Buffer buffers_[2];
    std::mutex lock_;
    std::condition_variable changed_;
    std::thread thread_;
    bool started_ = false, stopping_ = false, inPlace_ = false;
    int reading_ = 0;  // the buffer Read takes rows from
    int taken_ = 0;    // rows of it already taken
};

}  // namespace ravix
