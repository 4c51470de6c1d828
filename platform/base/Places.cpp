#include "platform/base/Places.hpp"

#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>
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

namespace {
// A folder only this user can enter: a real directory (not a link), owned by this user, mode 0700 (set when
// it is ours and looser). Made when missing.
bool privateDir(const std::string& dir) {
    makeDirs(dir, 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

// A fresh mkdtemp folder under `parent`, made once per process and parent.
std::string freshPrivate(const std::string& parent) {
    static std::mutex mu;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = made.find(parent); it != made.end() && privateDir(it->second)) return it->second;
    makeDirs(parent, 0700);
    std::string pattern = joinPath(parent, "mirravel-XXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return {};
    return made[parent] = buf.data();
}
}  // namespace

std::string Places::userTemp() {
    // A folder named on purpose is taken as it is; its user checks it before trusting it.
    if (auto t = Env::nonEmpty("MIRRAVEL_TMPDIR")) {
        makeDirs(*t, 0700);
        return *t;
    }
    if (auto r = Env::nonEmpty("XDG_RUNTIME_DIR"); r && (*r)[0] == '/' && isDir(*r)) {
        std::string dir = joinPath(*r, "mirravel-tmp");
        if (privateDir(dir)) return dir;
    }
    std::string dir = joinPath(cacheHome(), "mirravel/tmp");
    if (privateDir(dir)) return dir;
    // Someone else holds that name: a folder of our own that nobody can have made first.
    return freshPrivate(cacheHome());
}

std::string Places::userCaches() {
    std::string dir = cacheHome();
    privateDir(dir);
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
