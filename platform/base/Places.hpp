#pragma once
// Standard folders. Each is computed afresh from the environment, so tests redirect them with Env::Override.
#include <string>

namespace platform::base {

struct Places {
    static std::string home();             // HOME, else the password database
    static std::string accountHome();      // the password database's home of this user, whatever HOME says
    static std::string configHome();       // XDG_CONFIG_HOME, else ~/.config
    static std::string cacheHome();        // XDG_CACHE_HOME, else ~/.cache
    static std::string dataHome();         // XDG_DATA_HOME, else ~/.local/share
    // A temporary folder private to this user (a real folder of this user, 0700, created on demand), never a
    // shared /tmp name: MIRRAVEL_TMPDIR (as named), else $XDG_RUNTIME_DIR/mirravel-tmp, else $XDG_CACHE_HOME/mirravel/tmp;
    // when the name is taken by a link or another user's folder, a fresh mkdtemp folder of this process.
    static std::string userTemp();
    // The user's caches folder (XDG_CACHE_HOME, else ~/.cache), made 0700 when it is this user's.
    static std::string userCaches();
    // The shared container of an application group, the same path for the application and its widget:
    // $MIRRAVEL_GROUPS_DIR/<group>, else $XDG_DATA_HOME/mirravel/groups/<group>.
    static std::string groupContainer(const std::string& group);
    // Stand-ins for "/Applications" and "~/Applications" (MIRRAVEL_APPLICATIONS_DIR, MIRRAVEL_USER_APPLICATIONS_DIR).
    static std::string applications();
    static std::string userApplications();
};

}  // namespace platform::base
