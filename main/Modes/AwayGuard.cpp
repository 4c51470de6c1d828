#include "main/Modes/AwayGuard.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

AwayGuard* AwayGuard::running = nullptr;

AwayGuard::AwayGuard() = default;

AwayGuard::~AwayGuard() {
    if (running == this) running = nullptr;
}

void AwayGuard::start() { running = this; }

std::optional<std::string> AwayGuard::coverNow(bool, double) {
    // The cover comes with the driver helper's lock guard; until then it cannot go up.
    return UILanguage::pick("这台 Mac 上还没有屏幕遮罩。", "The screen cover isn't available on this Mac yet.");
}

}  // namespace mv
