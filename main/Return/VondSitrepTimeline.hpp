#pragma once
// The story of one time away: a sitrep's actions as a vertical timeline (clock time, a dot on a thin rule, the
// sentence, its follow-up lines, "Needs you" where the action waits, a link to the session), then the tasks that
// moved without the person and the proposals waiting in the inbox. A pure view: no state, no loads.
#include <functional>
#include <string>

#include "main/Return/VondSitrep.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondSitrepTimeline {
    VondSitrep sitrep;
    std::function<void(const std::string& sessionKey)> openSession;

    static std::string untouched(int64_t count);
    static std::string proposals(int64_t count);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
