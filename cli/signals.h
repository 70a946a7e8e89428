// What ravix-cli does on a signal: a temporary file never outlives the
// program. Every signal that ends the program and can be caught first
// removes the temporary files being written, then ends the program as it
// would have ended anyway.
#pragma once

#include <atomic>

namespace ravix::cli {

// At start-up, before any thread runs. A signal ignored from the start
// stays ignored; SIGXFSZ is ignored always, so a file over the size limit is
// a failed write (EFBIG) rather than the end of the program.
void RemoveTemporaryFilesOnSignals();

// While one lives, the first SIGINT or SIGTERM only asks to stop
// (StopRequested, StopSignal); a second one of either removes the
// temporary files in flight and asks to stop at once (StopNow); a third
// ends the program.
class GracefulStop {
public:
    GracefulStop();
    ~GracefulStop();
    GracefulStop(const GracefulStop&) = delete;
    GracefulStop& operator=(const GracefulStop&) = delete;

    static bool StopRequested();
    static const std::atomic<bool>& StopFlag();  // StopRequested, for the passes
    static bool StopNow();
    static int StopSignal();  // the first signal, 0 before it
};

}  // namespace ravix::cli
