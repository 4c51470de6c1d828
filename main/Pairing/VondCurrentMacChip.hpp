#pragma once
// This Mac as a Mac chip, as the account's roster knows it: nothing until the roster has found this Mac and
// its place among the account's Macs, and nothing on the account's first Mac.
#include "platform/ui/View.hpp"

namespace mv {

class VondMacRoster;

struct VondCurrentMacChip {
    VondMacRoster* roster = nullptr;   // the shared roster when none is given

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const VondCurrentMacChip&) const = default;
};

}  // namespace mv
