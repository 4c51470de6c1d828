#include "main/Modes/ModeLedger.hpp"

#include "platform/base/Defaults.hpp"

namespace mv {

ModeLedger& ModeLedger::shared() {
    static ModeLedger* l = new ModeLedger();
    return *l;
}

void ModeLedger::modeChanged(const std::optional<std::string>& mode, const std::vector<FrontierSession>&, const StateFn&) {
    lastMode = mode;
    ++changes;
}

std::vector<ModeLedger::Line> ModeLedger::progress(const std::vector<FrontierSession>&, const StateFn&) { return {}; }

bool ModeLedger::saysProgress() {
    return platform::base::Defaults::standard().boolean("zuliSaysProgress").value_or(true);
}

}  // namespace mv
