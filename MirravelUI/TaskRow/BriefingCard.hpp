#pragma once
// What happened to the person's tasks over one period, one row per event, grouped by what each event asks of
// the person; chips narrow it to one group, and a pending approval or question can be answered in place.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "MirravelUI/TaskRow/BriefRow.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct BriefingCard {
    std::optional<std::string> lead;
    std::optional<std::string> sub;
    std::vector<BriefWindow> windows;
    platform::ui::Binding<std::string> window = platform::ui::Binding<std::string>::constant("");
    std::vector<BriefRow> rows;
    BriefData data = BriefData::current;
    bool showChips = true;
    bool inlineActions = true;
    ApproveStyle approveStyle = ApproveStyle::makeClick();
    std::function<void(const BriefRow&)> open;
    std::function<void(const BriefRow&)> approve;
    std::function<void(const BriefRow&, int)> answer;

    // The line shown for a data state when nothing is listed, and whether it is the calm one.
    static std::pair<std::string, bool> emptyLine(BriefData data, MvLanguage language);
    // The groups that have rows, in the groups' order; and those shown under a filter.
    static std::vector<BriefGroup> present(const std::vector<BriefRow>& rows);
    static std::vector<BriefGroup> shown(const std::vector<BriefRow>& rows, std::optional<BriefGroup> filter);
    static platform::ui::Animation filterMotion() { return platform::ui::Animation::easeOut(0.2); }

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    platform::ui::View row(const BriefRow& r, MvLanguage lang, double now) const;
    platform::ui::View inline_(const BriefRow& r, MvLanguage lang) const;
};

}  // namespace mv
