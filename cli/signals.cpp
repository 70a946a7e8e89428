#include "cli/signals.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

#include "ravix/write.h"

namespace ravix::cli {
namespace {

std::atomic<bool> gGraceful{false};
std::atomic<int> gStopCount{0};
std::atomic<int> gStopSignal{0};
std::atomic<bool> gStopFlag{false};

// Asynchronous signals whose default action ends the program.
// SIGXFSZ is not among them: it is ignored, so that a write past the file
// size limit fails (EFBIG) and is reported for its picture alone.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGABRT};

// Faults of the program itself; the sanitizers report these with their own
// handlers, which must stay.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kFaultSignals[] = {SIGTRAP};
#else
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
#endif

extern "C" void OnEndingSignal(int sig) {
    if ((sig == SIGINT || sig == SIGTERM) && gGraceful.load()) {
        const int count = gStopCount.fetch_add(1) + 1;
        if (count == 1) {
            gStopSignal.store(sig);
            gStopFlag.store(true);
            return;
        }
        api::AbandonTemporaryFiles();
        if (count == 2) return;
    }
    api::AbandonTemporaryFiles();
    // The signal is blocked while this runs: it ends the program with its
    // default action as soon as the handler returns.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void Catch(int sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigfillset(&sa.sa_mask);  // one handler at a time
    sa.sa_flags = SA_RESTART;  // the writers' system calls carry on
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    ::signal(SIGXFSZ, SIG_IGN);
    for (int sig : kEndingSignals) Catch(sig);
    for (int sig : kFaultSignals) Catch(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Catch(sig);
}

GracefulStop::GracefulStop() {
    gStopCount.store(0);
    gStopSignal.store(0);
    gStopFlag.store(false);
    gGraceful.store(true);
}

GracefulStop::~GracefulStop() { gGraceful.store(false); }

bool GracefulStop::StopRequested() { return gStopCount.load() >= 1; }
const std::atomic<bool>& GracefulStop::StopFlag() { return gStopFlag; }
bool GracefulStop::StopNow() { return gStopCount.load() >= 2; }
int GracefulStop::StopSignal() { return gStopSignal.load(); }

}  // namespace ravix::cli
