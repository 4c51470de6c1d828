#include "main/Operations/VondOperationsSection.hpp"

namespace mv::VondOperationsSection {

std::optional<RunState> externalRun(const ConsoleModel& model, const InboxRunner& inbox) {
    if (inbox.active.get()) return std::nullopt;
    if (model.phase.get() == ConsoleModel::Phase::running && model.current.get() && model.current.get()->runnerPid)
        return model.current.get();
    return std::nullopt;
}

}  // namespace mv::VondOperationsSection
