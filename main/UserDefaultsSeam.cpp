#include "main/UserDefaultsSeam.hpp"

#include <map>
#include <mutex>

namespace mv::UserDefaultsSeam {
namespace {
std::mutex g_mutex;
std::map<std::string, std::string>& store() {
    static std::map<std::string, std::string> m;
    return m;
}
}  // namespace

std::optional<std::string> string(const std::string& key) {
    std::lock_guard lock(g_mutex);
    auto it = store().find(key);
    if (it == store().end()) return std::nullopt;
    return it->second;
}

void setString(const std::string& key, const std::string& value) {
    std::lock_guard lock(g_mutex);
    store()[key] = value;
}

}  // namespace mv::UserDefaultsSeam
