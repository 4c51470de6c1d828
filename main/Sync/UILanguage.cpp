#include "main/Sync/UILanguage.hpp"

#include <atomic>
#include <mutex>

#include "platform/base/Locale.hpp"

namespace mv::UILanguage {
namespace {

std::atomic<int> g_forced{-1};  // -1 none, 0 English, 1 Chinese
std::mutex g_regionMutex;
std::optional<std::string> g_forcedRegion;
bool g_regionForced = false;

bool computedIsChinese() {
    static const bool value = isChineseFor(platform::base::Locale::preferredLanguages());
    return value;
}

std::string computedLocale() {
    static const std::string value = localeFor(computedIsChinese(), platform::base::Locale::regionCode());
    return value;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool isChineseFor(const std::vector<std::string>& preferredLanguages) {
    if (preferredLanguages.empty()) return false;
    const std::string& first = preferredLanguages.front();
    return first.size() >= 2 && lower(first[0]) == 'z' && lower(first[1]) == 'h';
}

std::string localeFor(bool chinese, const std::optional<std::string>& region) {
    std::string out = chinese ? "zh-Hans" : "en";
    if (region && !region->empty()) out += "_" + *region;
    return out;
}

bool isChinese() {
    int forced = g_forced.load();
    if (forced >= 0) return forced == 1;
    return computedIsChinese();
}

std::string locale() {
    int forced = g_forced.load();
    if (forced >= 0) {
        std::lock_guard lock(g_regionMutex);
        if (g_regionForced) return localeFor(forced == 1, g_forcedRegion);
        return localeFor(forced == 1, platform::base::Locale::regionCode());
    }
    return computedLocale();
}

Override::Override(bool chinese, std::optional<std::string> region) : m_previous(g_forced.load()) {
    std::lock_guard lock(g_regionMutex);
    m_previousRegion = g_forcedRegion;
    g_forcedRegion = std::move(region);
    g_regionForced = g_forcedRegion.has_value();
    g_forced.store(chinese ? 1 : 0);
}

Override::~Override() {
    std::lock_guard lock(g_regionMutex);
    g_forcedRegion = m_previousRegion;
    g_regionForced = g_forcedRegion.has_value();
    g_forced.store(m_previous);
}

}  // namespace mv::UILanguage
