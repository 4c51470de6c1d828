#include "MirravelUI/Question/QuestionHead.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionContext.hpp"
#include "MirravelUI/Question/QuestionImpact.hpp"
#include "MirravelUI/Question/QuestionTroubleBlock.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<std::string> QuestionHead::consequence(const QuestionItem& item, MvLanguage lang) {
    if (item.needed != QuestionNeed::now || item.defaultOption() || !item.consequence || item.consequence->empty())
        return std::nullopt;
    if (QuestionImpact::namesItsCase(*item.consequence)) return item.consequence;
    return lang.pick("未答复时：", "If you don't answer: ") + *item.consequence;
}

ui::View QuestionHead::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    std::vector<ui::View> pieces;
    if (const auto* u = std::get_if<QuestionItem::Undelivered>(&item.state))
        pieces.push_back(ui::View(QuestionTroubleBlock{item.id, u->trouble, actions}).padding(ui::Edge::bottom, 12));
    pieces.push_back(ui::Text(item.title)
                         .modifier(mvFont(MvTextStyle::anchor))
                         .foregroundColor(MvColor::ink())
                         .fixedSize(false, true)
                         .accessibilityIdentifier("question-title"));
    if (item.context && !item.context->empty())
        pieces.push_back(ui::View(QuestionContext{*item.context}).padding(ui::Edge::top, 6).id("context"));
    if (auto line = consequence(item, lang))
        pieces.push_back(ui::Text(*line)
                             .modifier(mvFont(MvTextStyle::note))
                             .fontWeight(ui::Weight::regular)
                             .foregroundStyle(ArtInk(2))
                             .fixedSize(false, true)
                             .padding(ui::Edge::top, 10)
                             .accessibilityIdentifier("question-consequence"));
    return ui::Group(pieces);
}

}  // namespace mv
