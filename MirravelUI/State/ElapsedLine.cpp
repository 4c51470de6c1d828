#include "MirravelUI/State/ElapsedLine.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvTime.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View ElapsedLine::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    double start = since;
    // Anchored at the start, so the line changes exactly when another whole minute has passed.
    return ui::TimelineView(ui::TimelineSchedule::periodic(start, 60), [start, lang](const ui::TimelineContext& t) {
        return ui::Text(Elapsed::words(start, t.date, lang))
            .modifier(mvFont(MvTextStyle::note))
            .foregroundColor(MvColor::ink3());
    });
}

UI_PREVIEW("ElapsedLine/ninety minutes", [] {
    double now = MvTime::currentMoment();
    return ui::VStack(ui::HAlign::leading, 4,
                      {ElapsedLine{now - 30}, ElapsedLine{now - 90 * 60}, ElapsedLine{now - 3 * 86400}})
        .padding(12);
});

}  // namespace mv
