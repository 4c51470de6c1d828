#pragma once
// One task-tracking piece of a host in its section: name, file, state word and the switch that only proposes
// (the show-before-write sheet confirms); the text that was or will be written folds open under it.
#include <optional>
#include <string>

#include "main/Records/HostToolsModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct PieceRow {
    HostToolsModel* setup = nullptr;
    HostToolsModel::Change change;

    // The text the row can show: what is in place, the person's own edit, or none while nothing is there.
    static std::optional<std::string> shownText(const HostToolsModel::Change& change);
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
