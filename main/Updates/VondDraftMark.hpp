#pragma once
// Marks a sheet as an open draft while `active`: a ready update waits while any draft is open. The sheet keeps
// one identifier for its life; it leaves the set when `active` turns false or the sheet goes.
#include "platform/ui/View.hpp"

namespace mv {

struct VondDraftMark {
    bool active = true;
    platform::ui::View operator()(const platform::ui::View& content) const;
};

}  // namespace mv
