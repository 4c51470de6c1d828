#include "main/Captures/VondRequestCard.hpp"

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Board/VondAskHost.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

std::string VondRequestCard::headline(const QuestionModel::Question& q) {
    if (q.isApproval()) {
        if (auto summary = QuestionView::firstLine(q.approval->summary)) return *summary;
        return VondAskHost::label(q.agent) + " " + QuestionView::approvalTitle(q.approval->tool);
    }
    return QuestionView::firstLine(q.question).value_or(q.sessionTitle());
}

ui::View VondRequestCard::body(ui::Context& ctx) const {
    if (!question) return ui::EmptyView();
    bool zh = shellChinese(ctx);
    const auto& q = *question;
    std::string who = VondAskHost::label(q.agent);
    std::string context = !taskTitle.empty() ? taskTitle : q.knownAskTitle().value_or(q.sessionTitle());
    std::vector<ui::View> head{ui::view(StateGlyph{StateKind::you, 13}).accessibilityHidden(),
                               ui::Text(who + (zh ? " 需要你" : " needs you"))
                                   .modifier(mvFont(MvTextStyle::note))
                                   .fontWeight(ui::Weight::semibold)
                                   .foregroundColor(MvColor::ink2()),
                               ui::Spacer(0)};
    std::vector<ui::View> column{
        ui::HStack(ui::VAlign::center, 6, std::move(head)),
        ui::Text(headline(q)).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink()).lineLimit(3).fixedSize(false, true)};
    if (!context.empty() && context != who)
        column.push_back(ui::Text(context).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3()).lineLimit(1));
    auto id = q.id;
    column.push_back(ui::HStack({ui::Spacer(0),
                                 ui::Button(q.isApproval() ? (zh ? "去批准" : "Review") : (zh ? "去回答" : "Answer"),
                                            [open = openQuestion, id] {
                                                if (open) open(id);
                                            })
                                     .buttonStyle(InkButtonStyle(true))
                                     .accessibilityIdentifier("request-card-open")}));
    return ui::VStack(ui::HAlign::leading, 6, std::move(column))
        .padding(12)
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .background(MvColor::card(), ui::RoundedRectangle(12))
        .overlay(ui::RoundedRectangle(12).strokeBorder(MvColor::hair(), 0.5))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("request-card");
}

}  // namespace mv
