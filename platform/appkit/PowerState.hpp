#pragma once
// The system's Low Power Mode and the notification of its changes (on the default centre). On Linux it reads
// the platform's power profile (/sys/firmware/acpi/platform_profile "low-power"); no change of it is heard there
// unless a test sets the mode, which posts the notification.
#include <optional>

namespace platform::appkit::PowerState {

inline constexpr const char* didChange = "NSProcessInfoPowerStateDidChangeNotification";
bool lowPowerModeEnabled();
// None: back to the system's answer. Posts the notification either way.
void setForTesting(std::optional<bool> on);

}  // namespace platform::appkit::PowerState
