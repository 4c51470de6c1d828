#pragma once
// The account the desktop session runs under.
#include <optional>
#include <string>

namespace platform::desktop {

struct UserAccount {
    std::string fullName;   // the first field of the account's comment (up to the first comma)
    std::string loginName;  // the short user name
    // The account's picture: the image file ~/.face (the one desktops show at log-in) when it is a regular file.
    std::optional<std::string> picture;
};

UserAccount currentUser();

}  // namespace platform::desktop
