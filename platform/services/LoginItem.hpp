#pragma once
// The application's login item, on XDG autostart: an entry `$XDG_CONFIG_HOME/autostart/<bundle id>.desktop`
// that starts the bundle's executable at login. Its status is read back from the entry each time: absent is
// not registered, hidden or switched off (as the desktop's own settings write it) is not registered, an
// executable that is gone, or another program than this bundle's, is not found. XDG has no approval step: "requires approval" exists only in the
// test driver, and opening the Login Items settings is recorded, not done.
#include <optional>
#include <string>

namespace platform::services {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItem {
public:
    // The main application's service (the main bundle's identifier and path).
    static LoginItem mainApp();
    LoginItem(std::string bundleIdentifier, std::string bundlePath);

    // False with a description when the registration failed. An entry that is not a regular file (a link, a
    // FIFO, a folder) is never written over.
    bool registerService(std::string* error = nullptr);
    bool unregisterService(std::string* error = nullptr);
    LoginItemStatus status() const;
    const std::string& bundleIdentifier() const { return m_id; }

    std::string entryPath() const;
    std::string executablePath() const;
    // The Login Items pane of the system's settings; Linux has none, so it is only recorded.
    static void openSystemSettingsLoginItems();

private:
    std::string m_id, m_path;
};

// The Exec line's value for one program path (quoted as the desktop entry format asks); none for a path with
// control characters, which no entry can carry.
std::optional<std::string> desktopExecValue(const std::string& program);
// The program of an Exec value (its first field, unquoted); none when it cannot be read.
std::optional<std::string> desktopExecProgram(const std::string& value);

namespace testing {
// The next `count` registrations and unregistrations fail with this description (0 = none fail).
void failRegistrations(int count, std::string description = "The operation couldn't be completed.");
void setRequiresApproval(bool on);
int registrationCalls();
int settingsOpened();
// Back to no scripted outcome, and the main application's entry removed.
void reset();
}  // namespace testing

}  // namespace platform::services
