#include "platform/appkit/PowerState.hpp"

#include "platform/base/Files.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit::PowerState {

namespace {
std::optional<bool>& powerOverride() {
    static std::optional<bool> v;
    return v;
}
}  // namespace

bool lowPowerModeEnabled() {
    if (powerOverride()) return *powerOverride();
    auto text = base::readRegular("/sys/firmware/acpi/platform_profile", 64);
    return text && text->rfind("low-power", 0) == 0;
}

void setForTesting(std::optional<bool> on) {
    powerOverride() = on;
    observe::NotificationCenter::defaultCenter().post(didChange);
}

}  // namespace platform::appkit::PowerState
