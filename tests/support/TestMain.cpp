// The entry of every test program. Before any test runs it points the home, defaults, support, data, cache,
// runtime, group and applications folders at one private temporary tree, so no test reads or writes the
// person's own files however the program is started (by ctest, by hand, from a debugger). At exit the
// processes this tree and the tests' own worlds brought about are ended and the tree is removed;
// MV_KEEP_TEST_TREE=1 keeps the tree (not its processes) and prints where it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/support/WorldProcesses.hpp"

namespace {

char g_tree[4096];   // plain storage: the removal at exit runs after static strings are gone

void removeTree() {
    mv::testkit::endTreesAtExit();
    if (!g_tree[0]) return;
    mv::testkit::endProcessesNaming(g_tree);
    if (const char* keep = std::getenv("MV_KEEP_TEST_TREE"); keep && *keep == '1') {
        std::fprintf(stderr, "test tree kept: %s\n", g_tree);
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(g_tree, ec);
}

bool isolate() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string templ = base + "/mv-test.XXXXXX";
    if (templ.size() >= sizeof g_tree || !::mkdtemp(templ.data())) {
        std::perror("test main: cannot make a private folder");
        return false;
    }
    templ.copy(g_tree, sizeof g_tree - 1);
    std::atexit(removeTree);
    const std::string tree = g_tree;
    struct Place {
        const char* variable;
        const char* folder;
    };
    static constexpr Place places[] = {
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
    for (const auto& p : places) {
        std::string path = tree + "/" + p.folder;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        ::chmod(path.c_str(), 0700);
        ::setenv(p.variable, path.c_str(), 1);
    }
    // A desktop or a log named by the caller's environment belongs to the caller's session, not to this run.
    ::unsetenv("MIRRAVEL_DESKTOP");
    // No test reaches the person's own session bus, nor so their keyring.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("MIRRAVEL_LOG_FILE");
    ::setenv("MV_TEST_TREE", g_tree, 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!isolate()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
