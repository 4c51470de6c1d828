#pragma once
// Marks a view as an open draft while `active`: the updater holds a ready restart while any draft is open.
#include "platform/ui/View.hpp"

namespace mv {

struct VondDraftMark {
    bool active = true;
    platform::ui::View operator()(const platform::ui::View& content) const;
};

}  // namespace mv
