#include "main/Sync/NodeLocator.hpp"

#include <algorithm>
#include <vector>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"

namespace mv::NodeLocator {
namespace fs = platform::base;

std::optional<std::string> find() {
    if (auto v = fs::Env::nonEmpty("MIRRAVEL_NODE"); v && fs::isExecutable(*v)) return *v;
    auto bundled = fs::joinPath(fs::Bundle::main().bundlePath(), "Contents/Helpers/node");
    if (fs::isExecutable(bundled)) return bundled;
    return std::nullopt;
}

std::map<std::string, std::string> environment(const std::string& node) {
    const auto app = fs::Env::all();
    std::map<std::string, std::string> env;

    for (const char* name : {"HOME", "USER", "LOGNAME", "TMPDIR", "SHELL", "LANG", "LC_ALL", "DEVELOPER_DIR"}) {
        if (auto it = app.find(name); it != app.end()) env[name] = it->second;
    }
    for (const auto& [name, value] : app) {
        if (name.starts_with("MIRRAVEL_") || name.starts_with("TOVASK_")) env[name] = value;
    }
    if (!env.contains("MIRRAVEL_MAC_REGION")) {
        if (auto region = MacConfigStore::macRegion()) env["MIRRAVEL_MAC_REGION"] = *region;
    }
    if (!env.contains("HOME")) env["HOME"] = fs::Places::home();
    if (!env.contains("LANG")) env["LANG"] = "en_US.UTF-8";

    std::vector<std::string> path{fs::dirName(node)};
    for (const char* folder : kSearchFolders) path.emplace_back(folder);
    if (auto it = app.find("PATH"); it != app.end()) {
        size_t start = 0;
        const std::string& own = it->second;
        while (start <= own.size()) {
            size_t end = own.find(':', start);
            if (end == std::string::npos) end = own.size();
            std::string piece = own.substr(start, end - start);
            if (!piece.empty() && std::find(path.begin(), path.end(), piece) == path.end()) path.push_back(piece);
            start = end + 1;
        }
    }
    std::string joined;
    for (const auto& p : path) joined += (joined.empty() ? "" : ":") + p;
    env["PATH"] = joined;

    if (KernelPaths::isShipped()) {
        env["TK_RUNS_DIR"] = KernelPaths::runsDir();
        env["TK_DRIVER"] = KernelPaths::driver();
    }
    return env;
}

}  // namespace mv::NodeLocator
