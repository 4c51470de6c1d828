#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "main/Questions/AgentWindow.hpp"
#include "main/Questions/QuestionPanel.hpp"
#include "main/Questions/QuestionView.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"

namespace mv {
namespace {

using namespace qtest;
namespace ak = platform::appkit;
namespace desk = platform::desktop;

// Claude's desktop app (pid 7) with one window at 100, 100 (top left) 600 x 500: on a 900 pt high screen its
// frame is 100, 300, 600 x 500.
Json questionPanelWorld(bool onScreen = true) {
    return Json{{"apps", Json::array({Json{{"pid", 7}, {"bundleId", "com.anthropic.claudefordesktop"}}})},
                {"windows", Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                                              {"bounds", {{"x", 100}, {"y", 100}, {"width", 600}, {"height", 500}}},
                                              {"onScreen", onScreen}}})}};
}
Json desktopQuestion(const std::string& id, std::optional<std::string> session = std::string("s1")) {
    Json q = with(question(id), "surface", nullptr);
    if (session) q["session"] = *session;
    else q.erase("session");
    return q;
}

struct QuestionPanelTest : ::testing::Test {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    std::unique_ptr<QuestionModel> store;
    std::unique_ptr<QuestionPanel> panels;
    void SetUp() override {
        cleanSupport();
        ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900})});
        desk::Desktop::setShared(desk::localDesktop(questionPanelWorld()));
        AgentWindow::elsewhere().clear();
        store = std::make_unique<QuestionModel>();
        panels = std::make_unique<QuestionPanel>(*store);
    }
    void TearDown() override {
        panels.reset();
        store.reset();
        desk::Desktop::setShared(nullptr);
        cleanSupport();
    }
    LanePanel& lane(const std::string& key) { return *panels->panels.at(key); }
    ak::Rect frame(const std::string& key) { return lane(key).window->frame(); }
};

TEST_F(QuestionPanelTest, OnePanelPerSessionBesideTheAgentsWindow) {
    writeQuestions(list({desktopQuestion("a"), desktopQuestion("b"), desktopQuestion("c", std::nullopt)}));
    const std::string sessionless = QuestionLane::sessionlessKey("claude");
    panels->start();   // polls at once
    panels->update();
    ASSERT_EQ(panels->panels.size(), 2u);
    ASSERT_TRUE(panels->panels.count("claude:s1"));
    ASSERT_TRUE(panels->panels.count(sessionless));
    auto first = frame("claude:s1");
    EXPECT_EQ(first.x, 710);          // 10 pt right of the window
    EXPECT_EQ(first.maxY(), 764);     // 36 pt below its top
    EXPECT_EQ(first.width, 370);
    EXPECT_GE(first.height, 80);
    auto second = frame(sessionless);
    EXPECT_EQ(second.x, 710);
    EXPECT_EQ(second.maxY(), first.minY() - 10);   // moved below the first, clear of it
    EXPECT_TRUE(lane(sessionless).window->isVisible());
    EXPECT_EQ(lane(sessionless).window->alphaValue, 1);
    EXPECT_EQ(lane("claude:s1").lane->dockedApp.get(), std::optional<std::string>("com.anthropic.claudefordesktop"));
    bool faded = false;
    for (const auto& r : ak::AnimationContext::log()) faded = faded || r.duration == 0.18;
    EXPECT_TRUE(faded);
    EXPECT_FALSE(ak::Application::shared().isActive());   // shown without taking focus
}

// A new panel's card is laid out at the height it is shown at from the start, not first at the window's
// starting size: placing and showing it lay it out again only for what reads whether it is on screen.
TEST_F(QuestionPanelTest, ANewPanelsCardIsLaidOutAtItsOwnHeight) {
    writeQuestions(list({desktopQuestion("a")}));
    store->poll();
    LanePanel made(std::make_unique<QuestionLane>(*store, "claude:s1"));
    auto& card = made.host->host();
    const double height = QuestionPanel::heightFor(*made.host);
    ASSERT_NE(height, 200);   // not the window's starting height, or the test shows nothing
    EXPECT_EQ(made.window->frame().height, height);
    EXPECT_EQ(card.size().height, height);
    const unsigned made_ = card.layoutPasses();
    ASSERT_TRUE(made.update({}));
    EXPECT_TRUE(made.window->isVisible());
    EXPECT_EQ(made.window->frame().height, height);
    EXPECT_EQ(card.size().height, height);
    EXPECT_LE(card.layoutPasses() - made_, 2u);
}

TEST_F(QuestionPanelTest, TheTimerPollsOnceASecondAndPlacesFourTimes) {
    panels->start();
    EXPECT_TRUE(panels->panels.empty());
    writeQuestions(list({desktopQuestion("a")}));
    clock.advance(0.75);
    EXPECT_TRUE(panels->panels.empty());   // three ticks: placed, not yet read
    clock.advance(0.25);
    EXPECT_EQ(panels->panels.size(), 1u);  // the fourth reads the list and places the new panel
    // The window moves: the next tick follows it.
    desk::Desktop::setShared(desk::localDesktop(with(questionPanelWorld(), "windows",
        Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                          {"bounds", {{"x", 200}, {"y", 100}, {"width", 600}, {"height", 500}}}}}))));
    clock.advance(0.25);
    EXPECT_EQ(frame("claude:s1").x, 810);
}

TEST_F(QuestionPanelTest, SuppressedOrQuietClosesEveryPanel) {
    writeQuestions(list({desktopQuestion("a"), desktopQuestion("b", "s2")}));
    panels->start();
    panels->update();
    ASSERT_EQ(panels->panels.size(), 2u);
    bool covered = true;
    panels->suppressed = [&] { return covered; };
    panels->update();
    EXPECT_TRUE(panels->panels.empty());
    covered = false;
    panels->quiet = [] { return true; };
    panels->update();
    EXPECT_TRUE(panels->panels.empty());
    panels->quiet = [] { return false; };
    panels->update();
    EXPECT_EQ(panels->panels.size(), 2u);   // made afresh
}

TEST_F(QuestionPanelTest, FoldsKeepTheirLaneAndComeFirst) {
    writeQuestions(list({desktopQuestion("x", "s2"), desktopQuestion("a")}));
    panels->start();
    ASSERT_TRUE(store->answer(*openQuestion(*store, "a"), "a"));
    EXPECT_EQ(panels->laneKeys(), (std::vector<std::string>{"claude:s1", "claude:s2"}));
    panels->update();
    EXPECT_EQ(lane("claude:s1").lastQuestion, std::optional<std::string>("a"));   // anchored on the fold
    // Delivered: the fold stays 1.6 s, then the lane and its panel go.
    writeMirror(Json{{"requestFinals", {{"a", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:00Z"},
                                               {"delivered_at", "2026-12-15T00:00:00.5Z"}}}}}});
    writeQuestions(list({desktopQuestion("x", "s2")}));
    store->poll();
    panels->update();
    EXPECT_EQ(panels->panels.count("claude:s1"), 1u);
    clock.advance(2.2);
    panels->update();
    EXPECT_EQ(panels->panels.count("claude:s1"), 0u);
    EXPECT_EQ(panels->panels.count("claude:s2"), 1u);
}

// Each change of what one lane's view shows redraws that lane's panel, which shows it, and leaves another
// lane's panel alone; the mode and the error are shown in every lane, so both redraw for those.
TEST_F(QuestionPanelTest, APanelRedrawsForItsOwnLanesNewsOnly) {
    // a2 and b1 take written answers alone: their fields show their drafts.
    auto written = [](const std::string& id, const std::string& session) {
        return with(desktopQuestion(id, session), "options", Json::array());
    };
    auto two = [&](std::vector<Json> s1) {
        s1.push_back(written("b1", "s2"));
        return list(std::move(s1));
    };
    writeQuestions(two({desktopQuestion("a1"), written("a2", "s1")}));
    panels->start();
    panels->update();
    ASSERT_EQ(panels->panels.size(), 2u);
    panels->timer.reset();   // only the test's own changes reach the store
    // Every redraw of a panel's tree is counted; the counting handler redraws as the panel's own would.
    // The handlers live as long as the panels, past this test's locals.
    auto counts = std::make_shared<std::map<std::string, int>>();
    auto& redraws = *counts;
    for (const char* key : {"claude:s1", "claude:s2"}) {
        auto& h = lane(key).host->host();
        h.setInvalidationHandler([&h, counts, k = std::string(key)] {
            ++(*counts)[k];
            h.update();
        });
    }
    auto texts = [&](const std::string& key) {
        std::string all;
        for (auto& t : lane(key).host->host().texts()) all += t + "|";
        return all;
    };
    auto contains = [](const std::string& all, const std::string& part) { return all.find(part) != std::string::npos; };
    ASSERT_TRUE(contains(texts("claude:s1"), "Which one, a1?")) << texts("claude:s1");
    ASSERT_TRUE(contains(texts("claude:s1"), "1 more")) << texts("claude:s1");

    struct Case {
        const char* what;
        std::function<void()> change;
        std::string shows;        // a text the first lane's panel shows after the change
        bool bothLanes = false;   // shown in every lane: the other redraws too
        std::string hides = {};   // a text it no longer shows
        std::function<void()> before = {};   // done before the redraws are counted
    };
    std::vector<Case> cases{
        {"open", [&] { writeQuestions(two({desktopQuestion("a1"), written("a2", "s1"), desktopQuestion("a3")})); store->poll(); },
         "2 more"},
        {"later", [&] { store->later = std::set<std::string>{"a3"}; }, "1 more"},
        {"morning", [&] { store->tomorrow({*openQuestion(*store, "a2")}); }, "Which one, a1?", false, "1 more"},
        {"revealed", [&] { store->reveal("a2"); }, "Which one, a2?"},
        {"drafts", [&] { store->drafts = std::map<std::string, QuestionModel::Draft>{{"a2", {{}, "half typed", false}}}; },
         "half typed"},
        {"folds", [&] { store->sendSet({*openQuestion(*store, "a2")}); }, "half typed", false, "1 more"},
        // Time alone moves the fold on: at 6 s it is stuck, and the next look at the files brings it back as an
        // undelivered answer (the clock's own redraws of both panels, their timelines, are not counted).
        {"the clock and undelivered", [&] { store->poll(); }, "Resend", false, "", [&] { clock.advance(6.5); }},
        // Another view of the request (the main window's card) takes the undelivered approval-like answer back
        // without a draft: only the undelivered entries change.
        {"undelivered withdrawn elsewhere", [&] { store->withdraw("a2"); }, "Which one, a2?", false, "Resend"},
        {"error", [&] { store->error = std::string("The answer could not be handed over"); },
         "The answer could not be handed over", true},
        {"mode", [&] { store->mode = VondMode{"sleep"}; }, "In the morning", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) c.before();
        redraws.clear();
        c.change();
        EXPECT_GE(redraws["claude:s1"], 1);
        EXPECT_TRUE(contains(texts("claude:s1"), c.shows)) << texts("claude:s1");
        if (!c.hides.empty()) EXPECT_FALSE(contains(texts("claude:s1"), c.hides)) << texts("claude:s1");
        if (c.bothLanes) EXPECT_GE(redraws["claude:s2"], 1);
        else EXPECT_EQ(redraws["claude:s2"], 0) << texts("claude:s2");
    }
    // And the other way round: the second lane's draft is not the first lane's news.
    store->mode = VondMode{"build"};
    redraws.clear();
    auto drafts = store->drafts.get();
    drafts["b1"] = {{}, "other lane", false};
    store->drafts = drafts;
    EXPECT_EQ(redraws["claude:s1"], 0);
    EXPECT_GE(redraws["claude:s2"], 1);
    EXPECT_TRUE(contains(texts("claude:s2"), "other lane")) << texts("claude:s2");
}

// A thousand questions without a session are one panel ("999 more" on it), not a thousand windows; sessions
// past the cap wait behind one overflow line, whose button shows them all; it goes when they fit again.
TEST_F(QuestionPanelTest, SessionlessQuestionsShareAPanelAndPanelsAreCapped) {
    auto questions = [](int sessions) {
        std::vector<Json> qs;
        for (int i = 0; i < 1000; ++i) qs.push_back(desktopQuestion("lone" + std::to_string(i), std::nullopt));
        for (int i = 0; i < sessions; ++i) qs.push_back(desktopQuestion("q" + std::to_string(i), "s-" + std::to_string(i)));
        return list(qs);
    };
    writeQuestions(questions(9));
    int askedForAll = 0;
    panels->showAll = [&] { ++askedForAll; };
    panels->start();
    panels->update();
    const std::string sessionless = QuestionLane::sessionlessKey("claude");
    ASSERT_EQ(panels->panels.size(), QuestionPanel::kMaxPanels);
    ASSERT_TRUE(panels->panels.count(sessionless));
    auto& lone = lane(sessionless).host->host();
    lone.layout({370, 600});
    EXPECT_EQ(lone.find(platform::ui::byId("question-more")).text(), "999 more");
    EXPECT_EQ(panels->overflowCount(), int(10 - QuestionPanel::kMaxPanels));
    ASSERT_TRUE(panels->overflow && panels->overflow->isVisible());
    auto* line = dynamic_cast<ak::HostingView*>(panels->overflow->contentView());
    ASSERT_TRUE(line);
    line->host().layout({370, 60});
    EXPECT_EQ(line->host().find(platform::ui::byId("question-overflow")).text(), "4 more sessions are waiting for you");
    for (const auto& [key, panel] : panels->panels)
        EXPECT_FALSE(ak::intersects(panel->window->frame(), panels->overflow->frame())) << key;
    ASSERT_TRUE(line->host().tap(platform::ui::byId("question-overflow-show-all")));
    EXPECT_EQ(askedForAll, 1);

    writeQuestions(questions(2));
    store->poll();
    panels->update();
    EXPECT_EQ(panels->panels.size(), 3u);
    EXPECT_FALSE(panels->overflow);
    EXPECT_EQ(panels->overflowCount(), 0);
}

// The overflow line covers no panel wherever the panels stand: beside the agent's window, or down and across from
// the corner when no window is found, where the panels' own moves run out of room at the last panel's header.
TEST_F(QuestionPanelTest, TheOverflowLineCoversNoPanel) {
    struct Case {
        const char* what;
        Json world;
        ak::Rect screen;
    };
    const Case cases[] = {
        {"beside the agent's window", questionPanelWorld(), {0, 0, 1440, 900}},
        {"from the corner", Json{{"apps", Json::array()}}, {0, 0, 1440, 900}},
        {"from the corner of a taller screen", Json{{"apps", Json::array()}}, {0, 0, 1512, 982}},
    };
    std::vector<Json> qs;
    for (int i = 0; i < 12; ++i) qs.push_back(desktopQuestion("q" + std::to_string(i), "s-" + std::to_string(i)));
    writeQuestions(list(qs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ak::testing::setScreens({ak::Screen::make(c.screen)});
        desk::Desktop::setShared(desk::localDesktop(c.world));
        AgentWindow::elsewhere().clear();
        panels = std::make_unique<QuestionPanel>(*store);
        panels->start();
        panels->update();
        ASSERT_EQ(panels->panels.size(), QuestionPanel::kMaxPanels);
        ASSERT_TRUE(panels->overflow && panels->overflow->isVisible());
        const ak::Rect line = panels->overflow->frame();
        EXPECT_EQ(ak::intersection(line, c.screen), line) << "on the screen";
        for (const auto& [key, panel] : panels->panels)
            EXPECT_FALSE(ak::intersects(panel->window->frame(), line)) << key;
    }
}

// Ten thousand options: the panel is held to the screen (900 pt here) and what does not fit scrolls inside it;
// the find field is reached by scrolling and narrows the list to the one wanted.
TEST_F(QuestionPanelTest, AHugeOptionListStaysOnTheScreenAndScrolls) {
    Json options = Json::array();
    for (int i = 0; i < 10000; ++i) options.push_back(Json{{"id", "o" + std::to_string(i)}, {"label", "Option " + std::to_string(i)}});
    writeQuestions(list({with(desktopQuestion("big"), "options", options)}));
    pollUntilRead(*store, clock);
    panels->start();
    panels->update();
    ASSERT_EQ(panels->panels.size(), 1u);
    auto f = frame("claude:s1");
    const auto visible = ak::Screen::screens().front().visibleFrame;
    EXPECT_LE(f.height, visible.height - 2 * QuestionPanel::kMargin);
    EXPECT_GE(f.minY(), visible.minY());
    EXPECT_LE(f.maxY(), visible.maxY());
    auto& h = lane("claude:s1").host->host();
    EXPECT_GT(h.fittingSize(370.0).height, f.height) << "the content is taller than the panel";
    // The find field lies below the panel's bottom until it is scrolled to.
    h.layout({f.width, f.height});
    EXPECT_GT(h.find(platform::ui::byId("question-option-find")).frame().y, f.height);
    ASSERT_TRUE(h.scrollTo(platform::ui::byId("question-option-find")));
    auto field = h.find(platform::ui::byId("question-option-find")).frame();
    EXPECT_GE(field.y, 0);
    EXPECT_LE(field.maxY(), f.height);
    ASSERT_TRUE(h.setText(platform::ui::byId("question-option-find"), "Option 7777"));
    h.update();
    ASSERT_TRUE(h.scrollTo(platform::ui::byId("option-o7777")));
    ASSERT_TRUE(h.tap(platform::ui::byId("option-o7777")));
    ASSERT_EQ(answerFiles().size(), 1u);
    EXPECT_EQ(answerFile(answerFiles().front())["answer"], "o7777");
}

// A panel scrolled down a long question shows the next question from its top: the asker and the question
// are in sight, not wherever the scroll of the question before happened to be.
TEST_F(QuestionPanelTest, TheNextQuestionShowsFromTheTopOfItsPanel) {
    auto tall = [](const std::string& id) {
        Json options = Json::array();
        for (int i = 0; i < 200; ++i) options.push_back(Json{{"id", "o" + std::to_string(i)}, {"label", "Option " + std::to_string(i)}});
        return with(desktopQuestion(id), "options", options);
    };
    writeQuestions(list({tall("big1"), tall("big2")}));
    panels->start();
    panels->update();
    ASSERT_EQ(panels->panels.size(), 1u);
    auto& h = lane("claude:s1").host->host();
    auto f = frame("claude:s1");
    h.layout({f.width, f.height});
    ASSERT_TRUE(h.scrollTo(platform::ui::byId("question-option-find")));
    ASSERT_LT(h.find(platform::ui::byId("question-asker")).frame().maxY(), 0) << "scrolled past the asker";
    store->later = std::set<std::string>{"big1"};   // put off: big2 comes first
    clock.advance(0);
    panels->update();
    f = frame("claude:s1");
    h.layout({f.width, f.height});
    ASSERT_TRUE(h.find(platform::ui::byText("Which one, big2?")));
    auto asker = h.find(platform::ui::byId("question-asker")).frame();
    EXPECT_GE(asker.y, 0) << "the next question's asker is scrolled out of sight";
    EXPECT_LE(asker.maxY(), f.height);
}

// Another program's text of a megabyte, in any field the panel shows: the panel lays out its beginning, cut
// with an ellipsis, never the whole (which held the main thread for seconds), and the rest of the card stays.
TEST_F(QuestionPanelTest, AMegabyteTextShowsOnlyItsBeginning) {
    std::string huge;
    while (huge.size() < (1 << 20)) huge += "lorem ipsum dolor sit amet 许多字 ";
    auto big = [&](Json q, const std::string& key) { return with(std::move(q), key, huge); };
    Json labelled = desktopQuestion("q");
    labelled["options"][0]["label"] = huge;
    Json approved = with(desktopQuestion("q"), "options", Json::array());
    approved["text"] = false;
    approved["approval"] = Json{{"tool", "Bash"}, {"summary", huge}, {"content", huge}, {"reason", huge}, {"always", false}, {"handBack", false}};
    struct Case {
        const char* what;
        Json question;
        bool open = false;   // the approval's full request opened
    };
    std::vector<Case> cases{{"question", big(desktopQuestion("q"), "question")},
                            {"details", big(desktopQuestion("q"), "details")},
                            {"consequence", big(desktopQuestion("q"), "consequence")},
                            {"title", big(desktopQuestion("q"), "title")},
                            {"option label", labelled},
                            {"approval", approved, true}};
    panels->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeQuestions(list({c.question}));
        pollUntilRead(*store, clock);
        panels->update();
        ASSERT_EQ(panels->panels.size(), 1u);
        auto& h = lane("claude:s1").host->host();
        if (c.open) {
            ASSERT_TRUE(h.tap(platform::ui::byText("Full request")));
            h.update();
        }
        bool cut = false;
        for (const auto& t : h.texts()) {
            EXPECT_LE(t.size(), QuestionView::kShownBytes + 64) << t.substr(0, 40);
            cut = cut || (t.find("lorem ipsum") != std::string::npos && t.size() > 3000);
        }
        EXPECT_TRUE(cut) << "the text's beginning is shown";
        EXPECT_TRUE(h.find(platform::ui::byId("question-later")));
    }
    EXPECT_EQ(QuestionView::clip("许多字", 4), "许\u2026");   // cut at a character, never inside one
}

TEST_F(QuestionPanelTest, ADraggedPanelStaysUntilItShowsAnotherQuestion) {
    writeQuestions(list({desktopQuestion("a"), desktopQuestion("b")}));
    panels->start();
    panels->update();
    auto& p = lane("claude:s1");
    int changes = p.window->frameChanges();
    panels->update();
    EXPECT_EQ(p.window->frameChanges(), changes);   // the same whole-point frame: nothing moves
    p.window->setFrame({50, 400, 370, p.window->frame().height});   // the person drags it
    EXPECT_EQ(p.pinned, std::optional<std::string>("a"));
    panels->update();
    EXPECT_EQ(p.window->frame().x, 50);
    EXPECT_EQ(p.window->frame().maxY(), 400 + p.window->frame().height);
    store->later.set({"a"});   // the next question takes the panel: it follows the agent's window again
    panels->update();
    EXPECT_FALSE(p.pinned);
    EXPECT_EQ(p.window->frame().x, 710);
}

TEST_F(QuestionPanelTest, CornersWhenTheWindowIsNotHere) {
    ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1440, 0, 1000, 900}, 0, "right")});
    ak::testing::movePointer({2000, 400});
    desk::Desktop::setShared(desk::localDesktop(Json{{"apps", Json::array()}}));
    writeQuestions(list({desktopQuestion("a")}));
    panels->start();
    panels->update();
    auto f = frame("claude:s1");
    EXPECT_EQ(f.maxX(), 2440 - 16);   // the pointer's screen, top right
    EXPECT_EQ(f.maxY(), 900 - 16);
    EXPECT_FALSE(lane("claude:s1").lane->dockedApp.get());
    desk::Desktop::setShared(desk::localDesktop(questionPanelWorld(false)));   // on another space
    panels->update();
    f = frame("claude:s1");
    EXPECT_EQ(f.maxX(), 1440 - 16);   // the corner of the window's own screen
}

TEST_F(QuestionPanelTest, MovesAnimateUnlessReduceMotion) {
    writeQuestions(list({desktopQuestion("a"), desktopQuestion("b")}));
    panels->start();
    panels->update();
    auto& p = lane("claude:s1");
    desk::Desktop::setShared(desk::localDesktop(with(questionPanelWorld(), "windows",
        Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                          {"bounds", {{"x", 300}, {"y", 100}, {"width", 600}, {"height", 500}}}}}))));
    ak::AnimationContext::log().clear();
    store->later.set({"a"});   // a new anchor on a visible panel: the move is animated
    panels->update();
    ASSERT_EQ(ak::AnimationContext::log().size(), 1u);
    EXPECT_EQ(ak::AnimationContext::log()[0].duration, 0.22);
    EXPECT_EQ(ak::AnimationContext::log()[0].timing, ak::TimingFunction::easeInEaseOut);
    EXPECT_TRUE(p.moving);
    const int shadows = p.window->shadowInvalidations();
    clock.advance(0.25);
    EXPECT_FALSE(p.moving);
    EXPECT_FALSE(p.pinned);   // its own move pinned nothing
    EXPECT_EQ(p.window->shadowInvalidations(), shadows + 1);
    EXPECT_EQ(p.window->shadowFrame(), std::optional<ak::Rect>(p.window->frame())) << "the shadow follows the move";
    panels->update();
    EXPECT_EQ(p.window->shadowInvalidations(), shadows + 1) << "no move, the shadow stays";

    ak::Workspace::shared().setAccessibility(true, false, false, false);
    ak::AnimationContext::log().clear();
    desk::Desktop::setShared(desk::localDesktop(questionPanelWorld()));
    store->later.set({"a", "b"});
    writeQuestions(list({desktopQuestion("a"), desktopQuestion("b"), desktopQuestion("c")}));
    store->poll();
    panels->update();
    EXPECT_TRUE(ak::AnimationContext::log().empty());   // moved at once
    EXPECT_FALSE(p.moving);
    EXPECT_EQ(p.window->frame().x, 710);
    EXPECT_EQ(p.window->shadowFrame(), std::optional<ak::Rect>(p.window->frame())) << "and its shadow with it";
}

// The agent's window moved by another process: desktopd's announcement moves the panel with the clock standing,
// so without a tick of the panels' timer.
TEST_F(QuestionPanelTest, APanelFollowsItsWindowFromTheDesktopsAnnouncement) {
    testing_desktop::DesktopWorld world(questionPanelWorld());
    desk::Desktop::setShared(desk::connectDesktop(world.socket()));
    writeQuestions(list({desktopQuestion("a")}));
    panels->start();
    auto at = [&](double x) {
        return platform::loop::RunLoop::main().runUntil(
            [&] { return panels->panels.count("claude:s1") && frame("claude:s1").x == x; }, 30);
    };
    ASSERT_TRUE(at(710));
    // Answered once desktopd has sent its announcement to the application's connection.
    world.set("windows", Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                                           {"bounds", {{"x", 200}, {"y", 100}, {"width", 600}, {"height", 500}}}}}));
    EXPECT_TRUE(at(810)) << "the panel waited for a tick to follow its window";
    panels.reset();
}

// The desktop goes away with a panel open: the application runs on (the panel stays where it was, its window
// unread), and once a desktop is started again at the socket the panel finds its window again.
TEST_F(QuestionPanelTest, APanelOutlivesItsDesktopAndFindsItsWindowWhenADesktopComesBack) {
    testing_desktop::DesktopWorld world(questionPanelWorld());
    desk::Desktop::setShared(desk::connectDesktop(world.socket()));
    writeQuestions(list({desktopQuestion("a")}));
    panels->start();
    auto at = [&](double x) {
        return platform::loop::RunLoop::main().runUntil([&] {
            panels->update();
            return panels->panels.count("claude:s1") && frame("claude:s1").x == x;
        }, 30);
    };
    ASSERT_TRUE(at(710));
    world.kill();
    for (int i = 0; i < 5; ++i) {
        EXPECT_NO_THROW(panels->update());
        EXPECT_NO_THROW(clock.advance(0.25));
    }
    ASSERT_TRUE(panels->panels.count("claude:s1")) << "the panel went with the desktop";
    // Back with its window elsewhere.
    world.restart();
    world.set("windows", Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                                           {"bounds", {{"x", 200}, {"y", 100}, {"width", 600}, {"height", 500}}}}}));
    EXPECT_TRUE(at(810));
    panels.reset();
}

TEST_F(QuestionPanelTest, ThePanelsOfOnePassShareOneReadOfTheDesktopsLists) {
    writeQuestions(list({desktopQuestion("a"), desktopQuestion("b", "s2"), desktopQuestion("c", "s3")}));
    panels->start();
    int before = AgentWindow::reads();
    panels->update();
    ASSERT_EQ(panels->panels.size(), 3u);
    EXPECT_EQ(AgentWindow::reads() - before, 2) << "the applications and the on-screen windows, once each";
    // The window moves between passes: every panel of the next pass follows it.
    desk::Desktop::shared().call("test.set", Json{{"key", "windows"}, {"value", Json::array({Json{
        {"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
        {"bounds", {{"x", 200}, {"y", 100}, {"width", 600}, {"height", 500}}}, {"onScreen", true}}})}});
    before = AgentWindow::reads();
    panels->update();
    EXPECT_EQ(AgentWindow::reads() - before, 2);
    for (const char* key : {"claude:s1", "claude:s2", "claude:s3"}) EXPECT_EQ(frame(key).x, 810) << key;

    // On another space: the lanes share one read of every window too, and each lane's search is remembered
    // for two seconds as before.
    desk::Desktop::shared().call("test.set", Json{{"key", "windows"}, {"value", Json::array({Json{
        {"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
        {"bounds", {{"x", 300}, {"y", 100}, {"width", 600}, {"height", 500}}}, {"onScreen", false}}})}});
    before = AgentWindow::reads();
    panels->update();
    EXPECT_EQ(AgentWindow::reads() - before, 3);
    EXPECT_EQ(AgentWindow::elsewhere().size(), 3u);
    before = AgentWindow::reads();
    panels->update();
    EXPECT_EQ(AgentWindow::reads() - before, 0) << "nothing announced: every lane's find is kept, the memo too";
    clock.advance(2.1);
    panels->update();
    EXPECT_EQ(AgentWindow::reads() - before, 0) << "the memo taken again from the kept search";
    EXPECT_EQ(AgentWindow::elsewhere().size(), 3u);
    // Back on screen somewhere else: the next pass sees it at once, whatever the memo holds.
    desk::Desktop::shared().call("test.set", Json{{"key", "windows"}, {"value", Json::array({Json{
        {"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
        {"bounds", {{"x", 100}, {"y", 100}, {"width", 600}, {"height", 500}}}, {"onScreen", true}}})}});
    panels->update();
    for (const char* key : {"claude:s1", "claude:s2", "claude:s3"}) EXPECT_EQ(frame(key).x, 710) << key;
    EXPECT_TRUE(AgentWindow::elsewhere().empty());
}

// From "not taken yet" to "not delivered" the panel stays: never closed and opened again at six seconds, and a
// panel the person dragged keeps its place.
TEST_F(QuestionPanelTest, APanelSurvivesItsAnswerTurningUndelivered) {
    writeQuestions(list({desktopQuestion("a")}));
    panels->start();
    panels->update();
    LanePanel* p = &lane("claude:s1");
    p->window->setFrame({50, 400, 370, p->window->frame().height});   // the person drags it
    ASSERT_TRUE(store->answer(*openQuestion(*store, "a"), "a"));
    panels->update();
    for (int i = 0; i < 40 && store->undelivered->empty(); ++i) {
        SCOPED_TRACE(i);
        clock.advance(0.25);
        ASSERT_TRUE(panels->panels.count("claude:s1")) << "the panel was closed";
        ASSERT_EQ(panels->panels.at("claude:s1").get(), p) << "the panel was made again";
        ASSERT_TRUE(p->window->isVisible()) << "the panel was hidden";
    }
    ASSERT_EQ(store->undelivered->count("a"), 1u);
    clock.advance(0.25);
    EXPECT_TRUE(p->window->isVisible());
    EXPECT_EQ(p->window->frame().x, 50);
}

}  // namespace
}  // namespace mv
