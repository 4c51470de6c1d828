#include "main/Return/ZuliChecks.hpp"

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv::ZuliChecks {

void bump(const std::string& counter, platform::base::Defaults& defaults) {
    auto counters = defaults.dictionary("zuliChecks").value_or(platform::base::Json::object());
    if (!counters.is_object()) counters = platform::base::Json::object();
    int64_t n = counters.contains(counter) && counters[counter].is_number_integer() ? counters[counter].get<int64_t>() : 0;
    counters[counter] = n + 1;
    defaults.setDictionary("zuliChecks", counters);
}

namespace b = platform::base;

bool addToDiagnostics(const std::string& path, b::Defaults& defaults) {
    auto text = b::readRange(path, 0, 64 << 20);
    if (!text) return false;
    auto j = b::parse(*text);
    if (!j || !j->is_object()) return false;
    auto counters = defaults.dictionary("zuliChecks").value_or(b::Json::object());
    b::Json checks = b::Json::object();
    for (auto& [k, v] : counters.items())
        if (v.is_number_integer()) checks[k] = v;
    (*j)["vondLocalChecks"] = checks;
    (*j)["zuliPackage"] = "none";
    auto mode = b::mode(path).value_or(0600);
    return b::writeAtomic(path, j->dump(2) + "\n", mode);
}

}  // namespace mv::ZuliChecks
