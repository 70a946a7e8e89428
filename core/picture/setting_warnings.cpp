#include "core/picture/setting_warnings.h"

#include <mutex>
#include <utility>

namespace ravix {
namespace {

std::mutex gLock;

std::vector<std::string>& Kept() {
    static std::vector<std::string> kept;
    return kept;
}

}  // namespace

void KeepSettingWarning(std::string text) {
    std::lock_guard<std::mutex> guard(gLock);
    Kept().push_back(std::move(text));
}

std::vector<std::string> TakeSettingWarnings() {
    std::lock_guard<std::mutex> guard(gLock);
    return std::exchange(Kept(), {});
}

}  // namespace ravix
