#pragma once
// Who and where: the user's names and the host's name.
#include <optional>
#include <string>

namespace platform::base {

struct Identity {
    static std::string loginName();   // pw_name (USER when the database has no entry)
    static std::string fullName();    // pw_gecos up to the first comma; may be empty
    // The first word of a full name, or the word after the comma in "Last, First"; none when empty.
    static std::optional<std::string> givenName(const std::string& fullName);
    static std::string hostName();    // gethostname
    // The host's display name: MIRRAVEL_HOST_NAME when set, else the host name without its domain.
    static std::string hostLocalizedName();
};

}  // namespace platform::base
