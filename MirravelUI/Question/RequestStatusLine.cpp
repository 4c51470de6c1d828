#include "MirravelUI/Question/RequestStatusLine.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvTicks.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
using Stage = RequestStatus::Stage;

ui::View RequestStatusLine::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const std::string sentence = status.sentence(lang);
    ui::View mark;
    double width = 16;
    switch (status.stage.kind) {
    case Stage::handing: mark = ui::View(RunningArc{MvColor::run(), 2}).padding(1.5); break;
    case Stage::answered: mark = MvTicks{1, MvColor::ink3()}; break;
    case Stage::delivered:
    case Stage::resulted:
        mark = MvTicks{2, MvColor::ink()};
        width = 20;
        break;
    default:
        mark = ui::Image::system(status.symbol().value_or(""))
                   .font(ui::Font::system(14, ui::Weight::semibold))
                   .foregroundColor(status.color());
        break;
    }
    auto markBox = mark.frame(ui::Frame().width(width).height(16).alignment(ui::Alignment::leading()))
                       .alignmentGuide(ui::VAlign::firstTextBaseline, [](ui::Size s) { return s.height / 2 + 4; })
                       .accessibilityHidden();
    auto text = ui::Text(sentence).modifier(mvFont(MvTextStyle::note)).foregroundColor(status.ink()).fixedSize(false, true);
    return ui::HStack(ui::VAlign::firstTextBaseline, 7, {markBox, text})
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(sentence)
        .animation(ui::Animation::easeOut(0.2), status.stage);
}

UI_PREVIEW("RequestStatusLine/every stage", ui::Size{320, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        std::vector<ui::View> rows;
        for (const auto& s :
             {RequestStatus(Stage::handing), RequestStatus(Stage::answered), RequestStatus(Stage::delivered),
              RequestStatus(Stage::resulted, "Codex"), RequestStatus(Stage::expired), RequestStatus(Stage::withdrawn),
              RequestStatus(Stage::makeStuck(l.pick("手机离线", "The phone is offline"))),
              RequestStatus(Stage::makeEnded(l.pick("代理在读到回答之前就停了", "The agent stopped before it could read the answer"), true)),
              RequestStatus(Stage::makeEnded(l.pick("已在手机上关闭", "Closed on the phone"), false))})
            rows.push_back(RequestStatusLine{s});
        return ui::VStack(ui::HAlign::leading, 8, rows).padding(12);
    });
});

}  // namespace mv
