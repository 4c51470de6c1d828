#include "platform/appkit/PowerState.hpp"

#include "platform/appkit/SystemProbes.hpp"
#include "platform/base/Files.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit::PowerState {

namespace {
std::optional<bool>& powerOverride() {
    static std::optional<bool> v;
    return v;
}
struct Heard {
    bool watching = false;
    bool told = false;
    std::optional<bool> value;
};
Heard& heard() {
    static Heard h;
    return h;
}
}  // namespace

std::optional<bool> lowPowerMode() {
    if (powerOverride()) return *powerOverride();
    if (heard().watching && heard().told) return heard().value;
    auto text = base::readRegular(LinuxProbeSources{}.platformProfile, 64);
    if (!text) return std::nullopt;
    return text->rfind("low-power", 0) == 0;
}

void startWatching() {
    if (heard().watching) return;
    heard() = Heard{true, false, std::nullopt};
    SystemProbes::shared().watchLowPower([](std::optional<bool> on) {
        auto& h = heard();
        if (!h.watching) return;
        bool changed = !h.told || h.value != on;
        h.told = true;
        h.value = on;
        if (changed) observe::NotificationCenter::defaultCenter().post(didChange);
    });
}

void stopWatching() {
    SystemProbes::shared().stopWatchingLowPower();
    heard() = Heard{};
}

void setForTesting(std::optional<bool> on) {
    powerOverride() = on;
    observe::NotificationCenter::defaultCenter().post(didChange);
}

}  // namespace platform::appkit::PowerState
