#pragma once
// The story of one time away: a sitrep's actions as a vertical timeline (clock time, a dot on a thin rule, the
// sentence, its follow-up lines, "Needs you" where the action waits, a link to the session), then the tasks that
// moved without the person and the proposals waiting in the inbox. A pure view: no state, no loads. The rows are
// made as they scroll into sight, so a sitrep of thousands of actions costs what is on the screen.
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
    // The service's text as a view lays it out: at most kShownBytes of it, then "…".
    static constexpr size_t kShownBytes = 2000;
    static std::string shown(const std::string& text);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
