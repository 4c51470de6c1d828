#include "main/Sync/AppNames.hpp"

#include <map>

#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Files.hpp"

namespace mv::AppNames {
namespace {

std::map<std::string, std::string>& cache() {
    static std::map<std::string, std::string> c;
    return c;
}

std::string lastPiece(const std::string& id) {
    std::string last;
    size_t start = 0;
    while (start <= id.size()) {
        size_t end = id.find('.', start);
        if (end == std::string::npos) end = id.size();
        if (end > start) last = id.substr(start, end - start);
        start = end + 1;
    }
    return last.empty() ? id : last;
}

std::string withoutApp(std::string s) {
    for (size_t at; (at = s.find(".app")) != std::string::npos;) s.erase(at, 4);
    return s;
}

}  // namespace

std::string name(const std::optional<std::string>& bundleId) {
    if (!bundleId || bundleId->empty()) return UILanguage::isChinese() ? "应用" : "App";
    auto& c = cache();
    if (auto it = c.find(*bundleId); it != c.end()) return it->second;
    std::string result = lastPiece(*bundleId);
    if (auto path = platform::appkit::Workspace::shared().urlForApplication(*bundleId)) {
        result = withoutApp(platform::base::baseName(platform::base::standardizePath(*path)));
    }
    c[*bundleId] = result;
    return result;
}

std::optional<std::string> icon(const std::string& bundleId) { return platform::appkit::Workspace::shared().urlForApplication(bundleId); }

void resetCacheForTesting() { cache().clear(); }

}  // namespace mv::AppNames
