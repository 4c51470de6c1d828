#include <gtest/gtest.h>

#include <algorithm>

#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Shell/FigureRoot.hpp"
#include "main/Shell/PanelRoot.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
namespace b = platform::base;
using mv::ConsoleModel;

namespace {
struct PanelRootTest : ::testing::Test {
    platform::appkit::testing::Stage stage;
    platform::loop::ManualClock clock;
    mv::UILanguage::Override en{false};
    mv::RunReader reader{"/nonexistent-runs"};
    ConsoleModel model{mv::PersistedState{}, reader};
    mv::InboxRunner inbox;
    ui::Host host{ui::view(mv::PanelRoot{&model, &inbox})};

    static mv::RunState run(std::optional<std::string> goal, std::optional<std::string> target = std::nullopt) {
        mv::RunState r;
        r.id = "r1";
        r.kind = "poke";   // a kind no name is given
        r.goal = std::move(goal);
        r.targetTitle = std::move(target);
        return r;
    }
    ui::Host& laid() {
        host.layout({400, 300});
        return host;
    }
};
}  // namespace

TEST_F(PanelRootTest, TheCaptionSaysTheRunsTitleOnOneLineAndABoundedHeadOfAMegabyteCaption) {
    auto caption = [&](const mv::RunState& r) {
        model.current.set(r);
        model.card.set(ConsoleModel::Card::caption);
        auto bubble = laid().find(ui::byId("zuli-operation"));
        return bubble ? bubble.text() : std::string("(no caption)");
    };
    auto has = [](const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; };
    EXPECT_TRUE(has(caption(run("abc\ndef" + std::string(34, 'x'))), "abc def" + std::string(33, 'x') + "… · "))
        << "the goal on one line, cut at 40 characters";
    EXPECT_TRUE(has(caption(run("goal", std::string(60, 't'))), std::string(60, 't') + " · ")) << "a target title whole";
    EXPECT_TRUE(has(caption(run(std::nullopt)), "Untitled operation · "));
    EXPECT_TRUE(has(caption(run(std::string(39, 'x') + "中文")), std::string(39, 'x') + "中… · ")) << "characters, not bytes";

    // Another program's megabyte, as title and as the running caption: a bounded head of each.
    auto huge = run("goal", std::string(1 << 20, 'T'));
    huge.startedAt = huge.lastEventAt = huge.heartbeatAt = clock.now();
    huge.operationPhase = "acting";
    huge.caption = std::string(1 << 20, 'c');
    auto text = caption(huge);
    EXPECT_LT(text.size(), 4096u);
    EXPECT_TRUE(has(text, std::string(100, 'T')));
    EXPECT_TRUE(has(text, std::string(100, 'c')));
}

TEST_F(PanelRootTest, ACardWithoutItsDataShowsNothingButTheWaitingLine) {
    model.card.set(ConsoleModel::Card::caption);
    EXPECT_FALSE(laid().find(ui::byId("zuli-operation")));
    model.card.set(ConsoleModel::Card::say);
    EXPECT_FALSE(laid().find(ui::byId("zuli-said")));
    inbox.lastError.set(std::string("no kernel"));
    auto line = laid().find(ui::byId("zuli-pending"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line.text(), "The last operation couldn't start: no kernel");
    EXPECT_EQ(line.find(ui::byKind("Text")).foregroundToken(), "risk");
    model.current.set(run("Say hello"));
    model.card.set(ConsoleModel::Card::caption);
    auto caption = laid().find(ui::byId("zuli-operation"));
    ASSERT_TRUE(caption);
    EXPECT_NE(caption.text().find("Say hello · "), std::string::npos);
}

// The panel offers its content no width: a long waiting line still wraps within 340 points on a ground tall
// enough for both lines, and a short one's ground hugs it.
TEST_F(PanelRootTest, AWaitingLineThatWrapsStandsOnAGroundTallEnoughForBothLines) {
    inbox.lastError.set(std::string("the kernel was not found in any of the folders it was looked for in"));
    auto line = laid().find(ui::byId("zuli-pending"));
    ASSERT_TRUE(line);
    EXPECT_LE(line.frame().width, 340);
    EXPECT_GT(line.frame().height, 2 * 14 + 12) << "the ground is one line tall";
    inbox.lastError.set(std::string("no kernel"));
    auto shortLine = laid().find(ui::byId("zuli-pending"));
    ASSERT_TRUE(shortLine);
    EXPECT_LT(shortLine.frame().height, 2 * 14 + 12);
    EXPECT_LT(shortLine.frame().width, 300) << "a short line's ground is as wide as the longest";
}

TEST_F(PanelRootTest, TheOperationWordsFollowTheTreesLanguage) {
    inbox.lastError.set(std::string("找不到操作内核"));
    auto r = run("Say hello");
    r.step = 3;
    model.current.set(r);
    model.phase.set(ConsoleModel::Phase::running);
    model.card.set(ConsoleModel::Card::run);
    host.environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
    auto line = laid().find(ui::byId("zuli-pending"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line.text(), "上一个操作没能开始：找不到操作内核");
    auto header = laid().find(ui::byId("run-header"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header.text().find("Step"), std::string::npos) << header.text();
    host.environment(ui::env::language, std::optional<ui::Language>());
}

TEST_F(PanelRootTest, TheSpokenLineOpensClearsAndRecomputes) {
    std::vector<std::optional<std::string>> asked;
    model.openSaid = [&](std::optional<std::string> key) { asked.push_back(key); };
    model.said.set(ConsoleModel::Said{"Codex finished", std::nullopt, 0, clock.now() + 60});
    model.card.set(ConsoleModel::Card::say);
    auto said = laid().find(ui::byId("zuli-said"));
    ASSERT_TRUE(said);
    EXPECT_EQ(said.texts(), std::vector<std::string>{"Codex finished"});
    model.said.set(ConsoleModel::Said{"Codex finished", std::nullopt, 3, clock.now() + 60});
    EXPECT_EQ(laid().find(ui::byId("zuli-said")).texts().back(), "3 more");
    {
        mv::UILanguage::Override zh(true);
        host.environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
        EXPECT_EQ(laid().find(ui::byId("zuli-said")).texts().back(), "还有 3 条");
        host.environment(ui::env::language, std::optional<ui::Language>());
    }
    auto f = laid().find(ui::byId("zuli-said")).frame();
    ASSERT_TRUE(host.tapAt({f.x + f.width / 2, f.y + f.height / 2}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0]) << "called with no session";
    EXPECT_FALSE(model.said.get());
    EXPECT_EQ(model.card.get(), ConsoleModel::Card::none) << "recomputed";
}

TEST_F(PanelRootTest, TheContentSitsInTheCornerNearestTheFigure) {
    model.current.set(run("Say hello"));
    model.card.set(ConsoleModel::Card::caption);
    model.cardOnLeft.set(true);
    model.cardBelow.set(false);
    auto f = laid().find(ui::byId("zuli-operation")).frame();
    EXPECT_NEAR(f.x + f.width, 400 - 10, 0.5) << "right edge";
    EXPECT_NEAR(f.y + f.height, 300 - 10, 0.5) << "bottom";
    model.cardOnLeft.set(false);
    model.cardBelow.set(true);
    f = laid().find(ui::byId("zuli-operation")).frame();
    EXPECT_NEAR(f.x, 10, 0.5);
    EXPECT_NEAR(f.y, 10, 0.5);
}

// Card changes animate only while this application is active; the panel hears it become and leave active for
// as long as it is up, not only when it first appears.
TEST_F(PanelRootTest, CardChangesAnimateOnlyWhileTheApplicationIsActive) {
    auto& app = platform::appkit::Application::shared();
    app.deactivate();
    laid();
    auto animated = [&] {
        int n = 0;
        for (const auto& m : host.motion()) n += m.kind == ui::MotionRecord::Kind::implicitAnimation && m.animation.has_value();
        host.clearMotion();
        return n;
    };
    auto change = [&](ConsoleModel::Card card) {
        model.current.set(run(std::string("Run the tests"), std::string("Fix the login redirect")));
        model.card.set(card);
        host.update();
    };
    change(ConsoleModel::Card::caption);
    EXPECT_EQ(animated(), 0);
    app.activate(true);
    host.update();
    host.clearMotion();
    change(ConsoleModel::Card::run);
    EXPECT_GT(animated(), 0);
    app.deactivate();
    host.update();
    host.clearMotion();
    change(ConsoleModel::Card::caption);
    EXPECT_EQ(animated(), 0);
}

// A finished run: the header says how it ended, the card what it was; "Done" shows once.
TEST_F(PanelRootTest, AFinishedRunSaysDoneOnce) {
    for (bool zh : {false, true}) {
        mv::UILanguage::Override language(zh);
        host.environment(ui::env::language, zh ? std::optional<ui::Language>(ui::Language::zh) : std::optional<ui::Language>());
        auto r = run(std::string("Run the tests"), std::string("Fix the login redirect"));
        r.status = mv::RunStatus::done;
        r.step = 3;
        model.current.set(r);
        model.phase.set(ConsoleModel::Phase::finished);
        model.card.set(ConsoleModel::Card::run);
        laid();
        auto texts = host.texts();
        const std::string done = zh ? "完成了" : "Done";
        // The header words how it ended (the operation's own words where it has them); nothing says it twice.
        EXPECT_LE(std::count(texts.begin(), texts.end(), done), 1) << ::testing::PrintToString(texts);
        for (const auto& t : texts) EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 1) << t;
        EXPECT_EQ(host.find(ui::byId("run-card-title")).text(), "Fix the login redirect");
        // Three lines and nothing to press: no button of its own says it again.
        EXPECT_FALSE(host.find(ui::byId("run-card")).find(ui::byKind("Button"))) << zh;
    }
    host.environment(ui::env::language, std::optional<ui::Language>());
}

// The finished card counts its steps in the panel's language, as the header above it does, whatever the
// process's own language.
TEST_F(PanelRootTest, AFinishedRunCountsItsStepsInThePanelsLanguage) {
    struct Case {
        std::optional<ui::Language> panel;
        bool processChinese;
        long long steps;
        const char* words;
    } cases[] = {{std::nullopt, false, 3, "3 steps"}, {std::nullopt, false, 1, "1 step"},
                 {ui::Language::zh, false, 3, "3 \u6B65"}, {ui::Language::en, true, 3, "3 steps"}};
    for (const auto& c : cases) {
        mv::UILanguage::Override process(c.processChinese);
        host.environment(ui::env::language, c.panel);
        auto r = run(std::string("Run the tests"), std::string("Fix the login redirect"));
        r.status = mv::RunStatus::done;
        r.step = c.steps;
        model.current.set(r);
        model.phase.set(ConsoleModel::Phase::finished);
        model.card.set(ConsoleModel::Card::run);
        auto steps = laid().find(ui::byId("run-card-steps"));
        ASSERT_TRUE(steps) << c.words;
        EXPECT_EQ(steps.text(), c.words);
    }
    host.environment(ui::env::language, std::optional<ui::Language>());
}

TEST_F(PanelRootTest, TheCountUnderASpokenLineIsInkNotSystemGrey) {
    model.said.set(ConsoleModel::Said{"Codex finished: migrate the billing tables", std::string("codex:b"), 2, 1e12});
    model.card.set(ConsoleModel::Card::say);
    laid();
    auto more = host.find(ui::byId("zuli-said-more"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more.text(), "2 more");
    EXPECT_EQ(more.foregroundToken(), "ink2");
}

TEST(PanelRootScale, ReadsPetScaleAndHoldsItToItsRange) {
    auto& d = b::Defaults::standard();
    struct Case {
        std::optional<double> stored;
        double scale, side;
    };
    for (auto c : std::vector<Case>{{std::nullopt, 1.0, 76}, {1.5, 1.35, 64 * 1.35 + 12}, {1.2, 1.2, 64 * 1.2 + 12},
                                    {0, 0.75, 60}, {1e308, 1.35, 64 * 1.35 + 12}}) {
        if (c.stored) d.setDouble("petScale", *c.stored);
        else d.remove("petScale");
        EXPECT_DOUBLE_EQ(mv::PanelRoot::scale(), c.scale);
        EXPECT_DOUBLE_EQ(mv::FigureRoot::side(), c.side);
    }
    d.setString("petScale", "big");
    EXPECT_DOUBLE_EQ(mv::PanelRoot::scale(), 1.0);
    d.remove("petScale");
}

TEST(FigureRoot, TheSquareFollowsTheScaleAndTheQueueRedrawsIt) {
    platform::appkit::testing::Stage stage;
    auto& d = b::Defaults::standard();
    d.remove("petScale");
    mv::RunReader reader{"/nonexistent-runs"};
    ConsoleModel model{mv::PersistedState{}, reader};
    mv::InboxRunner inbox;
    int frontier = 0;
    mv::PanelActions actions;
    actions.frontier = [&] { ++frontier; };
    ui::Host host(ui::view(mv::FigureRoot{&model, &inbox, actions}));
    EXPECT_EQ(host.layout({0, 0}), (ui::Size{92, 92}));
    d.setDouble("petScale", 1.25);
    host.update();
    EXPECT_EQ(host.layout({0, 0}), (ui::Size{64 * 1.25 + 12 + 16, 64 * 1.25 + 12 + 16}));
    host.layout({0, 0});
    EXPECT_FALSE(host.needsUpdate());
    inbox.queued.set({"t1"});
    EXPECT_TRUE(host.needsUpdate()) << "the queue alone redraws the figure";
    host.tap(ui::byId("zuli-figure"));
    EXPECT_EQ(frontier, 1);
    // Her picture, cap included, stays inside the square at every scale: the window is cut to the view.
    for (double scale : {0.75, 1.0, 1.25, 1.35}) {
        d.setDouble("petScale", scale);
        host.update();
        auto size = host.layout({0, 0});
        double side = mv::FigureRoot::side();
        // The square sits inside the window's 8 pt margin; the figure leaves room in it for her shadow.
        EXPECT_NEAR(size.height, side + 16, 0.01) << scale;
        const double top = 8;
        auto figure = host.find(ui::byId("zuli-figure")).frame();
        EXPECT_NEAR(figure.height, side - 12, 0.01) << scale;
        auto pictures = host.findAll(ui::byKind("Image"));
        ASSERT_FALSE(pictures.empty()) << scale;
        for (auto& p : pictures) {
            auto f = p.frame();
            EXPECT_GE(f.y, top - 0.01) << scale;
            EXPECT_LE(f.y + f.height, top + side + 0.01) << scale;
            EXPECT_GE(f.y, 0) << scale;
            EXPECT_LE(f.y + f.height, size.height) << scale;
        }
    }
    d.remove("petScale");
}
