#include "tests/fuzz/Fuzz.hpp"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fuzz {

const std::string& scratch() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mv-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        static std::string removeAtExit;
        removeAtExit = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return tmpl;
    }();
    return dir;
}

std::string writeScratch(const std::string& name, std::string_view bytes) {
    std::string path = scratch() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::abort();
    return path;
}

namespace {

// Before anything reads them: the home, defaults and support folders are private to the run, and the log, which
// a million inputs would fill, goes nowhere.
const bool g_privatePlaces = [] {
    static constexpr std::pair<const char*, const char*> places[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"MIRRAVEL_DEFAULTS_DIR", "defaults"},
        {"MIRRAVEL_SUPPORT_DIR", "support"},
        {"MIRRAVEL_TMPDIR", "tmp"},
        {"MIRRAVEL_GROUPS_DIR", "groups"},
        {"MIRRAVEL_APPLICATIONS_DIR", "Applications"},
        {"MIRRAVEL_USER_APPLICATIONS_DIR", "home/Applications"},
    };
    for (const auto& [variable, folder] : places) {
        std::string path = scratch() + "/" + folder;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        ::chmod(path.c_str(), 0700);
        ::setenv(variable, path.c_str(), 1);
    }
    ::unsetenv("MIRRAVEL_DESKTOP");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("MIRRAVEL_LOG_FILE", "/dev/null", 1);
    return true;
}();

}  // namespace

}  // namespace fuzz
