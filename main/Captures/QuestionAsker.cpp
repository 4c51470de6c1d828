#include "main/Captures/QuestionAsker.hpp"

#include "MirravelUI/Faces/WhoAvatar.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Pairing/VondCurrentMacChip.hpp"
#include "main/Questions/QuestionView.hpp"

namespace mv {

namespace ui = platform::ui;

QuestionAsker QuestionAsker::question(const QuestionModel::Question& q, bool urgency) {
    QuestionAsker a;
    a.who = Who::agent(q.agent);
    const std::string host = VondAskHost::label(q.agent);
    auto task = q.knownAskTitle();
    // The agent's own words, on one line with every hidden character shown.
    a.title = MvVisibleText::escaped(QuestionView::clip(task ? *task + " · " + host : host), true);
    a.session = MvVisibleText::escaped(QuestionView::clip(q.sessionTitle()), true);
    a.now = urgency && q.needed == "now";
    return a;
}

ui::View QuestionAsker::body(ui::Context& ctx) const {
    const bool zh = QuestionView::isChinese(ctx);
    auto pick = [zh](const std::string& c, const std::string& e) { return zh ? c : e; };
    std::vector<ui::View> lines;
    lines.push_back(ui::Text(title)
                        .fontWeight(ui::Weight::semibold)
                        .modifier(mvFont(MvTextStyle::body))
                        .foregroundColor(MvColor::ink())
                        .lineLimit(1));
    if (session)
        lines.push_back(ui::Text(pick("在会话「" + *session + "」里问的", "Asked in “" + *session + "”"))
                            .fontWeight(ui::Weight::regular)
                            .modifier(mvFont(MvTextStyle::note))
                            .foregroundColor(MvColor::ink3())
                            .lineLimit(1));
    // This Mac's chip: nothing until the roster knows this Mac's place, and nothing on the account's first Mac.
    lines.push_back(VondCurrentMacChip{roster});
    std::vector<ui::View> row{WhoAvatar(who, std::nullopt, 34.0), ui::VStack(ui::HAlign::leading, 2, std::move(lines)).layoutPriority(1),
                              ui::Spacer(8)};
    if (now)
        row.push_back(ui::Text(pick("现在就要", "Needed now"))
                          .modifier(mvFont(MvTextStyle::note))
                          .foregroundColor(MvColor::you())
                          .lineLimit(1)
                          .fixedSize()
                          .accessibilityIdentifier("question-needed-now"));
    return ui::HStack(ui::VAlign::top, 10, std::move(row))
        .frame(ui::Frame().minHeight(34))
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityIdentifier("question-asker");
}

}  // namespace mv
