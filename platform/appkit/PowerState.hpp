#pragma once
// The system's Low Power Mode and the notification of its changes (on the default centre). On Linux it is
// power-profiles-daemon's "power-saver" profile, heard for the life of the process once watched (or the
// platform profile file "low-power" where no daemon answers); unknown where neither is there.
#include <optional>

namespace platform::appkit::PowerState {

inline constexpr const char* didChange = "NSProcessInfoPowerStateDidChangeNotification";
// None: no source can tell.
std::optional<bool> lowPowerMode();
inline bool lowPowerModeEnabled() { return lowPowerMode().value_or(false); }
// Starts hearing the system's changes through the shared probes (once; again after stopWatching), posting
// didChange at each.
void startWatching();
void stopWatching();
// None: back to the system's answer. Posts the notification either way.
void setForTesting(std::optional<bool> on);

}  // namespace platform::appkit::PowerState
