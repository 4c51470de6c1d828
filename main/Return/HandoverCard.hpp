#pragma once
// The handover card: one shift when the person is back (how long they were away, its counts, why work stopped,
// the sitrep's lead with its expandable timeline, the companion's sign-off) with "Go to that session" and "Make a
// card". Placed in the float or on the companion's page; every value and action is given.
#include <functional>
#include <optional>
#include <string>

#include "main/Records/ShiftLog.hpp"
#include "main/Return/VondSitrep.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// The counts of a shift in one line: done · stopped · needs you, "–" while unknown.
struct HandoverNumbers {
    std::optional<HandoverCounts> counts;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

struct HandoverCard {
    enum class Place { float_, page };

    ShiftRecord record;
    std::optional<VondSitrep> story;
    bool loading = false;
    bool failed = false;
    bool longest = false;
    Place place = Place::float_;
    platform::ui::Binding<bool> open;
    std::function<void()> goToSession;   // none: no button
    std::function<void()> makeCard;
    std::function<void()> dismiss;       // none: no button
    std::function<void()> retry;
    std::function<void(const std::string&)> openSession = defaultOpenSession;

    static void defaultOpenSession(const std::string& key);
    // The head's accessibility label.
    static std::string headLabel(const ShiftRecord& record, bool longest);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
