#include <gtest/gtest.h>
#include <algorithm>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Captures/VondPhoneReply.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondSessionRows.hpp"
#include "main/Shell/VondFloatView.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
using mv::QuestionModel;

namespace {

// A background operation as the rows read it: its run, the session it works in, whether it runs.
mv::VondBackground floatOp(std::string id, std::optional<std::string> sessionKey, bool running) {
    mv::VondBackground b;
    b.id = std::move(id);
    b.sessionKey = std::move(sessionKey);
    b.running = running;
    return b;
}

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
    EXPECT_FALSE(h.find(ui::byId("request-live")));
    EXPECT_FALSE(h.find(ui::byId("float-more-cards")));
    auto line = h.find(ui::byId("float-needs-you"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line.text(), mv::VondAsksModel::shared().needsYouLabel());
    EXPECT_EQ(h.root().frame().width, 340);
    // A Chinese picture words the line in Chinese whatever the process speaks.
    h.environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
    h.layout({0, 0});
    EXPECT_EQ(h.find(ui::byId("float-needs-you")).text(), mv::VondAsksModel::shared().needsYouLabel(true));
    EXPECT_NE(mv::VondAsksModel::shared().needsYouLabel(true), mv::VondAsksModel::shared().needsYouLabel(false));
}

TEST_F(VondFloatViewTest, TheTopCardTheCountOfTheRestAndTheRowOpensTheSecond) {
    questions.open.set({floatViewQuestion("q1", "Which branch?"), floatViewQuestion("q2", "Run the tests?"),
                        floatViewQuestion("q3", "Deploy?")});
    auto& h = show();
    // The top request is the live card of the question store, answered right here.
    auto card = h.find(ui::byId("request-live"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card.find(ui::byText("Which branch?")));
    EXPECT_FALSE(h.find(ui::byId("request-card"))) << "not the compact card that opens the panel";
    EXPECT_FALSE(h.find(ui::byId("float-needs-you"))) << "the card and the needs-you line exclude each other";
    auto more = h.find(ui::byId("float-more-cards"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more.texts().front(), "2 more");
    // Anywhere on the row opens the second card, the empty right part too.
    auto f = more.frame();
    ASSERT_TRUE(h.tapAt({f.x + f.width - 4, f.y + f.height / 2}));
    EXPECT_EQ(opened, std::vector<std::string>{"q2"});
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
    // Put off in the store: the card is its put-off row, and reviewing it brings the live card back.
    auto row = h.find(ui::byId("request-put-off"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row.find(ui::byText("Later one")));
    EXPECT_FALSE(h.find(ui::byId("float-more-cards")));
    ASSERT_TRUE(h.tap(ui::byId("request-review")));
    EXPECT_TRUE(questions.later.get().empty());
    h.update();
    EXPECT_TRUE(h.find(ui::byId("request-live")));
    EXPECT_FALSE(h.find(ui::byId("request-put-off")));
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
    // Only the rows near what the body shows are made: scrolling down shows every row once, in order.
    std::vector<std::string> order;
    for (int guard = 0; guard < 300 && (order.empty() || order.back() != "session-row-claude:s299"); ++guard) {
        std::vector<ui::Found> rows;
        for (auto& f : h.findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().rfind("session-row-", 0) == 0; })))
            if (rows.empty() || rows.back().identifier() != f.identifier()) rows.push_back(f);
        ASSERT_FALSE(rows.empty());
        ASSERT_LT(rows.size(), 60u) << "not every row at once";
        for (size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].frame().y, rows[i].frame().y);
        for (auto& r : rows)
            if (std::find(order.begin(), order.end(), r.identifier()) == order.end()) order.push_back(r.identifier());
        ASSERT_TRUE(h.scrollTo(ui::byId(rows.back().identifier())));
        h.layout({0, 0});
    }
    ASSERT_EQ(order.size(), 300u);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], "session-row-claude:s" + std::to_string(i));
    EXPECT_EQ(order.front(), "session-row-claude:s0") << "most recent first";
}

// Rows of differing heights: the first ones short, later ones carrying running operations, then short again.
// Scrolling down, what the body shows is always made rows, with no blank where a row should be.
TEST_F(VondFloatViewTest, ScrollingRowsOfDifferentHeightsLeavesNoBlankInTheBody) {
    sessionList(300, clock.now() * 1000);
    std::vector<mv::VondBackground> operations;
    for (int i = 150; i < 200; ++i)
        for (int k = 0; k < 2; ++k)
            operations.push_back(floatOp("op" + std::to_string(i) + "-" + std::to_string(k), "claude:s" + std::to_string(i), true));
    mv::VondAsksModel::shared().backgrounds.set(operations);
    auto& h = show();
    auto made = [&h] {
        std::vector<ui::Found> rows;
        for (auto& f : h.findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().rfind("session-row-", 0) == 0; })))
            if (rows.empty() || rows.back().identifier() != f.identifier()) rows.push_back(f);
        return rows;
    };
    // The made rows reach from the top of the body to its bottom (or to the list's own ends).
    auto blank = [&h, &made]() -> std::string {
        auto rows = made();
        if (rows.empty()) return "no row made";
        // Copied at once: a handle lasts until the next update.
        std::string firstId = rows.front().identifier(), lastId = rows.back().identifier();
        double start = rows.front().frame().y, end = rows.back().frame().maxY();
        if (auto op = h.find(ui::byId("ask-background-op" + lastId.substr(std::string("session-row-claude:s").size()) + "-1")))
            end = std::max(end, op.frame().maxY());
        auto body = h.find(ui::byId("float-body")).frame();
        auto list = h.find(ui::byId("session-rows")).frame();
        EXPECT_FALSE(h.needsUpdate()) << "the rows to make settled";
        double top = std::max(body.y, list.y), bottom = std::min(body.maxY(), list.maxY());
        if (firstId != "session-row-claude:s0" && start > top + 1) return "blank above " + firstId;
        if (lastId != "session-row-claude:s299" && end < bottom - 1) return "blank below " + lastId;
        return "";
    };
    int steps = 0;
    for (; steps < 100 && made().back().identifier() != "session-row-claude:s299"; ++steps) {
        ASSERT_TRUE(h.scrollTo(ui::byId(made().back().identifier())));
        h.layout({0, 0});
        ASSERT_EQ(blank(), "") << "step " << steps;
    }
    EXPECT_LT(steps, 100);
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
    mv::VondAsksModel::shared().backgrounds.set({floatOp("op1", std::string("claude:s0"), true),
                                                 floatOp("op2", std::string("claude:gone"), true),
                                                 floatOp("op3", std::nullopt, true),
                                                 floatOp("op4", std::nullopt, false)});
    auto& h = show();
    auto block = h.find(ui::byId("float-at-work"));
    ASSERT_TRUE(block);
    EXPECT_EQ(block.texts().front(), "Vond at work");
    EXPECT_FALSE(block.find(ui::byId("ask-background-op1")));
    EXPECT_TRUE(block.find(ui::byId("ask-background-op2")));
    EXPECT_TRUE(block.find(ui::byId("ask-background-op3")));
    EXPECT_FALSE(block.find(ui::byId("ask-background-op4"))) << "stopped operations never show";
    mv::VondAsksModel::shared().backgrounds.set({floatOp("op1", std::string("claude:s0"), true)});
    h.layout({0, 0});
    EXPECT_FALSE(h.find(ui::byId("float-at-work"))) << "left out entirely when empty";
}

TEST_F(VondFloatViewTest, ThePhoneReplyOfferLeadsTheListsRightAfterWildAndSendsToTheRunningSessions) {
    namespace pb = platform::base;
    auto& wild = mv::WildOnThisMac::shared();
    auto& asks = mv::VondAsksModel::shared();
    struct Reset {
        ~Reset() {
            mv::WildOnThisMac::shared().phoneReplyOffer.set(false);
            mv::VondAsksModel::shared().mode.set(std::nullopt);
            mv::MacConfigModel::shared().agentUse.set(true);
        }
    } reset;
    pb::removeTree(mv::InboxRunner::inboxDir());
    double now = clock.now() * 1000;
    auto desktop = [&](const std::string& id) {
        mv::FrontierSession s{id, "claude-code", "running", "Fix " + id, now - 1000, {}};
        s.surface = "desktop-code";
        s.appId = "app-" + id;
        return s;
    };
    mv::FrontierSession cli{"codex:cli", "codex", "running", "Codex in a terminal", now - 2000, {}};
    cli.surface = "cli";   // takes no typed input
    mv::FrontierSnapshot snap{now, {}};
    snap.sessions = {desktop("claude:a"), cli, desktop("claude:b")};
    sessions.snapshot.set(snap);
    sessions.now.set(clock.now());
    wild.phoneReplyOffer.set(true);

    auto& h = show();
    // Not Wild, or no mode at all: no strip although the flag is set.
    for (auto mode : {std::optional<mv::VondMode>(), std::optional(mv::VondMode{"build"}), std::optional(mv::VondMode{"sleep"})}) {
        asks.mode.set(mode);
        h.layout({0, 0});
        EXPECT_FALSE(h.find(ui::byId("phone-reply-offer"))) << (mode ? mode->mode : "no mode");
    }
    asks.mode.set(mv::VondMode{"wild"});
    h.layout({0, 0});
    auto offer = h.find(ui::byId("phone-reply-offer"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer.texts().front(), "Send “Send to my phone when done” to all 2 running sessions");
    EXPECT_LT(offer.frame().y, h.find(ui::byId("float-needs-you")).frame().y) << "the first section";
    EXPECT_EQ(offer.frame().y, h.find(ui::byId("float-lists")).frame().y);
    {
        mv::UILanguage::Override zh(true);
        host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
        host->layout({0, 0});
        EXPECT_EQ(host->find(ui::byId("phone-reply-offer")).texts().front(), "给 2 个在跑的会话都发「做完发我手机」");
        host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::en));
    }

    // A stale list has no targets: the strip goes and comes back with a fresh list.
    sessions.now.set(clock.now() + 121);
    h.layout({0, 0});
    EXPECT_FALSE(h.find(ui::byId("phone-reply-offer")));
    sessions.now.set(clock.now());
    h.layout({0, 0});
    ASSERT_TRUE(h.find(ui::byId("phone-reply-offer")));

    h.tap(ui::byId("phone-reply-send"));
    EXPECT_FALSE(wild.phoneReplyOffer.get());
    h.layout({0, 0});
    EXPECT_FALSE(h.find(ui::byId("phone-reply-offer"))) << "gone after Send";
    std::vector<std::string> keys, ids;
    for (auto& name : pb::listDir(mv::InboxRunner::inboxDir())) {
        auto j = pb::parse(*pb::readFile(mv::InboxRunner::inboxDir() + "/" + name));
        ASSERT_TRUE(j) << name;
        EXPECT_EQ(pb::str(*j, "kind"), "send");
        EXPECT_EQ(pb::str(*j, "delivery"), "steer");
        EXPECT_EQ(pb::str(*j, "name"), "Vond message");
        EXPECT_FALSE(pb::has(*j, "attachments"));
        EXPECT_EQ(pb::str((*j)["target"], "kind"), "claude-code");
        auto id = pb::str((*j)["origin"], "id").value_or("");
        EXPECT_EQ(name, id + ".json");
        EXPECT_EQ(pb::Text::lowercase(id), id);
        ids.push_back(id);
        keys.push_back(pb::str((*j)["origin"], "session_key").value_or(""));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"claude:a", "claude:b"})) << "the Codex terminal session takes no typed input";
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);

    // One target: the singular wording. Agent Use off: Send writes nothing.
    pb::removeTree(mv::InboxRunner::inboxDir());
    snap.sessions = {desktop("claude:a")};
    sessions.snapshot.set(snap);
    wild.phoneReplyOffer.set(true);
    h.layout({0, 0});
    EXPECT_EQ(h.find(ui::byId("phone-reply-offer")).texts().front(), "Send “Send to my phone when done” to the running session");
    mv::MacConfigModel::shared().agentUse.set(false);
    h.tap(ui::byId("phone-reply-send"));
    EXPECT_TRUE(pb::listDir(mv::InboxRunner::inboxDir()).empty());
    EXPECT_FALSE(wild.phoneReplyOffer.get());
}

TEST(VondSessionRows, UnattachedKeepsRunningOperationsOfNoListedSession) {
    std::vector<mv::VondBackground> ops{floatOp("a", std::string("k1"), true), floatOp("b", std::nullopt, true),
                                        floatOp("c", std::string("k2"), true), floatOp("d", std::string("k3"), false)};
    auto ids = [](const std::vector<mv::VondBackground>& v) {
        std::vector<std::string> out;
        for (auto& o : v) out.push_back(o.id);
        return out;
    };
    EXPECT_EQ(ids(mv::VondSessionRows::unattached(ops, {})), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(mv::VondSessionRows::unattached(ops, {"k1", "k3"})), (std::vector<std::string>{"b", "c"}));
}

// A session that waits shows the orange hand only while a question of its own waits unanswered; the host's own
// "waiting" alone is the paused clock.
TEST_F(VondFloatViewTest, ASessionRowShowsTheHandWhileItsOwnQuestionWaits) {
    auto& board = mv::VondAsksModel::shared();
    struct Reset {
        ~Reset() {
            mv::VondAsksModel::shared().questions.set({});
            mv::VondAnswers::shared().answered.set({});
        }
    } reset;
    mv::FrontierSnapshot snap;
    snap.at = clock.now() * 1000;
    snap.sessions.push_back({"codex:b", "codex", "waiting", "Migrate the billing tables", snap.at - 1000, {}});
    sessions.snapshot.set(snap);
    sessions.now.set(clock.now());
    auto glyph = [&] {
        auto& h = show();
        auto row = h.find(ui::byKind("SessionRow"));
        EXPECT_TRUE(row.find(ui::byText("Needs you")));
        auto state = row.find(ui::byKind("StateGlyph")).find(ui::byKind("Image"));
        return state.prop("systemName").value_or("") + " " + state.foregroundToken();
    };
    EXPECT_EQ(glyph(), "clock mute") << "no question of its own";

    auto q = floatViewQuestion("q1", "Use the staging database?");
    q.agent = "codex";
    q.session = "b";
    auto other = floatViewQuestion("q2", "Someone else's?");
    other.session = "b";   // claude-code:b is another session
    board.questions.set({other, q});
    EXPECT_EQ(glyph(), "hand.raised.circle.fill you");

    mv::VondAnswers::shared().answered.set({{"q1", {}}});
    EXPECT_EQ(glyph(), "clock mute") << "answered here: it no longer waits on the person";
}
