#pragma once
// Agent windows that still run an older build of Mirravel's tool server, and how to move each onto the new one.
#include <string>
#include <vector>

#include "main/Sync/DaemonStatus.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct OldHelpersNotice {
    std::vector<OldHelper> helpers;
    bool chinese = false;

    static std::string headline(size_t n, bool chinese);
    static std::string item(const OldHelper& helper, bool chinese);
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const OldHelpersNotice&) const = default;
};

}  // namespace mv
