#pragma once
// Moving a release build into Applications and opening it from there.
#include <optional>
#include <string>

namespace mv::Installer {

// The bundle information key MVDistribution is "release".
bool isRelease();
// The bundle lies in the Applications folder or the user's own.
bool isInstalled();
// Asks the person to move (or replace) the application in Applications; the installed bundle's location,
// or none when the person declined or the installation failed (after its alert).
std::optional<std::string> confirmAndInstall();
// Opens the bundle at the location as a new instance with this process's arguments and MIRRAVEL_ variables;
// shows an alert when that failed; then terminates this process.
void relaunch(const std::string& bundlePath);

}  // namespace mv::Installer
