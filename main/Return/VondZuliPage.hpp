#pragma once
// The companion's page in the main window: every time away as a handover card, newest first, under Today,
// Yesterday and Earlier. It merges this Mac's shift log with the account's sitreps (those no shift carries),
// keeps the week line above, shows 30 cards until more are asked for, pages back through older sitreps, loads a
// card's story when it comes into view, and opens the sitrep that the search asks for. Before the first time
// away, Zuli invites the person to leave, with a button that covers the screen.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Return/HandoverCard.hpp"
#include "main/Records/ShiftLog.hpp"
#include "main/Return/VondSitrep.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class HandoverModel;
class VondSitreps;

struct VondZuliPage {
    static constexpr size_t kShown = 30;

    HandoverModel* handover = nullptr;   // the shared ones when none
    VondSitreps* sitreps = nullptr;
    std::function<double()> now;         // the run loop's clock when none

    struct Day {
        std::string title;
        std::vector<ShiftRecord> records;
        bool operator==(const Day&) const = default;
    };

    // The shift log, then the sitreps no shift carries, newest return first.
    std::vector<ShiftRecord> records() const;
    static std::vector<ShiftRecord> merge(const std::vector<ShiftRecord>& log, const std::vector<VondSitrep>& history);
    static ShiftRecord record(const VondSitrep& sitrep);
    static std::vector<Day> days(const std::vector<ShiftRecord>& records, double now, const platform::base::Calendar& calendar);
    static bool isSitrepCard(const ShiftRecord& record);
    static platform::ui::View empty();

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    HandoverModel& handoverModel() const;
    VondSitreps& loader() const;
    platform::ui::View card(platform::ui::Context& ctx, const ShiftRecord& record, const std::vector<ShiftRecord>& all,
                            platform::ui::State<std::optional<std::string>> expanded) const;
};

}  // namespace mv
