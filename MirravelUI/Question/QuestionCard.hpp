#pragma once
// The card of one agent's pending questions and approval requests: a header, the items one under another and a fold
// for the items that can wait. It draws the newer design everywhere except inline cards of questions alone and
// click-style cards outside the Mac panel, which get the classic one. It keeps only whether the person opened or
// closed the fold; everything else comes from the model, and every action leaves through the card's actions. The
// surface that holds it supplies its background, border and corners.
#include <optional>
#include <set>
#include <string>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionCard {
    QuestionCardModel model;
    QuestionLayout layout = QuestionLayout::card;
    ApproveStyle style = ApproveStyle::makeHold(std::nullopt, PhoneApproveMode::faceTap);
    std::set<std::string> busy;  // items whose answer is being handed over right now
    QuestionCardActions actions = QuestionCardActions::inert();

    explicit QuestionCard(QuestionCardModel model, QuestionLayout layout = QuestionLayout::card,
                          ApproveStyle style = ApproveStyle::makeHold(std::nullopt, PhoneApproveMode::faceTap),
                          std::set<std::string> busy = {}, QuestionCardActions actions = QuestionCardActions::inert())
        : model(std::move(model)), layout(layout), style(std::move(style)), busy(std::move(busy)),
          actions(std::move(actions)) {}

    // Inline and holding questions alone (a model without items counts as inline in the inline layout).
    bool isInline() const;
    // The newer design by the card's own inputs; the Mac panel also draws it for every card but inline ones.
    bool usesV4() const;
    bool drawsV4(bool onMac) const { return usesV4() || (onMac && !isInline()); }

    // The fold row's words and spoken label for N items that can wait.
    static std::string laterWords(int count, bool away, MvLanguage lang);
    static std::string laterSpoken(int count, bool expanded, MvLanguage lang);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
