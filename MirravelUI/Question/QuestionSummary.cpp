#include "MirravelUI/Question/QuestionSummary.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionHeader.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

const QuestionItem* QuestionSummary::lead(const QuestionCardModel& model) {
    for (const auto& item : model.items)
        if (item.isOpen()) return &item;
    return model.items.empty() ? nullptr : &model.items.front();
}

std::string QuestionSummary::detail(const QuestionCardModel& model, MvLanguage lang) {
    const auto total = model.items.size();
    const auto open = std::count_if(model.items.begin(), model.items.end(), [](const QuestionItem& i) { return i.isOpen(); });
    const std::string t = std::to_string(total), o = std::to_string(open);
    if (total >= 2 && size_t(open) == total) return lang.pick(t + " 道题", t + " questions");
    if (total >= 2) return lang.pick("还剩 " + o + " 道，共 " + t + " 道", o + " of " + t + " left");
    const QuestionItem* item = lead(model);
    if (item && item->isApproval()) return lang.pick("需要你批准", "Needs your approval");
    if (!item || item->options.empty()) return lang.pick("写一句回答", "Write an answer");
    const std::string k = std::to_string(item->options.size());
    return lang.pick(k + " 个选项", k + " options");
}

ui::View QuestionSummary::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    ui::View title;
    if (const QuestionItem* item = lead(model))
        title = ui::Text(item->title)
                    .modifier(mvFont(MvTextStyle::anchor))
                    .foregroundColor(MvColor::ink())
                    .lineLimit(3)
                    .fixedSize(false, true);
    auto line = ui::Text(detail(model, lang))
                    .modifier(mvFont(MvTextStyle::note))
                    .fontWeight(ui::Weight::regular)
                    .foregroundColor(MvColor::ink3());
    return ui::VStack(ui::HAlign::leading, 8, {QuestionHeader(model, 24, false), title, line})
        .padding(16)
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityHint(lang.pick("打开回答", "Opens to answer"))
        .accessibilityAddTraits(ui::AccessibilityTrait::isButton)
        .accessibilityIdentifier("question-summary");
}

UI_PREVIEW("QuestionSummary/two open, one left, approval", ui::Size{380, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto two = samples::card(lang, {samples::choice(lang), samples::written(lang)});
        auto left = two;
        left.items[0].state = QuestionItem::Answered{lang.pick("留一周", "Keep a week")};
        auto approval = samples::card(lang, {samples::approval(lang)});
        return ui::VStack(ui::HAlign::leading, 0,
                          {QuestionSummary(two), ui::Divider(), QuestionSummary(left), ui::Divider(),
                           QuestionSummary(approval)});
    });
});

}  // namespace mv
