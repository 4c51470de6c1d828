#include "main/Shell/PanelRoot.hpp"

#include <algorithm>
#include <cmath>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/ConsolePanel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Records/OperationResult.hpp"
#include "main/Operations/RunCard.hpp"
#include "main/Operations/VondOperationLine.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Shell/FigureRoot.hpp"
#include "main/Shell/FirstMouseHostingView.hpp"
#include "main/Shell/ScreenPreview.hpp"
#include "platform/appkit/Screen.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/AppNames.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/Wordings.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
struct CaptionBubble {
    std::string who, caption, runId;
    ui::View body(ui::Context&) const {
        return ui::view(VondOperationLine{runId, who, caption, {}})
            .padding(ui::EdgeInsets{10, 18, 10, 12})
            .frame(ui::Frame().minWidth(220).maxWidth(360).alignment(ui::Alignment::leading()))
            .modifier(Surface{24})
            .accessibilityIdentifier("zuli-operation");
    }
    operator ui::View() const { return ui::view(*this); }  // NOLINT
};

std::string panelRootAppName(const RunState& run) {
    if (run.hostKind && !run.hostKind->empty()) return VondAskHost::label(run.hostKind);
    return AppNames::name(run.appBundleId);
}
}  // namespace

double PanelRoot::scale() {
    double s = platform::base::Defaults::standard().number("petScale").value_or(1.0);
    if (!std::isfinite(s)) return 1.0;
    return std::clamp(s, 0.75, 1.35);
}

ui::View PanelRoot::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    // The operation words ask UILanguage; they follow the tree's language, as a preview gives it.
    UILanguage::Override language(zh);
    auto card = model->card.get();
    auto phase = model->phase.get();
    auto run = model->current.get();
    bool left = model->cardOnLeft.get(), below = model->cardBelow.get();
    std::vector<ui::View> items;

    ui::View cardView;
    if (card == ConsoleModel::Card::caption && run) {
        auto who = VondOperationWords::sentence(run->kind, run->readOnly, panelRootAppName(*run));
        // The finished card's title rule, with its bounded head of another program's text.
        auto caption = RunCard::title(*run, zh) + " · " +
                       RunCard::shownHead(OperationResult::of(*run, ctx.now()).title, RunCard::kDetailGraphemes);
        cardView = CaptionBubble{who, caption, run->id};
    } else if (card == ConsoleModel::Card::run) {
        std::vector<ui::View> column;
        if (run && phase == ConsoleModel::Phase::running)
            column.push_back(ui::HStack(ui::VAlign::center, 6,
                                        {ui::view(AppIcon{run->appBundleId}),
                                         ui::Text(AppNames::name(run->appBundleId)).font(ui::Font::system(11, ui::Weight::semibold)).lineLimit(1),
                                         ui::Text(stepsText(run->step, true)).font(ui::Font::system(11)).monospacedDigit()})
                                 .foregroundStyle(ui::ShapeStyle::secondary())
                                 .accessibilityIdentifier("run-header"));
        else if (run && phase == ConsoleModel::Phase::finished) {
            auto result = OperationResult::of(*run, ctx.now());
            column.push_back(ui::HStack(ui::VAlign::center, 6,
                                        {ui::view(StateGlyph{result.state, 15}).accessibilityHidden(),
                                         ui::Text(result.title).font(ui::Font::system(12, ui::Weight::semibold))})
                                 .accessibilityIdentifier("run-header"));
        }
        column.push_back(RunCard{model, inbox});
        cardView = ui::VStack(ui::HAlign::leading, 8, std::move(column))
                       .padding(ui::EdgeInsets{12, 16, 12, 10})
                       .frame(ui::Frame().width(320).alignment(ui::Alignment::leading()))
                       .modifier(Surface{20});
    } else if (card == ConsoleModel::Card::say) {
        if (auto said = model->said.get()) {
            std::vector<ui::View> lines{ui::Text(said->text)
                                            .font(ui::Font::system(13, ui::Weight::semibold))
                                            .lineLimit(2)
                                            .truncationMode(ui::TruncationMode::tail)};
            if (said->more >= 1) {
                auto n = std::to_string(said->more);
                // The system's secondary grey all but vanishes on the glass over a bright desktop: the design's
                // own second ink, a little heavier, stays readable on both.
                lines.push_back(ui::Text(zh ? "还有 " + n + " 条" : n + " more")
                                    .font(ui::Font::system(12, ui::Weight::medium))
                                    .foregroundColor(MvColor::ink2())
                                    .accessibilityIdentifier("zuli-said-more"));
            }
            auto label = ui::VStack(ui::HAlign::leading, 2, std::move(lines))
                             .padding(ui::EdgeInsets{10, 18, 10, 16})
                             .frame(ui::Frame().minWidth(160).maxWidth(340).alignment(ui::Alignment::leading()))
                             .contentShape(ui::Rectangle());
            auto* m = model;
            cardView = ui::Button(label,
                                  [m, key = said->sessionKey] {
                                      m->openSaid(key);
                                      m->said.set(std::nullopt);
                                      m->recomputeCard();
                                  })
                           .buttonStyle(ui::ButtonStyle::plain)
                           .modifier(Surface{24})
                           .accessibilityIdentifier("zuli-said");
        }
    }
    if (!cardView.isEmpty()) {
        auto grow = ui::Transition::scale(0.9, left ? "trailing" : "leading");
        items.push_back(cardView.transition(ui::Transition::asymmetric(grow, ui::Transition::opacity())).id("card"));
    }

    auto error = inbox->lastError.get();
    if (auto waiting = VondOperationWords::pending(static_cast<long long>(inbox->queued.get().size()),
                                                   model->queueBlocked.get(), error))
        items.push_back(ui::Text(*waiting)
                            .font(ui::Font::system(12))
                            .lineLimit(2)
                            .truncationMode(ui::TruncationMode::tail)
                            .foregroundStyle(error ? ui::ShapeStyle(MvColor::risk()) : ui::ShapeStyle::secondary())
                            .padding(ui::EdgeInsets{6, 12, 6, 12})
                            .fixedSize(false, true)
                            .modifier(Surface{14})
                            .accessibilityIdentifier("zuli-pending")
                            // The panel sizes to its content and offers no width; the line is offered its widest,
                            // where a long one wraps, and its ground hugs what it shows.
                            .frame(ui::Frame().idealWidth(340).maxWidth(340).alignment(
                                {left ? ui::HAlign::trailing : ui::HAlign::leading, ui::VAlign::center})));

    auto foreground = ctx.state<bool>("foreground", platform::appkit::Application::shared().isActive());
    bool animate = !ctx.env(ui::env::reduceMotion) && foreground.get() &&
                   !platform::appkit::Workspace::shared().accessibilityDisplayShouldReduceMotion();
    std::optional<ui::Animation> spring;
    if (animate) spring = ui::Animation::spring(0.42, 0.84, 0);
    auto h = left ? ui::HAlign::trailing : ui::HAlign::leading;
    ui::Alignment corner{h, below ? ui::VAlign::top : ui::VAlign::bottom};
    return ui::VStack(h, 6, std::move(items))
        .padding(10)
        .fixedSize()
        .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity).alignment(corner))
        .animation(spring, static_cast<int>(card))
        .animation(spring, static_cast<int>(phase))
        .onAppear([foreground] { foreground.set(platform::appkit::Application::shared().isActive()); })
        // The application becoming and leaving active, heard for as long as the panel is on screen.
        .task("foreground", [foreground](ui::TaskHandle h) {
            namespace ob = platform::observe;
            namespace ak = platform::appkit;
            auto& center = ob::NotificationCenter::defaultCenter();
            auto became = std::make_shared<ob::Cancellable>(center.addObserver(
                ak::notifications::applicationDidBecomeActive, [foreground](const ob::Notification&) { foreground.set(true); }));
            auto resigned = std::make_shared<ob::Cancellable>(center.addObserver(
                ak::notifications::applicationDidResignActive, [foreground](const ob::Notification&) { foreground.set(false); }));
            h.onCancel([became, resigned] {
                became->cancel();
                resigned->cancel();
            });
        })
        .environment(mvLanguage, shellLanguage(ctx));
}

}  // namespace mv

namespace mv {
namespace {
struct PanelPreviewModels {
    RunReader reader{"/nonexistent"};
    ConsoleModel model{PersistedState{}, reader};
    InboxRunner inbox;
};
// A sample run as the reader would hold it at the preview's moment: started 42 s ago, heard a second ago,
// three steps in; ended 3 s ago when finished (with the kernel's reason when `unconfirmed`).
void fillPanelPreview(PanelPreviewModels& m, ConsoleModel::Card card, ConsoleModel::Phase phase, bool queued, MvLanguage language,
                      bool unconfirmed = false) {
    const double now = platform::loop::Clock::current().now();
    RunState run;
    run.id = "run-1";
    run.kind = "send";
    run.hostKind = "claude-code";
    run.appBundleId = "com.apple.Terminal";
    run.targetTitle = language.pick("修好登录跳转", "Fix the login redirect");
    run.goal = language.pick("让会话再跑一遍测试", "Tell the session to run the tests again");
    run.step = 3;
    run.runnerPid = 4312;
    run.startedAt = now - 42;
    run.lastEventAt = now - 1;
    run.heartbeatAt = now - 1;
    run.operationPhase = "acting";
    run.phaseAt = now - 9;
    run.caption = language.pick("正在写消息", "Typing the message");
    if (phase == ConsoleModel::Phase::finished) {
        run.status = unconfirmed ? RunStatus::unverified : RunStatus::done;
        if (unconfirmed)
            run.reason = language.pick("发送后 30 秒内会话里没有出现这条消息",
                                       "The message did not show in the session within 30 s of sending");
        run.operationPhase = "verifying";
        run.phaseAt = now - 3;
        run.finishedAt = now - 3;
        run.heartbeatAt = now - 3;
        run.lastEventAt = now - 3;
    }
    m.model.current.set(run);
    m.model.phase.set(phase);
    m.model.card.set(card);
    if (card == ConsoleModel::Card::say)
        m.model.said.set(ConsoleModel::Said{language.pick("Codex 做完了：迁移账单表", "Codex finished: migrate the billing tables"),
                                            "codex:b", 2, 1e12});
    if (queued) {
        m.inbox.queued.set({"t1", "t2"});
        m.inbox.lastError.set(language.pick("找不到操作内核", "the kernel was not found"));
    }
}

ui::View panelPreview(ConsoleModel::Card card, ConsoleModel::Phase phase, bool queued, bool unconfirmed = false) {
    return mvInLanguage([card, phase, queued, unconfirmed](MvLanguage language) -> ui::View {
        static std::vector<std::unique_ptr<PanelPreviewModels>> kept;
        kept.push_back(std::make_unique<PanelPreviewModels>());
        auto& m = *kept.back();
        fillPanelPreview(m, card, phase, queued, language, unconfirmed);
        return ui::view(PanelRoot{&m.model, &m.inbox});
    });
}

// Zuli in the screen's top right corner with her line in the companion panel beside her.
ui::View panelOnScreen() {
    return ScreenPreview::preview([](bool zh) -> std::shared_ptr<void> {
        struct Scene {
            std::shared_ptr<platform::appkit::StatusItem> mark = ScreenPreview::previewMark(0);
            PanelPreviewModels models;
            ConsolePanel figure, card;
            std::shared_ptr<FirstMouseHostingView> figureHost, cardHost;
        };
        auto scene = std::make_shared<Scene>();
        auto& m = scene->models;
        fillPanelPreview(m, ConsoleModel::Card::say, ConsoleModel::Phase::idle, false, zh ? MvLanguage::zh : MvLanguage::en);
        m.model.cardOnLeft.set(true);
        m.model.cardBelow.set(true);
        scene->figureHost = std::make_shared<FirstMouseHostingView>(FigureRoot{&m.model, &m.inbox, PanelActions{}});
        scene->cardHost = std::make_shared<FirstMouseHostingView>(PanelRoot{&m.model, &m.inbox});
        auto screen = platform::appkit::Screen::main();
        auto v = screen ? screen->visibleFrame : platform::appkit::Rect{0, 0, 1440, 875};
        auto side = scene->figureHost->fittingSize();
        scene->figure.setContentView(scene->figureHost);
        scene->figure.setFrame({v.maxX() - side.width - 6, v.maxY() - side.height - 2, side.width, side.height});
        auto size = scene->cardHost->fittingSize();
        scene->card.setContentView(scene->cardHost);
        auto f = scene->figure.frame();
        scene->card.setFrame({f.minX() + 38 - size.width, f.maxY() - 12 - size.height, size.width, size.height});
        scene->figure.orderFrontRegardless();
        scene->card.orderFrontRegardless();
        return scene;
    });
}
}  // namespace
}  // namespace mv

UI_PREVIEW("PanelRoot/caption", ui::Size{380, 0},
           [] { return mv::panelPreview(mv::ConsoleModel::Card::caption, mv::ConsoleModel::Phase::running, false); });
UI_PREVIEW("PanelRoot/run", ui::Size{380, 0},
           [] { return mv::panelPreview(mv::ConsoleModel::Card::run, mv::ConsoleModel::Phase::running, false); });
UI_PREVIEW("PanelRoot/finished", ui::Size{380, 0},
           [] { return mv::panelPreview(mv::ConsoleModel::Card::run, mv::ConsoleModel::Phase::finished, false); });
UI_PREVIEW("PanelRoot/finished with its reason", ui::Size{380, 0},
           [] { return mv::panelPreview(mv::ConsoleModel::Card::run, mv::ConsoleModel::Phase::finished, false, true); });
UI_PREVIEW("PanelRoot/said with waiting line", ui::Size{380, 0},
           [] { return mv::panelPreview(mv::ConsoleModel::Card::say, mv::ConsoleModel::Phase::idle, true); });
UI_PREVIEW("PanelRoot/beside Zuli, on the screen", ui::Size{0, 0}, [] { return mv::panelOnScreen(); });
