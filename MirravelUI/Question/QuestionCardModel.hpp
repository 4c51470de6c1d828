#pragma once
// One question card: who asks, in which session and task, and its items. Its owner builds a new one to change it.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Controls/MacChipModel.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"
#include "MirravelUI/Faces/Who.hpp"

namespace mv {

struct QuestionCardModel {
    std::string id;
    Who who = Who::you();
    std::string session;
    std::string taskTitle;
    std::optional<std::string> urgency;
    bool urgent = false;
    std::optional<std::string> impact;
    std::optional<std::string> machine;
    std::optional<MacChipModel> macChip;
    std::vector<QuestionItem> items;
    bool away = false;

    bool isSet() const { return items.size() > 1; }
    bool anyOpen() const;
    // Open, held or undelivered items still wait for the person.
    bool anyWaiting() const;
    const std::string& headerTitle() const { return taskTitle.empty() ? session : taskTitle; }
    // The card's one status line: the items' statuses merged, naming the card's agent when none is named.
    std::optional<RequestStatus> status(MvLanguage lang = MvLanguage::current()) const;

    bool operator==(const QuestionCardModel&) const = default;
};

// Where a card is shown.
enum class QuestionLayout { card, inline_, feed, session, answered };

// Shared constants of the card drawing, in points.
struct QuestionMetrics {
    static constexpr double radius = 14;
    static constexpr double block = 48;
    static constexpr double other = 48;
    static constexpr double gap = 8;
};

}  // namespace mv

template <>
struct std::hash<mv::QuestionCardModel> {
    std::size_t operator()(const mv::QuestionCardModel& c) const {
        return mv::detail::hashAll(c.id, c.who, c.session, c.taskTitle, c.urgency, c.urgent, c.impact, c.machine,
                                   c.macChip, c.items, c.away);
    }
};
