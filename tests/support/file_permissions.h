// Lets permission tests run as root too: the body runs on a thread that has
// given up the capabilities which let root ignore file modes. Capabilities
// belong to a thread, so the rest of the test process keeps them.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace ravix::test {

inline bool DropFileModeOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs body where file modes apply; false when that cannot be arranged.
inline bool WithFileModesEnforced(const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return true;
    }
    bool dropped = false;
    std::thread t([&] {
        dropped = DropFileModeOverrides();
        if (dropped) body();
    });
    t.join();
    return dropped;
}

}  // namespace ravix::test
