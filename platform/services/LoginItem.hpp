#pragma once
// Service management: the application's main-app service as a login item. Linux has no such service, so
// the registration is recorded in the stand-in's own world (a file under the data folder,
// mirravel/service-management.json, keyed by bundle identifier); the person's own session (autostart
// entries and the like) is never touched. A test driver makes the next calls fail.
#include <optional>
#include <string>

namespace platform::services {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItem {
public:
    // The main application's service (the main bundle's identifier and path).
    static LoginItem mainApp();
    LoginItem(std::string bundleIdentifier, std::string bundlePath);

    // False with a localized description when the registration failed.
    bool registerService(std::string* error = nullptr);
    bool unregisterService(std::string* error = nullptr);
    LoginItemStatus status() const;
    const std::string& bundleIdentifier() const { return m_id; }

    static std::string worldPath();

private:
    std::string m_id, m_path;
};

namespace testing {
// The next `count` registrations fail with this description (0 = none fail).
void failRegistrations(int count, std::string description = "The operation couldn't be completed.");
void setRequiresApproval(bool on);
int registrationCalls();
void reset();
}  // namespace testing

}  // namespace platform::services
