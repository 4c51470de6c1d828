#pragma once
// One verification check of a host's task tracking: its name, detail and a toned result.
#include <string>

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct CheckRow {
    HostToolsModel::Check check;
    std::string host;   // the host's display name

    static std::string stateText(const std::string& state);
    static StatusTone tone(const HostToolsModel::Check& check);
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const CheckRow&) const = default;
};

}  // namespace mv
