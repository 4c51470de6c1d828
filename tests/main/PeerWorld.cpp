#include "tests/main/PeerWorld.hpp"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "main/Sync/AppNames.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/support/WorldProcesses.hpp"

namespace mv::testkit {
namespace stdfs = std::filesystem;
using platform::base::Json;

namespace {

std::string infoPlist(const std::string& distribution) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>app.mirravel.mac</string>
	<key>CFBundleVersion</key>
	<string>0.1.0</string>
	<key>MVDistribution</key>
	<string>)" + distribution + R"(</string>
</dict>
</plist>
)";
}

}  // namespace

PeerWorld::PeerWorld() : PeerWorld(Options{}) {}

PeerWorld::PeerWorld(Options options) : m_options(std::move(options)) {
    m_root = (stdfs::temp_directory_path() / ("mv-peerworld-" + platform::base::Uuid::make())).string();
    stdfs::create_directories(m_root);
    endAtExit(m_root);
    layOut();

    std::map<std::string, std::optional<std::string>> env{
        {"MIRRAVEL_SUPPORT_DIR", supportDir()},
        {"MIRRAVEL_DEFAULTS_DIR", path("defaults")},
        {"MIRRAVEL_NODE", m_options.nodeOverride ? std::optional<std::string>(nodePath()) : std::nullopt},
        {"MIRRAVEL_TK_PKG", m_options.packages == Packages::beside ? std::optional<std::string>(packageDir())
                                                                   : std::nullopt},
        {"MIRRAVEL_TK_DIR", std::nullopt},
        {"MIRRAVEL_MAC_REGION", std::nullopt},
        {"MIRRAVEL_FERRANT_SCENARIO", path("scenarios/ferrant.json")},
        {"MIRRAVEL_FERRANT_LOG", logPath("ferrant")},
        {"MIRRAVEL_TOVASK_SCENARIO", path("scenarios/tovask.json")},
        {"MIRRAVEL_TOVASK_LOG", logPath("tovask")},
        // A long-running stand-in ends by itself once this program has gone, even after a crash.
        {"MIRRAVEL_PEER_OWNER_PID", std::to_string(::getpid())},
    };
    for (auto& [k, v] : m_options.env) env[k] = v;
    m_env.emplace(std::move(env));

    platform::base::Bundle::setMainPath(bundlePath());
    KernelPaths::resetForTesting();
    AppNames::resetCacheForTesting();
}

PeerWorld::~PeerWorld() {
    // Settings on their way into the world's defaults folder land before it goes.
    platform::base::Defaults::synchronizeAll();
    KernelPaths::resetForTesting();
    AppNames::resetCacheForTesting();
    platform::base::Bundle::setMainPath(std::nullopt);
    m_env.reset();
    // Whatever this world started goes first: a service started just before this point would otherwise
    // make its folders again once the tree is gone, and run for good.
    endProcessesNaming(m_root);
    std::error_code ec;
    stdfs::remove_all(m_root, ec);
    // One started meanwhile from another thread.
    if (!endProcessesNaming(m_root).empty()) stdfs::remove_all(m_root, ec);
    forgetAtExit(m_root);
}

void PeerWorld::layOut() {
    makeDir("support");
    makeDir("defaults");
    makeDir("scenarios");
    makeDir("logs");
    writeFile("Mirravel Vond.app/Contents/Info.plist", infoPlist(m_options.distribution));
    makeDir("Mirravel Vond.app/Contents/MacOS");
    makeDir("Mirravel Vond.app/Contents/Resources");
    writeFile("Mirravel Vond.app/Contents/Helpers/handrel", "#!/bin/sh\nexit 0\n", true);
    if (m_options.bundledNode) symlink(nodePath(), "Mirravel Vond.app/Contents/Helpers/node");

    if (m_options.packages == Packages::none) return;
    const std::string packages = platform::base::dirName(packageDir());
    stdfs::create_directories(packages);
    // The kernel writes its runs folder inside its package: a folder of the world's own, its code linked in.
    stdfs::create_directories(packageDir());
    stdfs::create_directory_symlink(stdfs::path(peersDir()) / "tovask" / "src", stdfs::path(packageDir()) / "src");
    if (m_options.ferrant) stdfs::create_directory_symlink(stdfs::path(peersDir()) / "ferrant", ferrantDir());
}

std::string PeerWorld::path(const std::string& relative) const { return m_root + "/" + relative; }
std::string PeerWorld::supportDir() const { return path("support"); }
std::string PeerWorld::runDir() const { return path("support/run"); }
std::string PeerWorld::bundlePath() const { return path("Mirravel Vond.app"); }

std::string PeerWorld::packageDir() const {
    if (m_options.packages == Packages::payload) return bundlePath() + "/Contents/Resources/payload/tovask";
    return path("pkgs/tovask");
}

std::string PeerWorld::ferrantDir() const { return platform::base::dirName(packageDir()) + "/ferrant"; }

std::string PeerWorld::logPath(const std::string& peer) const { return path("logs/" + peer + ".log"); }

void PeerWorld::setEnv(const std::string& name, std::optional<std::string> value) { m_env->set(name, std::move(value)); }

void PeerWorld::scenario(const std::string& peer, const Json& scenario) {
    writeFile("scenarios/" + peer + ".json", platform::base::dump(scenario));
}

std::vector<Json> PeerWorld::calls(const std::string& peer) const {
    std::vector<Json> out;
    auto text = platform::base::readFile(logPath(peer));
    if (!text) return out;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (auto v = platform::base::parse(std::string_view(*text).substr(start, end - start))) out.push_back(*v);
        start = end + 1;
    }
    return out;
}

bool PeerWorld::waitForCalls(const std::string& peer, size_t n, double realTimeoutSeconds) const {
    return platform::loop::RunLoop::main().runUntil([&] { return calls(peer).size() >= n; }, realTimeoutSeconds);
}

void PeerWorld::writeFile(const std::string& relative, const std::string& content, bool executable) const {
    const std::string full = path(relative);
    stdfs::create_directories(stdfs::path(full).parent_path());
    std::ofstream(full, std::ios::binary | std::ios::trunc) << content;
    if (executable) {
        stdfs::permissions(full, stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec |
                                     stdfs::perms::others_read | stdfs::perms::others_exec);
    }
}

void PeerWorld::makeDir(const std::string& relative) const { stdfs::create_directories(path(relative)); }

void PeerWorld::symlink(const std::string& target, const std::string& relative) const {
    const std::string full = path(relative);
    stdfs::create_directories(stdfs::path(full).parent_path());
    stdfs::create_symlink(target, full);
}

}  // namespace mv::testkit
