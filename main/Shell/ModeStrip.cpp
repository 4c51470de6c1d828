#include "main/Shell/ModeStrip.hpp"
#include <algorithm>
#include "platform/base/Json.hpp"
#include "main/Sync/VondMode.hpp"

#include <cmath>
#include <memory>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/TaskRow/BriefRow.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondRequestCard.hpp"
#include "main/Modes/ModeRequest.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/ISO.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

double ModeStrip::timeNow(double fixed) { return fixed > 0 ? fixed : platform::loop::Clock::current().now(); }

double ModeStrip::wakeInRange(double wakeAt, double at) {
    if (!std::isfinite(wakeAt)) return at + 60;
    return std::clamp(wakeAt, at + 60, at + 57600);
}

double ModeStrip::defaultWake(double now) {
    double at = platform::base::Calendar::current().nextTime(now, 7, 30);
    if (!std::isfinite(at) || at - now > 57600) return now + 28800;
    return at;
}

namespace {

bool modeStripMotionAllowed(ui::Context& ctx) {
    return !ctx.env(ui::env::reduceMotion) && platform::appkit::Application::shared().isActive() &&
           !platform::appkit::Workspace::shared().accessibilityDisplayShouldReduceMotion();
}

ui::View modeStripSegment(ui::Context& ctx, const std::string& title, const std::string& value, bool selected,
                          std::function<void()> action) {
    auto label = ui::Text(title)
                     .font(ui::Font::system(11.5, ui::Weight::semibold))
                     .foregroundColor(selected ? MvColor::onInk() : MvColor::ink2())
                     .padding(ui::Edge::horizontal, 11)
                     .padding(ui::Edge::vertical, 3.5)
                     .background(ui::Capsule().fill(selected ? MvColor::ink() : ui::Color::clear()));
    std::optional<ui::Animation> motion;
    if (modeStripMotionAllowed(ctx)) motion = ui::Animation::spring(0.42, 0.84, 0);
    return ui::Button(label, [selected, action] {
               if (!selected) action();
           })
        .buttonStyle(ui::ButtonStyle::plain)
        .animation(motion, selected)
        .accessibilityAddTraits(selected ? ui::AccessibilityTrait::isSelected : ui::AccessibilityTrait::none)
        .accessibilityIdentifier("mode." + value);
}

}  // namespace

ui::View ModeStrip::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto& board = asks ? *asks : VondAsksModel::shared();
    auto& away = wild ? *wild : WildOnThisMac::shared();
    auto request = this->request ? this->request
                                 : ctx.stateObject<std::shared_ptr<ModeRequest>>("request", [] { return std::make_shared<ModeRequest>(); }).get();
    auto bedtime = ctx.state<bool>("bedtime", false);
    const double at = now > 0 ? now : ctx.now();
    auto wakeAt = ctx.stateObject<double>("wakeAt", [at] { return defaultWake(at); });
    ModeRequest* wildRequest = &away.request;
    const bool sending = request->sending.get() || wildRequest->sending.get();

    auto send = [request](const std::string& m, std::optional<double> wake, std::optional<int> start) {
        request->send(m, wake, start, platform::base::Json::object(), {}, [](bool) {});
    };

    std::vector<ui::View> row;
    if (mode.mode == "sleep") {
        row.push_back(ui::Label(mode.line(zh), "bed.double.fill")
                          .font(ui::Font::system(11.5, ui::Weight::semibold))
                          .foregroundColor(MvColor::ink())
                          .lineLimit(1)
                          .padding(ui::Edge::horizontal, 10)
                          .frame(ui::Frame().height(26))
                          .background(ui::Capsule().fill(MvColor::fill()))
                          .accessibilityIdentifier("mode.sleepLabel"));
        row.push_back(ui::Button(ui::Text(zh ? "起床" : "Wake up")
                                     .font(ui::Font::system(11.5, ui::Weight::semibold))
                                     .foregroundColor(MvColor::ink2()),
                                 [send] { send("build", std::nullopt, std::nullopt); })
                          .buttonStyle(ui::ButtonStyle::plain)
                          .accessibilityIdentifier("mode.wake"));
    } else {
        auto sleepAction = [next = mode.next, fixed = now, wakeAt, bedtime] {
            std::optional<double> pre;
            if (next && next->wake_at) pre = ISO::parse(*next->wake_at);
            wakeAt.set(pre ? *pre : defaultWake(timeNow(fixed)));
            bedtime.set(true);
        };
        auto moon = ui::Button(ui::Image::system("moon")
                                   .font(ui::Font::system(11, ui::Weight::semibold))
                                   .foregroundColor(MvColor::ink2())
                                   .padding(ui::Edge::horizontal, 9)
                                   .padding(ui::Edge::vertical, 3.5)
                                   .contentShape(ui::Capsule()),
                               sleepAction)
                        .buttonStyle(ui::ButtonStyle::plain)
                        .accessibilityLabel(zh ? "睡前一问" : "Bedtime round")
                        .help(zh ? "Sleep：先问一轮再睡" : "Sleep: a bedtime round first")
                        .accessibilityIdentifier("mode.sleep")
                        .popover(bedtime.binding(), [self = *this, zh, request, bedtime, wakeAt, &board]() -> ui::View {
                            return ui::VStack(ui::HAlign::leading, 14,
                                              self.bedtimeRound(zh, request, bedtime, wakeAt, board))
                                .padding(18)
                                .frame(ui::Frame().width(380))
                                .environment(mvLanguage, MvLanguage(zh ? MvLanguage::zh : MvLanguage::en))
                                .accessibilityIdentifier("bedtime");
                        });
        row.push_back(ui::HStack(ui::VAlign::center, 2,
                                 {modeStripSegment(ctx, "Build", "build", mode.mode == "build",
                                                   [send] { send("build", std::nullopt, std::nullopt); }),
                                  modeStripSegment(ctx, "Wild", "wild", mode.mode == "wild", [&away] { away.switchToWild(); }),
                                  moon})
                          .padding(3)
                          .background(ui::Capsule().fill(MvColor::fill())));
    }
    if (sending) row.push_back(ui::ProgressView().controlSize(ui::ControlSize::mini).accessibilityIdentifier("mode.spinner"));
    auto strip = ui::HStack(ui::VAlign::center, 6, row).disabled(sending).accessibilityIdentifier("mode.strip");

    std::optional<ui::View> line;
    if (auto e = request->error.get()) {
        line = ui::view(VondErrorLine{*e, [request] {
            if (auto l = request->last) request->send(l->mode, l->wakeAt, l->startInMinutes, l->fields, {}, [](bool) {});
        }});
    } else if (auto e = wildRequest->error.get()) {
        line = ui::view(VondErrorLine{*e, [&away] { away.switchToWild(); }});
    } else if (auto e = away.coverError.get()) {
        line = ui::view(VondErrorLine{*e, {}});
    }
    if (!line) return strip;
    return ui::Group({strip, line->accessibilityIdentifier("mode.error")});
}

// ---- the bedtime round: the content of the Sleep segment's popover ----


void ModeStrip::setSleep(const std::shared_ptr<ModeRequest>& request, int minutes, const ui::State<bool>& bedtime,
                         const ui::State<double>& wakeAt, double at) {
    request->send("sleep", wakeInRange(wakeAt.get(), at), minutes, platform::base::Json::object(), {}, [bedtime](bool ok) {
        if (ok) bedtime.set(false);
    });
}

ui::View ModeStrip::bedtimeEmpty(bool zh, VondAsksModel& board) {
    auto count = board.waitingCount();
    if (count && *count == 0) return ui::view(CalmLine(zh ? "暂无待处理事项" : "No pending requests", 0));
    std::vector<ui::View> head;
    if (count) head.push_back(ui::view(StateGlyph{StateKind::you, 15}).accessibilityHidden());
    head.push_back(ui::Text(board.needsYouLabel(zh)).font(ui::Font::system(12, ui::Weight::medium)).foregroundColor(MvColor::ink()));
    std::vector<ui::View> rows{ui::HStack(ui::VAlign::center, 6, head)};
    if (count)
        rows.push_back(ui::Text(zh ? "这台 Mac 上没有要答的请求，可以在手机上回答。"
                                   : "None of them are on this Mac; you can answer them on your phone.")
                           .font(ui::Font::system(11))
                           .foregroundColor(MvColor::ink2())
                           .fixedSize(false, true));
    return ui::VStack(ui::HAlign::leading, 3, rows).accessibilityIdentifier("bedtime.empty");
}

std::vector<ui::View> ModeStrip::bedtimeRound(bool zh, const std::shared_ptr<ModeRequest>& request,
                                              const ui::State<bool>& bedtime, const ui::State<double>& wakeAt,
                                              VondAsksModel& board) const {
    std::vector<ui::View> out;
    out.push_back(ui::Text(zh ? "睡前一问" : "Bedtime round").font(ui::Font::system(17, ui::Weight::semibold)));
    out.push_back(ui::Text(zh ? "把今晚要定的先看一遍；留着的明早还需要你处理。"
                              : "Review what needs you tonight. Anything left open will be waiting in the morning.")
                      .font(ui::Font::system(12))
                      .foregroundColor(MvColor::ink2())
                      .fixedSize(false, true));
    if (questions.empty()) {
        out.push_back(bedtimeEmpty(zh, board));
    } else {
        std::vector<ui::View> cards;
        auto open = onReviewQuestion;
        for (const auto& q : QuestionModel::Question::cards(questions)) {
            VondRequestCard card;
            card.question = q;
            card.taskTitle = q.knownAskTitle().value_or("");
            card.asker = Who::agent("agent");
            card.store = store ? store : &QuestionModel::shared();
            card.answers = &VondAnswers::shared();
            card.openQuestion = [bedtime, open](const std::string& id) {
                bedtime.set(false);
                if (open) open(id);
            };
            cards.push_back(ui::view(card).modifier(mvCard()).id(q.id));
        }
        // As high as the cards, up to 380 pt; past that they scroll.
        out.push_back(ui::ScrollView(ui::VStack(ui::HAlign::leading, 10, cards).padding(2))
                          .frame(ui::Frame().maxHeight(380))
                          .fixedSize(false, true)
                          .accessibilityIdentifier("bedtime.cards"));
    }
    // The wake-up time, hour and minute in a field, moved a quarter of an hour at a time and kept between a
    // minute and sixteen hours from now.
    const double at = timeNow(now);
    const double chosen = wakeInRange(wakeAt.get(), at);
    auto step = [wakeAt, fixed = now](double by) {
        return [wakeAt, by, fixed] {
            double t = timeNow(fixed);
            wakeAt.set(wakeInRange(wakeInRange(wakeAt.get(), t) + by, t));
        };
    };
    auto stepper = [](const char* symbol, std::function<void()> action, const std::string& id) {
        return ui::Button(ui::Image::system(symbol).font(ui::Font::system(10, ui::Weight::semibold)).padding(4), std::move(action))
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier(id);
    };
    out.push_back(ui::HStack(ui::VAlign::center, 8,
                             {ui::Text(zh ? "起床时间" : "Wake-up time").font(ui::Font::system(12)), ui::Spacer(),
                              ui::HStack(ui::VAlign::center, 2,
                                         {stepper("chevron.down", step(-900), "bedtime.earlier"),
                                          ui::Text(VondMode::clock(chosen, zh))
                                              .font(ui::Font::system(12))
                                              .lineLimit(1)
                                              .fixedSize()
                                              .accessibilityIdentifier("bedtime.wake"),
                                          stepper("chevron.up", step(900), "bedtime.later.time")})
                                  .padding(ui::Edge::horizontal, 6)
                                  .padding(ui::Edge::vertical, 2)
                                  .background(ui::RoundedRectangle(5).stroke(MvColor::ink2().opacity(0.35), 1))
                                  .accessibilityLabel(zh ? "起床时间" : "Wake-up time")}));
    out.push_back(ui::Text(zh ? "提前留 10 分钟，让 Agent 把今晚要你定的事问出来。"
                              : "Leave ten minutes for agents to ask what they need you to decide tonight.")
                      .font(ui::Font::system(11))
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .fixedSize(false, true));
    out.push_back(ui::HStack(ui::VAlign::center,
                             {ui::Button(zh ? "现在就睡" : "Sleep now",
                                         [request, bedtime, wakeAt, fixed = now] { setSleep(request, 0, bedtime, wakeAt, timeNow(fixed)); })
                                  .controlSize(ui::ControlSize::small)
                                  .accessibilityIdentifier("bedtime.now"),
                              ui::Spacer(),
                              ui::Button(zh ? "10 分钟后开始" : "Start in 10 minutes",
                                         [request, bedtime, wakeAt, fixed = now] { setSleep(request, 10, bedtime, wakeAt, timeNow(fixed)); })
                                  .buttonStyle(InkButtonStyle(true))
                                  .keyboardShortcut(ui::ShortcutRole::defaultAction)
                                  .accessibilityIdentifier("bedtime.later")})
                      .disabled(request->sending.get()));
    if (auto e = request->error.get())
        out.push_back(ui::Text(*e).font(ui::Font::system(11)).foregroundColor(MvColor::risk()).accessibilityIdentifier("bedtime.error"));
    return out;
}

namespace {

QuestionModel::Question modeStripSampleQuestion(bool zh, const std::string& id, const std::string& group) {
    QuestionModel::Question q;
    q.id = id;
    if (!group.empty()) q.group = QuestionModel::Group{group, id == "q1" ? 1 : 2, 2};
    q.agent = "codex";
    q.session = "s1";
    q.needed = "now";
    q.question = zh ? "今晚要把迁移推到 main 吗？" : "Should tonight's migration go to main?";
    return q;
}

struct ModeStripPreview {
    std::string mode;
    int face = 0;   // 0 plain, 1 waiting, 2 every error line, 3 bedtime with cards, 4 bedtime with nothing here
    platform::ui::View body(platform::ui::Context& ctx) const {
        const bool zh = shellChinese(ctx);
        VondMode m{mode};
        if (mode == "sleep") m.wakeAt = "2026-12-16T07:30:00Z";
        static WildOnThisMac wild;
        static platform::base::Defaults previewDefaults("app.mirravel.preview.modestrip");
        static VondAsksModel board(previewDefaults);
        auto own = std::make_shared<ModeRequest>();
        if (face == 1) own->sending.set(true);
        std::vector<QuestionModel::Question> qs;
        if (face == 3) {
            // A group of two from Codex, one card; and one from Claude Code in another session.
            auto other = modeStripSampleQuestion(zh, "q3", "");
            other.agent = "claude-code";
            other.session = "s2";
            other.question = zh ? "旧接口再留一晚吗？" : "Keep the old endpoint for one more night?";
            qs = {modeStripSampleQuestion(zh, "q1", "g1"), modeStripSampleQuestion(zh, "q2", "g1"), other};
        }
        // The questions are open in a store of the preview's own, as the shared one holds them in the application.
        static QuestionModel store;
        store.open.set(qs);
        // Drawn as at ten in the evening, so the round offers the coming 07:30.
        const auto cal = platform::base::Calendar::current();
        const double evening = cal.startOfDay(platform::loop::Clock::current().now()) + 22 * 3600;
        if (face == 2) {
            std::vector<ui::View> rows;
            auto a = std::make_shared<ModeRequest>();
            a->error.set(zh ? "模式已经变了，请看最新状态后重试。" : "The mode has changed. Check the latest state and try again.");
            rows.push_back(ui::view(ModeStrip{m, {}, {}, &board, &wild, a}));
            static WildOnThisMac wildFailed;
            wildFailed.request.error.set(zh ? "暂时联系不上服务，请查看最新模式后重试。" : "The service is unavailable. Check the latest mode before retrying.");
            rows.push_back(ui::view(ModeStrip{m, {}, {}, &board, &wildFailed, std::make_shared<ModeRequest>()}));
            static WildOnThisMac coverFailed;
            coverFailed.coverError.set(zh ? "没能遮住屏幕。详情：找不到辅助程序" : "Couldn't cover the screen. details: the helper is missing");
            rows.push_back(ui::view(ModeStrip{m, {}, {}, &board, &coverFailed, std::make_shared<ModeRequest>()}));
            return ui::VStack(ui::HAlign::leading, 10, rows).padding(12).background(MvColor::paper());
        }
        // With nothing here: the board says three wait on the phone.
        static platform::base::Defaults waitingDefaults("app.mirravel.preview.modestrip.waiting");
        static VondAsksModel waitingBoard(waitingDefaults);
        if (face == 4 && !waitingBoard.snapshot.get()) {
            VondAsksSnapshot snap;
            snap.needs_you = VondAsksSnapshot::NeedsYou{};
            snap.needs_you->total = 3;
            waitingBoard.snapshot.set(std::make_shared<const VondAsksSnapshot>(snap));
        }
        ModeStrip strip{m, qs, {}, face == 4 ? &waitingBoard : &board, &wild, own};
        strip.store = &store;
        strip.now = evening;
        auto drawn = ui::view(strip).padding(12);
        // With the round open the strip sits at the top, its popover below it.
        if (face >= 3) drawn = drawn.frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity).alignment(ui::Alignment::top()));
        return drawn.background(MvColor::paper());
    }
};

void openBedtime(ui::Host& h) { h.tap(ui::byId("mode.sleep")); }

}  // namespace

UI_PREVIEW("ModeStrip/build", ui::Size{360, 0}, [] { return ui::view(ModeStripPreview{"build"}); });
UI_PREVIEW("ModeStrip/wild", ui::Size{360, 0}, [] { return ui::view(ModeStripPreview{"wild"}); });
UI_PREVIEW("ModeStrip/sleep with Wake up", ui::Size{360, 0}, [] { return ui::view(ModeStripPreview{"sleep"}); });
UI_PREVIEW("ModeStrip/waiting", ui::Size{360, 0}, [] { return ui::view(ModeStripPreview{"build", 1}); });
UI_PREVIEW("ModeStrip/every error line", ui::Size{420, 0}, [] { return ui::view(ModeStripPreview{"build", 2}); });
UI_PREVIEW("ModeStrip/bedtime round with requests", ui::Size{560, 760}, [] { return ui::view(ModeStripPreview{"build", 3}); },
           openBedtime);
UI_PREVIEW("ModeStrip/bedtime round, nothing here", ui::Size{560, 360}, [] { return ui::view(ModeStripPreview{"build", 4}); },
           openBedtime);

}  // namespace mv
