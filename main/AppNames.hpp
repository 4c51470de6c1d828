#pragma once
// Display name and icon of another application by bundle identifier. Main thread only.
#include <optional>
#include <string>

namespace mv::AppNames {

// "App"/"应用" for an absent or empty identifier; else the installed application's bundle name without
// ".app", or the identifier's last dotted piece. Cached for the process (fallbacks too).
std::string name(const std::optional<std::string>& bundleId);
// The file whose icon stands for the application (its bundle), or none when no such application is known.
std::optional<std::string> icon(const std::string& bundleId);

// The applications this system knows, by bundle identifier. A stand-in until the desktop layer offers its
// own registry of installed applications.
namespace Installed {
void add(const std::string& bundleId, const std::string& bundlePath);
void remove(const std::string& bundleId);
std::optional<std::string> location(const std::string& bundleId);
}  // namespace Installed

// Tests only.
void resetCacheForTesting();

}  // namespace mv::AppNames
