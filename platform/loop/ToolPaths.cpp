#include "platform/loop/ToolPaths.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::loop {

namespace {
std::mutex g_mu;
std::map<std::string, std::string>& overrides() {
    static auto* m = new std::map<std::string, std::string>();
    return *m;
}
}  // namespace

std::string ToolPaths::resolve(const std::string& fixedPath) {
    {
        std::lock_guard lock(g_mu);
        auto it = overrides().find(fixedPath);
        if (it != overrides().end()) return it->second;
    }
    if (const char* env = std::getenv("MIRRAVEL_TOOL_PATHS")) {
        std::string s = env;
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find(';', start);
            if (end == std::string::npos) end = s.size();
            std::string item = s.substr(start, end - start);
            size_t eq = item.find('=');
            if (eq != std::string::npos && item.substr(0, eq) == fixedPath && eq + 1 < item.size())
                return item.substr(eq + 1);
            start = end + 1;
        }
    }
    return fixedPath;
}

void ToolPaths::set(const std::string& fixedPath, const std::string& replacement) {
    std::lock_guard lock(g_mu);
    overrides()[fixedPath] = replacement;
}

void ToolPaths::clear(const std::string& fixedPath) {
    std::lock_guard lock(g_mu);
    overrides().erase(fixedPath);
}

void ToolPaths::clearAll() {
    std::lock_guard lock(g_mu);
    overrides().clear();
}

ToolPaths::Override::Override(std::string f, const std::string& replacement) : fixed(std::move(f)) {
    ToolPaths::set(fixed, replacement);
}

ToolPaths::Override::~Override() { ToolPaths::clear(fixed); }

}  // namespace platform::loop
