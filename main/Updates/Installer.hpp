#pragma once
// Moving a release build into Applications and opening it from there, and the version line of Settings.
// Stateless: every call reads the bundle, the defaults and the file system afresh.
#include <functional>
#include <map>
#include <vector>
#include <optional>
#include <string>

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Error.hpp"
#include "platform/services/SoftwareUpdate.hpp"

namespace platform::base {
class Bundle;
}

namespace mv::Installer {

inline constexpr const char* kBundleName = "Mirravel Vond.app";
inline constexpr const char* kStagingName = ".Mirravel Vond.installing.app";

// The bundle information key MVDistribution is "release".
bool isRelease();
// Where the application belongs: "installDirectory", an installed copy's folder, Applications when writable,
// else the person's own Applications.
std::string destinationDir();
// The folder holding the running bundle is the destination or the person's own Applications.
bool isInstalled();
// "<short version> (<build>)", a question mark for each value that is missing.
std::string version(const platform::base::Bundle* bundle);
std::string versionLine();
platform::appkit::Alert confirmAlert(const std::string& dest);
// Asks the person to move (or replace) the application; the installed bundle's location, or none when the
// person declined or the installation failed (after its alert).
std::optional<std::string> confirmAndInstall();
// Copies the running bundle beside the destination, clears the download mark, quits a copy running from the
// destination and swaps the new copy in.
std::optional<platform::base::Error> install(const std::string& dest);
std::optional<platform::base::Error> quitRunning(const std::string& bundlePath);
// Opens the bundle as a new instance with this process's arguments and MIRRAVEL_ variables, then terminates
// this process. When it cannot be opened, the alert says so and this process stays: `stayed` runs instead.
void relaunch(const std::string& bundlePath, std::function<void()> stayed = nullptr);
// The workspace's opener of a bundle on this platform: the bundle's program as a new instance once this process
// has ended (within a minute; a process still running then gets no copy beside it). The error text, or none.
std::optional<std::string> openNewInstance(const std::string& bundlePath, const platform::appkit::OpenConfiguration& config);
// What openNewInstance starts, for tests that wait on another process than this one.
platform::services::update::Launch launchOf(const std::string& bundlePath, const platform::appkit::OpenConfiguration& config);
// What a relaunched copy is handed: this process's arguments without the program, and its MIRRAVEL_ variables.
std::vector<std::string> relaunchArguments();
std::map<std::string, std::string> relaunchEnvironment();

// Linux has no download quarantine: the removal step is kept in its place and recorded, nothing runs.
struct QuarantineRecord {
    std::string path;
};
const std::vector<QuarantineRecord>& quarantineRemovals();

namespace testing {
// How long a running copy is given to quit (15 s by default).
void setQuitWait(double seconds);
// The running copies that ignore the request to quit (by bundle path).
void setStubborn(std::function<bool(const platform::appkit::RunningApplication&)> stubborn);
void reset();
}  // namespace testing

}  // namespace mv::Installer
