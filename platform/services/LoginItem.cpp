#include "platform/services/LoginItem.hpp"

#include <mutex>
#include <vector>

#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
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
    int settingsOpened = 0;
};
LoginItemDriver& loginDriver() {
    static LoginItemDriver* d = new LoginItemDriver();
    return *d;
}
bool scriptedFailure(std::string* error) {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    ++d.calls;
    if (d.failures <= 0) return false;
    --d.failures;
    if (error) *error = d.failure;
    return true;
}

constexpr int64_t kEntryCap = 64 << 10;

enum class EntryKind { absent, regular, other };
EntryKind entryKind(const std::string& path) {
    auto info = b::lstat(path);
    if (!info.exists) return EntryKind::absent;
    return info.isRegular ? EntryKind::regular : EntryKind::other;
}

// The value of a key in the [Desktop Entry] group, with the string escapes undone.
std::optional<std::string> entryValue(const std::string& text, const std::string& key) {
    bool inGroup = false;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string line = text.substr(i, j - i);
        i = j + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        if (k != key) continue;
        std::string raw = line.substr(eq + 1), out;
        size_t s = raw.find_first_not_of(' ');
        raw = s == std::string::npos ? "" : raw.substr(s);
        for (size_t n = 0; n < raw.size(); ++n) {
            if (raw[n] != '\\' || n + 1 == raw.size()) {
                out += raw[n];
                continue;
            }
            char c = raw[++n];
            out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        return out;
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string> desktopExecValue(const std::string& program) {
    std::string quoted = "\"";
    for (unsigned char c : program) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += static_cast<char>(c);
    }
    quoted += '"';
    // The string escape of the file format comes on top of the quoting.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::optional<std::string> desktopExecProgram(const std::string& v) {
    std::string out;
    size_t n = 0;
    while (n < v.size() && v[n] == ' ') ++n;
    if (n == v.size()) return std::nullopt;
    if (v[n] == '"') {
        for (++n; n < v.size(); ++n) {
            if (v[n] == '"') return out;
            if (v[n] == '\\' && n + 1 < v.size()) ++n;
            else if (v[n] == '%' && n + 1 < v.size() && v[n + 1] == '%') ++n;
            out += v[n];
        }
        return std::nullopt;   // unclosed quote
    }
    for (; n < v.size() && v[n] != ' '; ++n) {
        if (v[n] == '%' && n + 1 < v.size() && v[n + 1] == '%') ++n;
        out += v[n];
    }
    return out;
}

LoginItem LoginItem::mainApp() {
    auto bundle = b::Bundle::main();
    return LoginItem(bundle.identifier(), bundle.bundlePath());
}

LoginItem::LoginItem(std::string id, std::string path) : m_id(std::move(id)), m_path(std::move(path)) {}

std::string LoginItem::entryPath() const { return b::Places::configHome() + "/autostart/" + m_id + ".desktop"; }

std::string LoginItem::executablePath() const {
    b::Bundle bundle(m_path);
    auto name = bundle.infoString("CFBundleExecutable").value_or("mirravel-vond");
    return b::joinPath(bundle.executablesPath(), name);
}

bool LoginItem::registerService(std::string* error) {
    if (scriptedFailure(error)) return false;
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (m_id.empty() || m_id.find('/') != std::string::npos || m_id[0] == '.') return fail("The bundle identifier can't name a login item.");
    auto path = entryPath();
    if (entryKind(path) == EntryKind::other) return fail("Something that isn't a login item stands at " + path + ".");
    auto exec = desktopExecValue(executablePath());
    if (!exec) return fail("The application's path can't be started at login.");
    std::string text = "[Desktop Entry]\nType=Application\nName=Mirravel Vond\nExec=" + *exec +
                       "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    b::makeDirs(b::dirName(path), 0700);
    b::Error e;
    if (!b::writeAtomic(path, text, 0600, &e)) return fail("The login item couldn't be written: " + e.description);
    return true;
}

bool LoginItem::unregisterService(std::string* error) {
    if (scriptedFailure(error)) return false;
    auto path = entryPath();
    switch (entryKind(path)) {
        case EntryKind::absent:
            if (error) *error = "The login item isn't registered.";
            return false;
        case EntryKind::other:
            if (error) *error = "Something that isn't a login item stands at " + path + ".";
            return false;
        case EntryKind::regular: break;
    }
    if (!b::remove(path)) {
        if (error) *error = "The login item couldn't be removed.";
        return false;
    }
    return true;
}

LoginItemStatus LoginItem::status() const {
    auto path = entryPath();
    auto kind = entryKind(path);
    if (kind == EntryKind::absent) return LoginItemStatus::notRegistered;
    {
        auto& d = loginDriver();
        std::lock_guard lock(d.mu);
        if (d.requiresApproval) return LoginItemStatus::requiresApproval;
    }
    if (kind == EntryKind::other) return LoginItemStatus::notFound;
    auto text = b::readRegularNoFollow(path, kEntryCap);
    if (!text) return LoginItemStatus::notFound;
    if (entryValue(*text, "Hidden") == "true" || entryValue(*text, "X-GNOME-Autostart-enabled") == "false")
        return LoginItemStatus::notRegistered;
    auto exec = entryValue(*text, "Exec");
    auto program = exec ? desktopExecProgram(*exec) : std::nullopt;
    if (!program || !b::isExecutable(*program)) return LoginItemStatus::notFound;
    // An entry edited to start something else (or an older copy elsewhere) does not open this application.
    auto same = [](const std::string& p) { return b::standardizePath(b::resolvePath(p).value_or(p)); };
    if (same(*program) != same(executablePath())) return LoginItemStatus::notFound;
    return LoginItemStatus::enabled;
}

void LoginItem::openSystemSettingsLoginItems() {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    ++d.settingsOpened;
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
int settingsOpened() {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    return d.settingsOpened;
}
void reset() {
    auto& d = loginDriver();
    std::lock_guard lock(d.mu);
    d.failures = 0;
    d.requiresApproval = false;
    d.calls = 0;
    d.settingsOpened = 0;
    // Each test starts with the main application's entry gone (tests run in a private tree).
    auto path = LoginItem::mainApp().entryPath();
    if (entryKind(path) == EntryKind::regular) b::remove(path);
}
}  // namespace testing

}  // namespace platform::services
