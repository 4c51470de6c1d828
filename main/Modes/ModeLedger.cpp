#include "main/Modes/ModeLedger.hpp"

#include <algorithm>

#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"

namespace mv {

ModeLedger& ModeLedger::shared() {
    static ModeLedger* l = new ModeLedger();
    return *l;
}

void ModeLedger::modeChanged(const std::optional<std::string>& mode, const std::vector<FrontierSession>&, const StateFn&) {
    lastMode = mode;
    ++changes;
}

void ModeLedger::noteSeen(const std::vector<FrontierSession>& sessions, const StateFn& state) {
    for (auto& s : sessions)
        if (state(s) == "stopped" && std::find(seenStopped.begin(), seenStopped.end(), s.id) == seenStopped.end())
            seenStopped.push_back(s.id);
    platform::base::Json ids = platform::base::Json::array();
    for (auto& id : seenStopped) ids.push_back(id);
    platform::base::Defaults::standard().set("modeLedgerSeenStopped", platform::base::DefaultsValue::array(ids));
}

std::vector<ModeLedger::Line> ModeLedger::progress(const std::vector<FrontierSession>&, const StateFn&) { return {}; }

bool ModeLedger::saysProgress() {
    return platform::base::Defaults::standard().boolean("zuliSaysProgress").value_or(true);
}

}  // namespace mv
