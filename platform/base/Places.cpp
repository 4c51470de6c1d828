#include "platform/base/Places.hpp"

#include <pwd.h>
#include <unistd.h>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"

namespace platform::base {

namespace {
std::string xdg(const char* var, const char* fallback) {
    if (auto v = Env::nonEmpty(var); v && (*v)[0] == '/') return *v;  // relative XDG paths are to be ignored
    return joinPath(Places::home(), fallback);
}
}  // namespace

std::string Places::home() {
    if (auto h = Env::nonEmpty("HOME")) return *h;
    return accountHome();
}

std::string Places::accountHome() {
    struct passwd pw {};
    struct passwd* res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) return res->pw_dir;
    return "/";
}

std::string Places::configHome() { return xdg("XDG_CONFIG_HOME", ".config"); }
std::string Places::cacheHome() { return xdg("XDG_CACHE_HOME", ".cache"); }
std::string Places::dataHome() { return xdg("XDG_DATA_HOME", ".local/share"); }

std::string Places::userTemp() {
    std::string dir;
    if (auto t = Env::nonEmpty("MIRRAVEL_TMPDIR")) dir = *t;
    else if (auto r = Env::nonEmpty("XDG_RUNTIME_DIR"); r && isDir(*r)) dir = joinPath(*r, "mirravel-tmp");
    else dir = joinPath(cacheHome(), "mirravel/tmp");
    makeDirs(dir, 0700);
    return dir;
}

std::string Places::groupContainer(const std::string& group) {
    if (auto root = Env::nonEmpty("MIRRAVEL_GROUPS_DIR")) return joinPath(*root, group);
    return joinPath(dataHome(), "mirravel/groups/" + group);
}

std::string Places::applications() { return Env::nonEmpty("MIRRAVEL_APPLICATIONS_DIR").value_or("/Applications"); }

std::string Places::userApplications() {
    if (auto d = Env::nonEmpty("MIRRAVEL_USER_APPLICATIONS_DIR")) return *d;
    return joinPath(home(), "Applications");
}

}  // namespace platform::base
