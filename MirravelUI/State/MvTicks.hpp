#pragma once
// One or two check marks beside finished items; rows line up whether they show one or two.
#include "platform/ui/View.hpp"

namespace mv {

struct MvTicks {
    int count = 1;
    platform::ui::Color color;
    static constexpr double doubleWidth = 20;
    static constexpr double singleWidth = 14;

    int marks() const { return count >= 2 ? 2 : 1; }
    double width() const { return count >= 2 ? doubleWidth : singleWidth; }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MvTicks&) const = default;
};

}  // namespace mv
