#include "platform/base/Identity.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "platform/base/Env.hpp"
#include "platform/base/Text.hpp"

namespace platform::base {

namespace {
bool lookup(struct passwd& pw, std::string& buf) {
    buf.resize(16384);
    struct passwd* res = nullptr;
    return ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res;
}
}  // namespace

std::string Identity::loginName() {
    struct passwd pw {};
    std::string buf;
    if (lookup(pw, buf) && pw.pw_name) return pw.pw_name;
    return Env::get("USER", "");
}

std::string Identity::fullName() {
    struct passwd pw {};
    std::string buf;
    if (!lookup(pw, buf) || !pw.pw_gecos) return "";
    std::string g = pw.pw_gecos;
    return Text::trim(g.substr(0, g.find(',')));
}

std::optional<std::string> Identity::givenName(const std::string& fullName) {
    std::string name = Text::trim(fullName);
    if (name.empty()) return std::nullopt;
    if (auto comma = name.find(','); comma != std::string::npos) {
        std::string after = Text::trim(name.substr(comma + 1));
        std::string first = after.substr(0, after.find(' '));
        if (!first.empty()) return first;
        name = Text::trim(name.substr(0, comma));
    }
    std::string first = name.substr(0, name.find(' '));
    if (first.empty()) return std::nullopt;
    return first;
}

std::string Identity::hostName() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

std::string Identity::hostLocalizedName() {
    if (auto n = Env::nonEmpty("MIRRAVEL_HOST_NAME")) return *n;
    std::string h = hostName();
    return h.substr(0, h.find('.'));
}

}  // namespace platform::base
