#include "platform/services/LoginItem.hpp"

#include <mutex>

#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"

namespace platform::services {

namespace b = platform::base;

namespace {
struct LoginItemDriver {
    std::mutex mu;
    int failures = 0;
    std::string failure;
    bool requiresApproval = false;
    int calls = 0;
};
LoginItemDriver& loginDriver() {
    static LoginItemDriver* d = new LoginItemDriver();
    return *d;
}
b::Json loginWorld() {
    auto text = b::readRange(LoginItem::worldPath(), 0, 1 << 20);
    if (!text) return b::Json::object();
    auto j = b::parse(*text);
    return j && j->is_object() ? *j : b::Json::object();
}
bool saveLoginWorld(const b::Json& j) {
    auto path = LoginItem::worldPath();
    b::makeDirs(b::dirName(path), 0700);
    return b::writeAtomic(path, j.dump(2) + "\n", 0600);
}
}  // namespace

std::string LoginItem::worldPath() { return b::Places::dataHome() + "/mirravel/service-management.json"; }

LoginItem LoginItem::mainApp() {
    auto bundle = b::Bundle::main();
    return LoginItem(bundle.identifier(), bundle.bundlePath());
}

LoginItem::LoginItem(std::string id, std::string path) : m_id(std::move(id)), m_path(std::move(path)) {}

bool LoginItem::registerService(std::string* error) {
    auto& d = loginDriver();
    {
        std::lock_guard lock(d.mu);
        ++d.calls;
        if (d.failures > 0) {
            --d.failures;
            if (error) *error = d.failure;
            return false;
        }
    }
    auto world = loginWorld();
    world[m_id] = b::Json{{"path", m_path}, {"enabled", true}};
    if (!saveLoginWorld(world)) {
        if (error) *error = "The login items record couldn't be written.";
        return false;
    }
    return true;
}

bool LoginItem::unregisterService(std::string* error) {
    auto world = loginWorld();
    if (!world.contains(m_id)) {
        if (error) *error = "The login item isn't registered.";
        return false;
    }
    world.erase(m_id);
    return saveLoginWorld(world);
}

LoginItemStatus LoginItem::status() const {
    auto world = loginWorld();
    auto it = world.find(m_id);
    if (it == world.end() || !it->is_object()) return LoginItemStatus::notRegistered;
    {
        auto& d = loginDriver();
        std::lock_guard lock(d.mu);
        if (d.requiresApproval) return LoginItemStatus::requiresApproval;
    }
    auto path = it->find("path");
    if (path == it->end() || !path->is_string() || !b::exists(path->get<std::string>())) return LoginItemStatus::notFound;
    return LoginItemStatus::enabled;
}

namespace testing {
void failRegistrations(int count, std::string description) {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    d.failures = count;
    d.failure = std::move(description);
}
void setRequiresApproval(bool on) {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    d.requiresApproval = on;
}
int registrationCalls() {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    return d.calls;
}
void reset() {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    d.failures = 0;
    d.requiresApproval = false;
    d.calls = 0;
    b::remove(LoginItem::worldPath());
}
}  // namespace testing

}  // namespace platform::services
