#include "MirravelUI/Question/QuestionImpact.hpp"

#include <array>
#include <string_view>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "platform/base/Text.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
// A plain prefix test, so "impacts ..." counts too.
constexpr std::array<std::string_view, 13> kImpactCasePhrases{
    "未答复时", "不答", "不回答", "答了", "回答了", "影响", "if you", "if not", "unanswered",
    "no answer", "without an answer", "means", "impact"};
}  // namespace

bool QuestionImpact::namesItsCase(const std::string& text) {
    const std::string lower = platform::base::Text::lowercase(text);
    for (auto phrase : kImpactCasePhrases)
        if (std::string_view(lower).substr(0, phrase.size()) == phrase) return true;
    return false;
}

ui::View QuestionImpact::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const std::string label = namesItsCase(impact) ? "" : lang.pick("影响  ", "Impact  ");
    ui::Text line = ui::Text(label).fontWeight(ui::Weight::semibold).foregroundColor(inline_ ? MvColor::ink2() : MvColor::ink()) +
                    ui::Text(impact).foregroundColor(inline_ ? MvColor::ink3() : MvColor::ink2());
    ui::View v = ui::View(line).modifier(mvFont(inline_ ? MvTextStyle::note : MvTextStyle::body));
    if (inline_) v = v.fontWeight(ui::Weight::regular);
    return v.fixedSize(false, true).accessibilityIdentifier("question-impact");
}

UI_PREVIEW("QuestionImpact/card and inline", ui::Size{340, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        const std::string plain = lang.pick("迁移会停在第三步，今晚的发布要往后推。", "The migration stops at step three and tonight's release waits.");
        const std::string named = lang.pick("不回答的话，Agent 会先跳过这张表。", "If you don't answer, the agent skips this table for now.");
        return ui::VStack(ui::HAlign::leading, 10, {QuestionImpact(plain), QuestionImpact(named),
                                                    QuestionImpact(plain, true), QuestionImpact(named, true)})
            .padding(16);
    });
});

}  // namespace mv
