#include "platform/desktop/Account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"

namespace platform::desktop {

UserAccount currentUser() {
    UserAccount a;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
        if (found->pw_name) a.loginName = found->pw_name;
        if (found->pw_gecos) {
            std::string g = found->pw_gecos;
            a.fullName = g.substr(0, g.find(','));
        }
    }
    std::string home = platform::base::Env::get("HOME", found && found->pw_dir ? found->pw_dir : "");
    if (!home.empty() && platform::base::isRegular(home + "/.face")) a.picture = home + "/.face";
    return a;
}

}  // namespace platform::desktop
