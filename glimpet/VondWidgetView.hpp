#pragma once
// The small widget: the state glyph and the number of requests that wait, the state line, the asks in
// progress and the first ask's title; "—" and "Status unavailable" when the glance is missing, old, or off.
#include <optional>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "main/Records/VondGlance.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondWidgetView {
    std::optional<VondGlance> g;

    // What a glance amounts to at a moment.
    struct Look {
        bool available = false;
        StateKind kind = StateKind::wait;
        bool operator==(const Look&) const = default;
    };
    // A glance this old is no longer current.
    static constexpr double staleAfter = 900;
    // A glance dated further ahead than this comes from a clock that was set back (or from a file nobody
    // should trust), not from a fresh write: it would otherwise show as current until the clock caught up.
    static constexpr double aheadAllowance = 60;
    static Look look(const std::optional<VondGlance>& g, double now);

    // A count as the widget prints it: on one line, never negative, capped where the small widget runs out of
    // width ("99,999+").
    static constexpr int shownCap = 99999;
    static std::string count(int n);

    // The part of the first ask's title that is laid out: far more than two caption lines show.
    static constexpr size_t titleGraphemes = 240;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
