#pragma once
// The account the desktop session runs under.
#include <string>

namespace platform::desktop {

struct UserAccount {
    std::string fullName;   // the first field of the account's comment (up to the first comma)
    std::string loginName;  // the short user name
};

UserAccount currentUser();

}  // namespace platform::desktop
