#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Places.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using KernelPaths::Sources;

// A fake machine: variables, the kernel package folders that exist, and the remembered default.
struct Machine {
    std::map<std::string, std::string> env;
    std::set<std::string> packages;
    std::optional<std::string> remembered;
    std::string bundle = "/Apps/dev/build/Mirravel Vond.app";
    bool resources = true;
    std::optional<std::string> bundleKey;
    bool release = false;

    std::optional<std::string> written;

    Sources sources() {
        Sources s;
        s.env = [this](std::string_view n) -> std::optional<std::string> {
            auto it = env.find(std::string(n));
            if (it == env.end() || it->second.empty()) return std::nullopt;
            return it->second;
        };
        s.home = "/home/pat";
        s.bundlePath = bundle;
        if (resources) s.resourcesPath = bundle + "/Contents/Resources";
        s.bundlePackageDirKey = bundleKey;
        s.release = release;
        s.rememberedGet = [this] { return remembered; };
        s.rememberedSet = [this](const std::string& v) { written = v; };
        s.isKernelPackage = [this](const std::string& f) { return packages.contains(f); };
        return s;
    }
};

const std::string kPayload = "/Apps/dev/build/Mirravel Vond.app/Contents/Resources/payload";
const std::string kDeveloper = "/home/pat/src/mirravel/packages/tovask";

struct PackageCase {
    const char* name;
    std::function<void(Machine&)> setUp;
    std::string packageDir;
    bool shipped;
    std::optional<std::string> remembers;
};

TEST(KernelPaths, PackageDirRules) {
    const std::vector<PackageCase> cases = {
        {"first non-empty override wins", [](Machine& m) { m.env = {{"MIRRAVEL_TK_PKG", ""}, {"MIRRAVEL_TK_DIR", "/k/dir"}}; },
         "/k/dir", false, {}},
        {"override taken unchecked", [](Machine& m) { m.env = {{"MIRRAVEL_TK_PKG", "/nowhere/tovask"}}; },
         "/nowhere/tovask", false, {}},
        {"package override before dir override", [](Machine& m) { m.env = {{"MIRRAVEL_TK_PKG", "/a"}, {"MIRRAVEL_TK_DIR", "/b"}}; },
         "/a", false, {}},
        {"payload kernel", [](Machine& m) { m.packages = {kPayload + "/tovask", "/Apps/dev/tovask"}; },
         kPayload + "/tovask", true, {}},
        {"override into the payload is shipped", [](Machine& m) { m.env = {{"MIRRAVEL_TK_PKG", kPayload + "/other"}}; },
         kPayload + "/other", true, {}},
        {"shipped test is textual", [](Machine& m) { m.env = {{"MIRRAVEL_TK_PKG", kPayload + "-extra/tovask"}}; },
         kPayload + "-extra/tovask", true, {}},
        {"walk-up finds the ancestor that is the package, and remembers it", [](Machine& m) {
             m.bundle = "/src/tovask/.build/X.app"; m.packages = {"/src/tovask", "/src/tovask/.build/tovask"}; },
         "/src/tovask", false, "/src/tovask"},
        {"walk-up: a sibling named tovask is not the package", [](Machine& m) {
             m.packages = {"/Apps/tovask", "/Apps/dev/tovask", "/Apps/dev/build/tovask"}; },
         kDeveloper, false, {}},
        {"walk-up reaches the sixth ancestor", [](Machine& m) {
             m.bundle = "/a/b/c/d/e/f/X.app"; m.packages = {"/a"}; },
         "/a", false, "/a"},
        {"walk-up stops at the sixth ancestor", [](Machine& m) {
             m.bundle = "/a/b/c/d/e/f/g/X.app"; m.packages = {"/a"}; },
         kDeveloper, false, {}},
        {"remembered default", [](Machine& m) { m.remembered = "/old/tovask"; m.packages = {"/old/tovask", "/key/tovask"};
                                               m.bundleKey = "/key/tovask"; },
         "/old/tovask", false, {}},
        {"remembered folder gone, bundle key", [](Machine& m) { m.remembered = "/old/tovask"; m.bundleKey = "/key/tovask";
                                                               m.packages = {"/key/tovask"}; },
         "/key/tovask", false, {}},
        {"bundle key not a package", [](Machine& m) { m.bundleKey = "/key/tovask"; }, kDeveloper, false, {}},
        {"nothing found: developer checkout", [](Machine&) {}, kDeveloper, false, {}},
        {"no resources folder: no payload", [](Machine& m) { m.resources = false; m.packages = {kPayload + "/tovask"}; },
         kDeveloper, false, {}},
        // A release build looks only at the overrides and its own payload.
        {"release payload", [](Machine& m) { m.release = true; m.packages = {kPayload + "/tovask"}; },
         kPayload + "/tovask", true, {}},
        {"release override", [](Machine& m) { m.release = true; m.env = {{"MIRRAVEL_TK_PKG", "/k"}}; }, "/k", false, {}},
        {"release ignores walk-up, default, key, checkout", [](Machine& m) {
             m.release = true; m.remembered = "/old/tovask"; m.bundleKey = "/key/tovask";
             m.packages = {"/Apps/dev/tovask", "/old/tovask", "/key/tovask", kDeveloper}; },
         kPayload + "/tovask", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        c.setUp(m);
        auto layout = KernelPaths::resolve(m.sources());
        EXPECT_EQ(layout.packageDir, c.packageDir);
        EXPECT_EQ(layout.isShipped(), c.shipped);
        EXPECT_EQ(m.written, c.remembers);
    }
}

TEST(KernelPaths, SupportRunsAndDriver) {
    Machine m;
    EXPECT_EQ(KernelPaths::resolveSupportDir(m.sources()), "/home/pat/Library/Application Support/Mirravel");
    m.env = {{"MIRRAVEL_SUPPORT_DIR", ""}};
    EXPECT_EQ(KernelPaths::resolveSupportDir(m.sources()), "/home/pat/Library/Application Support/Mirravel");
    m.env = {{"MIRRAVEL_SUPPORT_DIR", "~/odd place"}};
    EXPECT_EQ(KernelPaths::resolveSupportDir(m.sources()), "~/odd place");

    m.env = {{"MIRRAVEL_SUPPORT_DIR", "/s"}};
    m.packages = {kPayload + "/tovask"};
    auto shipped = KernelPaths::resolve(m.sources());
    EXPECT_EQ(shipped.runsDir(), "/s/runs");
    EXPECT_EQ(shipped.driver(), m.bundle + "/Contents/Helpers/handrel");

    m.packages.clear();
    auto dev = KernelPaths::resolve(m.sources());
    EXPECT_EQ(dev.runsDir(), kDeveloper + "/runs");
    EXPECT_EQ(dev.driver(), kDeveloper + "/.build/handrel");
}

TEST(KernelPaths, ShippedBundleOnThisMachine) {
    testkit::PeerWorld world({.packages = testkit::PeerWorld::Packages::payload, .distribution = "release"});
    EXPECT_EQ(KernelPaths::packageDir(), world.packageDir());
    EXPECT_TRUE(KernelPaths::isShipped());
    EXPECT_EQ(KernelPaths::supportDir(), world.supportDir());
    EXPECT_EQ(KernelPaths::runsDir(), world.supportDir() + "/runs");
    EXPECT_EQ(KernelPaths::driver(), world.bundlePath() + "/Contents/Helpers/handrel");
    EXPECT_EQ(KernelPaths::ferrantScript(), world.ferrantDir() + "/src/cli.mjs");
    EXPECT_EQ(KernelPaths::runDir(), world.supportDir() + "/run");
}

TEST(KernelPaths, WorkedOutOnceForTheProcess) {
    testkit::PeerWorld world;
    const auto package = KernelPaths::packageDir();
    const auto support = KernelPaths::supportDir();
    EXPECT_EQ(package, world.packageDir());
    world.setEnv("MIRRAVEL_TK_PKG", "/elsewhere");
    world.setEnv("MIRRAVEL_SUPPORT_DIR", "/elsewhere");
    EXPECT_EQ(KernelPaths::packageDir(), package);
    EXPECT_EQ(KernelPaths::supportDir(), support);
}

TEST(KernelPaths, WalkUpIsRememberedInTheUserDefaults) {
    testkit::PeerWorld world({.packages = testkit::PeerWorld::Packages::none});
    // A development bundle built inside its package; a sibling named tovask beside the bundle is no package.
    world.writeFile("tovask/src/cli.mjs", "");
    world.writeFile("tovask/.build/tovask/src/cli.mjs", "");
    platform::base::Bundle::setMainPath(world.path("tovask/.build/Mirravel Vond.app"));
    KernelPaths::resetForTesting();
    EXPECT_EQ(KernelPaths::packageDir(), world.path("tovask"));
    EXPECT_EQ(platform::base::Defaults::standard().string("kernelPackageDir"), world.path("tovask"));

    // A later start from a bundle whose walk-up finds nothing still finds the remembered package...
    platform::base::Bundle::setMainPath(world.path("deep/a/b/c/d/e/f/g/Mirravel Vond.app"));
    KernelPaths::resetForTesting();
    EXPECT_EQ(KernelPaths::packageDir(), world.path("tovask"));

    // ...as long as it is still a kernel package.
    std::filesystem::remove(world.path("tovask/src/cli.mjs"));
    KernelPaths::resetForTesting();
    EXPECT_EQ(KernelPaths::packageDir(), platform::base::Places::home() + "/src/mirravel/packages/tovask");
}

}  // namespace
}  // namespace mv
