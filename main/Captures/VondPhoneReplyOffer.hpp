#pragma once
// The strip at the top of the float right after Wild was switched on here: send the preset to every running
// session that can take it. Nothing while the offer is not due, the mode is not Wild or no session can take it.
#include "platform/ui/View.hpp"

namespace mv {

class LocalSessionsModel;
class VondAsksModel;
class WildOnThisMac;

struct VondPhoneReplyOffer {
    LocalSessionsModel* sessions = nullptr;
    VondAsksModel* asks = nullptr;
    WildOnThisMac* wild = nullptr;

    // Equal fields draw the same, so an unchanged one keeps what it made.
    bool operator==(const VondPhoneReplyOffer&) const = default;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
