#include "main/AppNames.hpp"

#include <map>
#include <mutex>

#include "main/UILanguage.hpp"
#include "platform/base/Files.hpp"

namespace mv::AppNames {
namespace {

std::map<std::string, std::string>& cache() {
    static std::map<std::string, std::string> c;
    return c;
}

std::mutex g_installedMutex;
std::map<std::string, std::string>& installed() {
    static std::map<std::string, std::string> m;
    return m;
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

namespace Installed {
void add(const std::string& bundleId, const std::string& bundlePath) {
    std::lock_guard lock(g_installedMutex);
    installed()[bundleId] = bundlePath;
}
void remove(const std::string& bundleId) {
    std::lock_guard lock(g_installedMutex);
    installed().erase(bundleId);
}
std::optional<std::string> location(const std::string& bundleId) {
    std::lock_guard lock(g_installedMutex);
    auto it = installed().find(bundleId);
    if (it == installed().end()) return std::nullopt;
    return it->second;
}
}  // namespace Installed

std::string name(const std::optional<std::string>& bundleId) {
    if (!bundleId || bundleId->empty()) return UILanguage::isChinese() ? "应用" : "App";
    auto& c = cache();
    if (auto it = c.find(*bundleId); it != c.end()) return it->second;
    std::string result = lastPiece(*bundleId);
    if (auto path = Installed::location(*bundleId)) {
        result = withoutApp(platform::base::baseName(platform::base::standardizePath(*path)));
    }
    c[*bundleId] = result;
    return result;
}

std::optional<std::string> icon(const std::string& bundleId) { return Installed::location(bundleId); }

void resetCacheForTesting() { cache().clear(); }

}  // namespace mv::AppNames
