#pragma once
// A row of mutually exclusive choices, one selected.
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/View.hpp"

namespace mv {

struct SegmentedSwitch {
    struct Option {
        std::string id, label;
    };
    std::vector<Option> options;
    platform::ui::Binding<std::string> selection;
    SegmentedSwitch(std::vector<std::pair<std::string, std::string>> pairs, platform::ui::Binding<std::string> selection);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
