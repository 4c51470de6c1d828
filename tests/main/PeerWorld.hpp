#pragma once
// A temporary world for tests that run the outside programs' stand-ins: a support directory, an application
// bundle (development or shipped), the package folders of the operation kernel and the sync service, the
// environment that points the application at them, scenario files and the stand-ins' call logs.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Env.hpp"
#include "platform/base/Json.hpp"

namespace mv::testkit {

class PeerWorld {
public:
    enum class Packages {
        beside,    // <root>/pkgs/{tovask,ferrant}, named by MIRRAVEL_TK_PKG (a development build)
        payload,   // <bundle>/Contents/Resources/payload/{tovask,ferrant}, no override (a shipped build)
        none,      // no package folders at all
    };
    struct Options {
        Packages packages = Packages::beside;
        bool ferrant = true;            // false: the sync service's package is missing
        std::string distribution = "development";   // Info key MVDistribution
        bool bundledNode = true;        // Contents/Helpers/node links to the real runtime
        bool nodeOverride = true;       // MIRRAVEL_NODE names the real runtime
        std::map<std::string, std::optional<std::string>> env;  // more variables (nullopt hides one)
    };

    PeerWorld();
    explicit PeerWorld(Options options);
    ~PeerWorld();
    PeerWorld(const PeerWorld&) = delete;
    PeerWorld& operator=(const PeerWorld&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& relative) const;  // below root
    std::string supportDir() const;
    std::string runDir() const;
    std::string bundlePath() const;
    std::string packageDir() const;   // where the kernel package is (or would be)
    std::string ferrantDir() const;

    // Sets (or with nullopt hides) one variable of this process for the world's lifetime.
    void setEnv(const std::string& name, std::optional<std::string> value);
    // Writes the scenario of a stand-in ("ferrant", "tovask"): see tests/peers/lib/peer.mjs.
    void scenario(const std::string& peer, const platform::base::Json& scenario);
    // Every call the stand-in logged so far, oldest first.
    std::vector<platform::base::Json> calls(const std::string& peer) const;
    std::string logPath(const std::string& peer) const;
    // Serves the main run loop until the stand-in has logged at least n calls (false after the real time-out).
    bool waitForCalls(const std::string& peer, size_t n, double realTimeoutSeconds = 30) const;

    void writeFile(const std::string& relative, const std::string& content, bool executable = false) const;
    void makeDir(const std::string& relative) const;
    void symlink(const std::string& target, const std::string& relative) const;

    static std::string nodePath() { return "/usr/bin/node"; }
    static std::string peersDir() { return MV_PEERS_DIR; }

private:
    void layOut();

    Options m_options;
    std::string m_root;
    std::optional<platform::base::Env::Override> m_env;
};

}  // namespace mv::testkit
