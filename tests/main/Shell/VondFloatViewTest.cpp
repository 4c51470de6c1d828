#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondSessionRows.hpp"
#include "main/Shell/VondFloatView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
using mv::QuestionModel;

namespace {
QuestionModel::Question floatViewQuestion(const std::string& id, const std::string& text) {
    QuestionModel::Question q;
    q.id = id;
    q.agent = "claude-code";
    q.question = text;
    q.needed = "now";
    return q;
}

struct VondFloatViewTest : ::testing::Test {
    platform::appkit::testing::Stage stage;
    platform::loop::ManualClock clock;
    mv::UILanguage::Override en{false};
    QuestionModel questions;
    mv::LocalSessionsModel sessions;
    mv::VondCaptureModel capture{false};
    mv::VondCommandModel bar{capture, sessions};
    std::vector<std::string> opened;
    std::unique_ptr<ui::Host> host;

    VondFloatViewTest() {
        mv::VondAsksModel::shared().backgrounds.set({});
        platform::base::Defaults::standard().remove("floatDragged");
    }
    ~VondFloatViewTest() override { mv::VondAsksModel::shared().backgrounds.set({}); }
    ui::Host& show() {
        host = std::make_unique<ui::Host>(ui::view(mv::VondFloatView{&mv::VondAsksModel::shared(), &sessions, &bar,
                                                                     &questions,
                                                                     [this](const std::string& id) { opened.push_back(id); },
                                                                     560}));
        host->layout({0, 0});
        return *host;
    }
    void sessionList(int n, double at) {
        mv::FrontierSnapshot snap;
        snap.at = at;
        for (int i = 0; i < n; ++i)
            snap.sessions.push_back({"claude:s" + std::to_string(i), "claude-code", "running", "Session " + std::to_string(i),
                                     at - i * 1000.0, {}});
        sessions.snapshot.set(snap);
    }
};
}  // namespace

TEST_F(VondFloatViewTest, WithoutQuestionsTheNeedsYouLineAndNoCard) {
    auto& h = show();
    EXPECT_FALSE(h.find(ui::byId("request-card")));
    EXPECT_FALSE(h.find(ui::byId("float-more-cards")));
    auto line = h.find(ui::byId("float-needs-you"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line.text(), mv::VondAsksModel::shared().needsYouLabel());
    EXPECT_EQ(h.root().frame().width, 340);
}

TEST_F(VondFloatViewTest, TheTopCardTheCountOfTheRestAndTheRowOpensTheSecond) {
    questions.open.set({floatViewQuestion("q1", "Which branch?"), floatViewQuestion("q2", "Run the tests?"),
                        floatViewQuestion("q3", "Deploy?")});
    auto& h = show();
    ASSERT_TRUE(h.find(ui::byId("request-card")));
    EXPECT_TRUE(h.find(ui::byText("Which branch?")));
    EXPECT_FALSE(h.find(ui::byId("float-needs-you"))) << "the card and the needs-you line exclude each other";
    auto more = h.find(ui::byId("float-more-cards"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more.texts().front(), "2 more");
    // Anywhere on the row opens the second card, the empty right part too.
    auto f = more.frame();
    ASSERT_TRUE(h.tapAt({f.x + f.width - 4, f.y + f.height / 2}));
    EXPECT_EQ(opened, std::vector<std::string>{"q2"});
    h.tap(ui::byId("request-card-open"));
    EXPECT_EQ(opened.back(), "q1");
    // Hovering fills the row; leaving clears it.
    auto plain = h.find(ui::byId("float-more-cards")).dump();
    h.hover(ui::byId("float-more-cards"), true);
    EXPECT_NE(h.find(ui::byId("float-more-cards")).dump(), plain) << "filled while hovered";
    h.hover(ui::byId("float-more-cards"), false);
    EXPECT_EQ(h.find(ui::byId("float-more-cards")).dump(), plain);
    {
        mv::UILanguage::Override zh(true);
        host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
        host->layout({0, 0});
        EXPECT_EQ(host->find(ui::byId("float-more-cards")).texts().front(), "还有 2 件");
    }
}

TEST_F(VondFloatViewTest, PutAsideQuestionsReachTheTop) {
    questions.open.set({floatViewQuestion("a", "Later one")});
    questions.later.set({"a"});
    auto& h = show();
    EXPECT_TRUE(h.find(ui::byText("Later one")));
    EXPECT_FALSE(h.find(ui::byId("float-more-cards")));
}

TEST_F(VondFloatViewTest, TheBodyStopsAt560AndScrollsKeepingItsOrder) {
    sessionList(3, clock.now() * 1000);
    auto& h = show();
    auto shortBody = h.find(ui::byId("float-body")).frame().height;
    EXPECT_LT(shortBody, 560);
    EXPECT_EQ(h.find(ui::byId("float-body")).frame().height, h.find(ui::byId("float-lists")).frame().height)
        << "as tall as the lists, no empty space below them";
    sessionList(300, clock.now() * 1000);
    h.layout({0, 0});
    EXPECT_EQ(h.find(ui::byId("float-body")).frame().height, 560);
    std::vector<ui::Found> rows;
    for (auto& f : h.findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().rfind("session-row-", 0) == 0; })))
        if (rows.empty() || rows.back().identifier() != f.identifier()) rows.push_back(f);
    ASSERT_EQ(rows.size(), 300u);
    for (size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].frame().y, rows[i].frame().y);
    EXPECT_EQ(rows.front().identifier(), "session-row-claude:s0") << "most recent first";
}

TEST_F(VondFloatViewTest, TheRefreshReadsAtOnceThenEveryTwoSecondsWhileShown) {
    int before = sessions.polls;
    auto& h = show();
    EXPECT_EQ(sessions.polls, before + 1) << "at once, before the first sleep";
    clock.advance(2);
    EXPECT_EQ(sessions.polls, before + 2);
    clock.advance(4);
    EXPECT_EQ(sessions.polls, before + 4);
    h.setRoot(ui::EmptyView());
    h.layout({0, 0});
    clock.advance(10);
    EXPECT_EQ(sessions.polls, before + 4) << "hidden, it stops";
}

TEST_F(VondFloatViewTest, OperationsAtWorkAreThoseWithoutASessionRow) {
    sessionList(2, clock.now() * 1000);
    mv::VondAsksModel::shared().backgrounds.set({{"op1", std::string("claude:s0"), true},
                                                 {"op2", std::string("claude:gone"), true},
                                                 {"op3", std::nullopt, true},
                                                 {"op4", std::nullopt, false}});
    auto& h = show();
    auto block = h.find(ui::byId("float-at-work"));
    ASSERT_TRUE(block);
    EXPECT_EQ(block.texts().front(), "Vond at work");
    EXPECT_FALSE(block.find(ui::byId("background-row-op1")));
    EXPECT_TRUE(block.find(ui::byId("background-row-op2")));
    EXPECT_TRUE(block.find(ui::byId("background-row-op3")));
    EXPECT_FALSE(block.find(ui::byId("background-row-op4"))) << "stopped operations never show";
    mv::VondAsksModel::shared().backgrounds.set({{"op1", std::string("claude:s0"), true}});
    h.layout({0, 0});
    EXPECT_FALSE(h.find(ui::byId("float-at-work"))) << "left out entirely when empty";
}

TEST(VondSessionRows, UnattachedKeepsRunningOperationsOfNoListedSession) {
    std::vector<mv::VondBackground> ops{{"a", std::string("k1"), true}, {"b", std::nullopt, true},
                                        {"c", std::string("k2"), true}, {"d", std::string("k3"), false}};
    auto ids = [](const std::vector<mv::VondBackground>& v) {
        std::vector<std::string> out;
        for (auto& o : v) out.push_back(o.id);
        return out;
    };
    EXPECT_EQ(ids(mv::VondSessionRows::unattached(ops, {})), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(mv::VondSessionRows::unattached(ops, {"k1", "k3"})), (std::vector<std::string>{"b", "c"}));
}
