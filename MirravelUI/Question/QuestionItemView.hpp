#pragma once
// The classic view of one question or approval request inside a card: the open frame (counter, title, command box,
// context, impact and the answer area), the inline chat-like form with reply pills, the approval block with its
// frozen tiles, and the settled forms with Withdraw. The newer design hands it settled items and questions that
// take several answers, with `v4` on. It shows what the item says and acts only through the card's actions.
#include <optional>
#include <utility>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionItemView {
    static constexpr double radius = 13;  // the classic answer controls; the newer look's send and undo use 14

    QuestionItem item;
    std::optional<std::pair<int, int>> number;  // (position from 1, count) in the card
    std::optional<std::string> impact;
    ApproveStyle style;
    QuestionLayout layout = QuestionLayout::card;
    bool busy = false;
    QuestionCardActions actions;
    bool commandOpen = false;  // the command box's first state (also open when the item asks for it)
    bool v4 = false;

    QuestionItemView(QuestionItem item, std::optional<std::pair<int, int>> number, std::optional<std::string> impact,
                     ApproveStyle style, QuestionLayout layout, bool busy, QuestionCardActions actions,
                     bool commandOpen, bool v4)
        : item(std::move(item)), number(number), impact(std::move(impact)), style(std::move(style)), layout(layout),
          busy(busy), actions(std::move(actions)), commandOpen(commandOpen), v4(v4) {}

    // The counter's words: "2 of 3".
    static std::string counterWords(int position, int count, MvLanguage lang);
    // The picks that name options of the item, in the ordered options' order.
    static std::vector<std::string> chosen(const QuestionItem& item, const std::set<std::string>& picks);
    // The send control's words for a count of picks plus a written answer.
    static std::string sendWords(int count, MvLanguage lang);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    // Compared by what it shows; the closures and the view's own state take no part.
    bool operator==(const QuestionItemView& o) const {
        return item == o.item && number == o.number && impact == o.impact && style == o.style && layout == o.layout &&
               busy == o.busy && v4 == o.v4;
    }
};

}  // namespace mv
