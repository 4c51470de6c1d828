#include "MirravelUI/Question/ClickToApprove.hpp"

#include <memory>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvKey.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

// The counting form: the seconds left, redrawn four times a second from the start, and the cancel button.
ui::View counting(const ApprovalCountdown& countdown, MvTextStyle style, MvLanguage lang, std::function<void()> cancel,
                  double now) {
    const double start = countdown.startedAt.value_or(now);
    return ui::TimelineView(ui::TimelineSchedule::periodic(start, 0.25), [=](const ui::TimelineContext& t) {
        const int n = countdown.remaining(t.date).value_or(0);
        auto cancelButton = ui::Button(ui::Text(lang.pick("取消批准", "Cancel approval"))
                                           .modifier(mvFont(MvTextStyle::body))
                                           .padding(ui::Edge::horizontal, 12)
                                           .frame(ui::Frame().minHeight(32))
                                           .background(ui::ShapeStyle(MvColor::fill()), ui::Capsule()),
                                       cancel)
                                .buttonStyle(ui::ButtonStyle::plain)
                                .modifier(mvKeyboardShortcut(MvKey::escape, ui::EventModifiers::none));
        return ui::HStack(ui::VAlign::center, 8,
                          {ui::Text(ApprovalWords::pending(n, lang)).modifier(mvFont(style)), cancelButton});
    });
}

}  // namespace

ui::View ClickToApprove::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    auto redraws = ctx.state<int>("countdownChanges", 0);
    auto slot = ctx.state<std::shared_ptr<ApprovalCountdownRun>>("countdown", nullptr);
    if (!*slot) {
        auto run = std::make_shared<ApprovalCountdownRun>();
        // The run lives in this control's view state: when the control goes, the run and its wait go with it.
        run->changed = [redraws] { redraws.set(redraws.get() + 1); };
        slot.set(run);
    }
    std::shared_ptr<ApprovalCountdownRun> run = *slot;
    auto owner = ctx.stateObject<std::shared_ptr<std::string>>("countdownFor", [&] { return std::make_shared<std::string>(requestId); });
    if (**owner != requestId) {
        **owner = requestId;
        run->cancel();
    }
    // A hidden panel keeps its tree: a countdown nobody can see or cancel must not approve.
    if (!ctx.env(ui::env::windowOnScreen) && run->running()) run->cancel();
    const MvTextStyle style = compact ? MvTextStyle::body : MvTextStyle::row;

    ui::View content;
    if (!run->running()) {
        ui::Shape shape = radius ? ui::RoundedRectangle(*radius) : ui::Capsule();
        ui::Frame frame = ui::Frame().minHeight(compact ? 36 : 46);
        if (!compact) frame.maxWidth(ui::infinity);
        auto label = ui::Text(title)
                         .modifier(mvFont(style))
                         .fontWeight(ui::Weight::semibold)
                         .foregroundColor(MvColor::onInk())
                         .padding(ui::Edge::horizontal, 14)
                         .frame(frame)
                         .background(ui::ShapeStyle(MvColor::ink()), shape);
        auto approveNow = approve;
        content = ui::Button(label, [run, approveNow] { run->start(approveNow); })
                      .buttonStyle(ui::ButtonStyle::plain)
                      .modifier(mvKeyboardShortcut(MvKey::return_, compact ? ui::EventModifiers::none
                                                                           : ui::EventModifiers::command));
    } else {
        content = counting(run->countdown(), style, lang, [run] { run->cancel(); }, ctx.now());
    }
    return content.onDisappear([run] { run->removed(); });
}

namespace {

// The counting form at a moment of a countdown, for the previews.
struct CountingSample {
    double elapsed;
    ui::View body(ui::Context& ctx) const {
        return counting(ApprovalCountdown(ctx.now() - elapsed), MvTextStyle::row, ctx.env(mvLanguage), [] {}, ctx.now());
    }
};

}  // namespace

namespace {
// The idle control in the picture's language, with the titles the cards give it.
struct IdleSample {
    ui::View body(ui::Context& ctx) const {
        const MvLanguage lang = ctx.env(mvLanguage);
        return ui::VStack(ui::HAlign::leading, 10,
                          {ClickToApprove{lang.pick("允许 ⌘⏎", "Allow ⌘⏎"), false, 13, [] {}},
                           ClickToApprove{lang.pick("允许", "Allow"), true, std::nullopt, [] {}}});
    }
};
}  // namespace

UI_PREVIEW("ClickToApprove/idle", ui::Size{320, 0}, [] { return ui::view(IdleSample{}).padding(12); });

UI_PREVIEW("ClickToApprove/counting 3 2 1", ui::Size{420, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 10,
                      {ui::view(CountingSample{0.1}), ui::view(CountingSample{1.2}), ui::view(CountingSample{2.6})})
        .padding(12);
});

}  // namespace mv
