#pragma once
// Grey placeholder lines while content loads.

#include "platform/ui/View.hpp"

namespace mv {

struct MvSkeleton {
    int lines = 1;
    explicit MvSkeleton(int lines) : lines(lines < 1 ? 1 : lines) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MvSkeleton&) const = default;
};

}  // namespace mv
