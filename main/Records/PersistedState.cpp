#include "main/Records/PersistedState.hpp"

#include "main/Sync/KernelPaths.hpp"

#include <cmath>

#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;

std::string PersistedState::path() {
    return KernelPaths::supportDir() + "/console-state.json";
}

std::optional<PersistedState> PersistedState::load() {
    auto text = b::readRange(path(), 0, 64 * 1024);
    if (!text) return std::nullopt;
    auto j = b::parse(*text);
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find("firstLaunchAt");
    if (it == j->end() || !it->is_string()) return std::nullopt;
    // Internet date-time with whole seconds only, as the encoder writes it.
    auto t = b::parseISOWithoutFraction(it->get<std::string>());
    if (!t) return std::nullopt;
    return PersistedState{*t};
}

PersistedState PersistedState::loadOrCreate(double now) {
    if (auto s = load()) return *s;
    PersistedState fresh{std::floor(now)};
    fresh.save();
    return fresh;
}

void PersistedState::save() const {
    std::string file = path();
    b::makeDirs(b::dirName(file), 0700);
    b::Json j = b::Json::object();
    j["firstLaunchAt"] = b::isoUTC(std::floor(firstLaunchAt));
    b::writeAtomic(file, j.dump(2) + "\n", 0600);
}

}  // namespace mv
