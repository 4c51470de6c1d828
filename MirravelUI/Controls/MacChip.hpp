#pragma once
// The tinted capsule that names the Mac a piece of work belongs to.
#include "MirravelUI/Controls/MacChipModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct MacChip {
    MacChipModel model;
    bool always = false;
    MacChip(MacChipModel model, bool always = false) : model(std::move(model)), always(always) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MacChip&) const = default;
};

}  // namespace mv
