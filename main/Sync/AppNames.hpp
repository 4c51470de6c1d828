#pragma once
// Display name and icon of another application by bundle identifier. Main thread only.
#include <optional>
#include <string>

namespace mv::AppNames {

// "App"/"应用" for an absent or empty identifier; else the installed application's bundle name without
// ".app", or the identifier's last dotted piece. Cached for the process (fallbacks too).
std::string name(const std::optional<std::string>& bundleId);
// The file whose icon stands for the application (its bundle, as the workspace knows it), or none.
std::optional<std::string> icon(const std::string& bundleId);

// Tests only.
void resetCacheForTesting();

}  // namespace mv::AppNames
