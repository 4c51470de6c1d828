#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondDrop.hpp"
#include "main/Captures/VondWaitLine.hpp"
#include "main/Modes/ModeLedger.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sessions/VondSessionRows.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/ItemProvider.hpp"
#include "tests/main/Captures/SendWorld.hpp"

namespace mv {
namespace {

// A background operation as the rows read it: its run, the session it works in, whether it runs.
mv::VondBackground sessionRowsOp(std::string id, std::optional<std::string> sessionKey, bool running) {
    mv::VondBackground b;
    b.id = std::move(id);
    b.sessionKey = std::move(sessionKey);
    b.running = running;
    return b;
}


namespace ui = platform::ui;

FrontierSession sessionRowsSession(std::string id, std::string state, double lastActiveMs = 1000) {
    FrontierSession s;
    s.id = std::move(id);
    s.agent = "codex";
    s.state = std::move(state);
    s.title = "Title of " + s.id;
    s.lastActiveMs = lastActiveMs;
    s.surface = "desktop";
    s.nativeId = "n-" + s.id;
    return s;
}

QuestionModel::Question sessionRowsQuestion(std::string id, std::string agent, std::optional<std::string> session) {
    QuestionModel::Question q;
    q.id = std::move(id);
    q.agent = std::move(agent);
    q.session = std::move(session);
    q.question = "Go on?";
    return q;
}

struct VondSessionRowsTest : ::testing::Test {
    platform::loop::ManualClock clock{1.7e9};
    UILanguage::Override en{false};
    LocalSessionsModel sessions;
    ModeLedger ledger;
    VondMacRoster roster;
    VondAsksModel& asks = VondAsksModel::shared();
    std::unique_ptr<ui::Host> host;

    VondSessionRowsTest() { clearBoard(); }
    ~VondSessionRowsTest() override {
        clearBoard();
        VondNavigation::reset();
    }
    void clearBoard() {
        asks.mode.set(std::nullopt);
        asks.questions.set({});
        asks.backgrounds.set({});
        VondAnswers::shared().answered.set({});
    }
    void list(std::vector<FrontierSession> s, double ageMs = 0) {
        sessions.snapshot.set(FrontierSnapshot{clock.now() * 1000 - ageMs, std::move(s)});
        sessions.now.set(clock.now());
    }
    VondSessionRows rows(VondSessionRows::Scope scope = VondSessionRows::Scope::byMode) {
        return VondSessionRows{&sessions, &asks, scope, &ledger, &roster};
    }
    ui::Host& show(VondSessionRows::Scope scope = VondSessionRows::Scope::byMode) {
        host = std::make_unique<ui::Host>(ui::view(rows(scope)));
        host->layout({340, 0});
        return *host;
    }
    std::vector<std::string> listed(VondSessionRows::Scope scope = VondSessionRows::Scope::byMode) {
        std::vector<std::string> out;
        for (auto& [s, then] : rows(scope).rows()) out.push_back(s.id);
        return out;
    }
    void away(const std::string& mode, std::vector<ModeLedger::Entry> entries) {
        VondMode m;
        m.mode = mode;
        asks.mode.set(m);
        ledger.snapshot.set(ModeLedger::Snapshot{mode, clock.now() - 3600, std::move(entries)});
    }
};

TEST_F(VondSessionRowsTest, TheModeScopedRowsAreWhatMattersNow) {
    list({sessionRowsSession("codex:run", "running"), sessionRowsSession("codex:wait", "waiting"),
          sessionRowsSession("codex:stop", "stopped"), sessionRowsSession("codex:seen", "stopped"),
          sessionRowsSession("codex:end", "ended"), sessionRowsSession("codex:asks", "ended"),
          sessionRowsSession("codex:answered", "ended")});
    ledger.seenStopped.set({"codex:seen"});
    asks.questions.set({sessionRowsQuestion("q1", "codex", "asks"), sessionRowsQuestion("q2", "codex", "answered"),
                        sessionRowsQuestion("q3", "codex", std::nullopt)});
    VondAnswers::Answer said;
    VondAnswers::shared().answered.set({{"q2", said}});
    EXPECT_EQ(listed(), (std::vector<std::string>{"codex:run", "codex:wait", "codex:stop", "codex:asks"}))
        << "an ended session is listed only while an unanswered question of its own waits";
    auto m = rows().model(sessions.sessions()[5], std::nullopt, false, clock.now());
    EXPECT_EQ(m.state, StateKind::you);
    EXPECT_EQ(m.avatarBadge, std::optional<StateKind>(StateKind::you));
    EXPECT_EQ(listed(VondSessionRows::Scope::all).size(), 7u);
    // Away in Build, or without a snapshot, is not away.
    VondMode build;
    build.mode = "build";
    asks.mode.set(build);
    ledger.snapshot.set(ModeLedger::Snapshot{"build", clock.now(), {}});
    EXPECT_FALSE(rows().away());
    EXPECT_EQ(listed().size(), 4u);
    VondMode wild;
    wild.mode = "wild";
    asks.mode.set(wild);
    ledger.snapshot.set(std::nullopt);
    EXPECT_FALSE(rows().away());
    auto& h = show();
    EXPECT_FALSE(h.find(ui::byId("session-rows-header")));
}

TEST_F(VondSessionRowsTest, AwayEverySessionIsListedWaitingChangedSameNew) {
    list({sessionRowsSession("codex:new", "running"), sessionRowsSession("codex:same", "stopped"),
          sessionRowsSession("codex:changed", "ended"), sessionRowsSession("codex:asks", "running"),
          sessionRowsSession("codex:changed2", "waiting")});
    asks.questions.set({sessionRowsQuestion("q1", "codex", "asks")});
    away("sleep", {{"codex:same", "stopped", "Session stopped"}, {"codex:changed", "running", "Running"},
                   {"codex:changed2", "running", "Running"}, {"codex:asks", "running", "Running"},
                   {"codex:gone", "running", "Running"}});
    EXPECT_EQ(listed(), (std::vector<std::string>{"codex:asks", "codex:changed", "codex:changed2", "codex:same", "codex:new"}));
    auto& h = show();
    auto header = h.find(ui::byId("session-rows-header")).text();
    EXPECT_EQ(header.rfind("When you left, ", 0), 0u);
    EXPECT_NE(header.find(" · 5 sessions"), std::string::npos) << "the ledger's entries, not the rows: " << header;
    for (auto& [s, then] : rows().rows()) {
        auto m = rows().model(s, then, false, clock.now());
        EXPECT_FALSE(m.live) << s.id;
        EXPECT_FALSE(m.runningSince) << s.id;
        std::map<std::string, std::string> expected{{"codex:new", "New since · In progress"},
                                                    {"codex:changed2", "Then Running → now Needs you"},
                                                    {"codex:same", "Then Session stopped → now Session stopped"}};
        if (auto at = expected.find(s.id); at != expected.end()) {
            EXPECT_EQ(m.summary, at->second);
        }
    }
    auto stopped = sessionRowsSession("codex:same", "stopped");
    stopped.stop = FrontierStop{std::string("auth"), std::nullopt};
    EXPECT_EQ(rows().model(stopped, std::string("Running"), false, clock.now()).summary, "Signed out · Then Running")
        << "a stop record's words keep their place";
    EXPECT_EQ(rows().model(stopped, std::string("运行中"), true, clock.now()).summary.rfind(" · 走时运行中"),
              rows().model(stopped, std::string("运行中"), true, clock.now()).summary.size() - std::string(" · 走时运行中").size());
    // One entry: the English word stays plural.
    away("wild", {{"codex:same", "stopped", "Session stopped"}});
    host->update();
    EXPECT_NE(h.find(ui::byId("session-rows-header")).text().find(" · 1 sessions"), std::string::npos);
    {
        UILanguage::Override zh(true);
        host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
        host->layout({340, 0});
        auto line = host->find(ui::byId("session-rows-header")).text();
        EXPECT_EQ(line.rfind("走时 ", 0), 0u);
        EXPECT_NE(line.find(" · 1 个会话"), std::string::npos);
    }
}

TEST_F(VondSessionRowsTest, AStaleListNeverShowsASessionAsRunning) {
    list({sessionRowsSession("codex:run", "running")}, 200000);
    EXPECT_TRUE(listed().empty());
    auto& h = show();
    EXPECT_EQ(h.find(ui::byId("session-rows-empty")).text(), "Status unavailable");
    auto m = rows(VondSessionRows::Scope::all).model(sessions.sessions()[0], std::nullopt, false, clock.now());
    EXPECT_EQ(m.state, StateKind::pause);
    EXPECT_TRUE(m.stateUnknown);
    EXPECT_FALSE(m.live);
    EXPECT_EQ(m.summary, "No recent activity");
    // Fresh again: running, live, with the summary as its stream and no clock without a start.
    list({sessionRowsSession("codex:run", "running")});
    m = rows().model(sessions.sessions()[0], std::nullopt, false, clock.now());
    EXPECT_EQ(m.state, StateKind::run);
    EXPECT_TRUE(m.live);
    EXPECT_FALSE(m.liveClock);
    EXPECT_EQ(m.stream, std::vector<std::string>{m.summary});
    auto started = sessionRowsSession("codex:run", "running");
    started.since = clock.now() * 1000 - 60000;
    started.currentStep = "writing tests";
    started.step = "older step";
    m = rows().model(started, std::nullopt, false, clock.now());
    EXPECT_EQ(m.runningSince, std::optional<double>(clock.now() - 60));
    EXPECT_TRUE(m.liveClock);
    EXPECT_EQ(m.summary, "writing tests");
    // The empty lines.
    list({sessionRowsSession("codex:end", "ended")});
    show();
    EXPECT_EQ(host->find(ui::byId("session-rows-empty")).text(), "No recent activity");
    list({});
    show();
    EXPECT_EQ(host->find(ui::byId("session-rows-empty")).text(), "No sessions here yet");
}

TEST_F(VondSessionRowsTest, StateWordsAndTheMacChip) {
    auto stopped = sessionRowsSession("codex:s", "stopped");
    stopped.stop = FrontierStop{std::string("reason-not-known"), std::nullopt};
    auto ended = sessionRowsSession("codex:e", "ended");
    ended.evidence = FrontierEvidence{std::string("passed"), 2};
    list({stopped, ended});
    auto r = rows(VondSessionRows::Scope::all);
    EXPECT_EQ(r.state(stopped, false), "Stopped") << "a stop record without a known reason";
    EXPECT_EQ(r.model(stopped, std::nullopt, false, clock.now()).state, StateKind::fail);
    EXPECT_EQ(r.state(ended, false), "Finished · ran the tests · Changed 2 files");
    EXPECT_EQ(r.state(ended, true), "做完了 · 跑了测试 · 改了 2 个文件");
    EXPECT_EQ(r.state(sessionRowsSession("x", "waiting"), false), "Needs you");
    EXPECT_EQ(r.state(sessionRowsSession("x", "stopped"), false), "Session stopped") << "no stop record";
    EXPECT_FALSE(r.model(stopped, std::nullopt, false, clock.now()).machine) << "no roster index, no chip";
    roster.devices.set({{"vond", "Studio", false}, {"vond", "", true}});
    roster.order.set(1);
    auto chip = r.model(stopped, std::nullopt, false, clock.now()).machine;
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->name, "Unnamed Mac");
    EXPECT_EQ(chip->tint, 1);
    EXPECT_FALSE(chip->isPrimary);
}

TEST_F(VondSessionRowsTest, HoverMenuAndOpen) {
    list({sessionRowsSession("codex:a", "running"), sessionRowsSession("codex:b", "running")});
    asks.backgrounds.set({sessionRowsOp("op-b", std::string("codex:b"), true), sessionRowsOp("op-done", std::string("codex:a"), false)});
    auto& h = show();
    auto plainB = h.find(ui::byId("session-row-codex:b")).dump();
    h.hover(ui::byId("session-row-codex:a"), true);
    h.hover(ui::byId("session-row-codex:b"), true);
    h.hover(ui::byId("session-row-codex:a"), false);
    EXPECT_NE(h.find(ui::byId("session-row-codex:b")).dump(), plainB) << "leaving A after entering B keeps B lit";

    EXPECT_EQ(h.contextMenuItems(ui::byId("session-row-codex:a")),
              (std::vector<std::string>{"Open session", "Send to my phone when done", "", "Copy session name"}));
    EXPECT_EQ(h.contextMenuItems(ui::byId("session-row-codex:b")),
              (std::vector<std::string>{"Open session", "Send to my phone when done", "", "Stop", "", "Copy session name"}));
    std::vector<std::string> stopped;
    VondNavigation::stopOperation = [&](const std::string& id) {
        stopped.push_back(id);
        return false;
    };
    ASSERT_TRUE(h.chooseContextMenuItem(ui::byId("session-row-codex:b"), "Stop"));
    EXPECT_EQ(stopped, std::vector<std::string>{"op-b"});
    ASSERT_TRUE(h.chooseContextMenuItem(ui::byId("session-row-codex:a"), "Copy session name"));
    EXPECT_EQ(platform::appkit::Pasteboard::general().string(), std::optional<std::string>("Title of codex:a"));
    EXPECT_TRUE(h.find(ui::byId("ask-background-op-b"))) << "the running operation under its session";
    EXPECT_FALSE(h.find(ui::byId("ask-background-op-done")));
}

TEST_F(VondSessionRowsTest, SendToMyPhoneWhenDoneOnlyForARunningSessionThatTakesInput) {
    namespace pb = platform::base;
    pb::removeTree(InboxRunner::inboxDir());
    auto cli = sessionRowsSession("codex:cli", "running");
    cli.surface = "cli";   // a Codex session in a terminal takes no typed input
    auto cursor = sessionRowsSession("cursor:c", "stopped");
    cursor.agent = "cursor";
    cursor.surface = "ide";
    list({sessionRowsSession("codex:a", "running"), cli, cursor});
    const std::string item = "Send to my phone when done";
    auto& h = show(VondSessionRows::Scope::all);
    auto has = [&](const std::string& id) {
        auto items = host->contextMenuItems(ui::byId("session-row-" + id));
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    EXPECT_EQ(h.contextMenuItems(ui::byId("session-row-codex:a")),
              (std::vector<std::string>{"Open session", item, "", "Copy session name"}));
    EXPECT_FALSE(has("codex:cli"));
    EXPECT_FALSE(has("cursor:c")) << "a target, but not running";
    ASSERT_TRUE(h.chooseContextMenuItem(ui::byId("session-row-codex:a"), item));
    auto names = pb::listDir(InboxRunner::inboxDir());
    ASSERT_EQ(names.size(), 1u);
    auto request = pb::parse(*pb::readFile(InboxRunner::inboxDir() + "/" + names[0]));
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["delivery"], "steer");
    EXPECT_EQ((*request)["target"]["sessionId"], "n-codex:a");
    EXPECT_EQ((*request)["origin"]["session_key"], "codex:a");
    {
        UILanguage::Override zh(true);
        host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
        host->layout({340, 0});
        auto items = h.contextMenuItems(ui::byId("session-row-codex:a"));
        EXPECT_EQ(items.at(1), "做完发我手机");
    }
    // A stale list shows no session as running, so none is offered.
    list({sessionRowsSession("codex:a", "running")}, 200000);
    show(VondSessionRows::Scope::all);
    EXPECT_FALSE(has("codex:a"));
    pb::removeTree(InboxRunner::inboxDir());
}

TEST_F(VondSessionRowsTest, UnderEachRowItsWaitingMessagesAndItsLastDropReceipt) {
    VondDrop drops;
    list({sessionRowsSession("codex:a", "running"), sessionRowsSession("codex:b", "running"),
          sessionRowsSession("codex:c", "running")});
    drops.receipts.set({{"codex:a", VondDrop::Receipt{"Delivered to \u201CTitle of codex:a\u201D", false}},
                        {"codex:b", VondDrop::Receipt{"The message could not be staged. Try again.", true}}});
    auto saved = VondWaitLine::shared().items.get();
    VondWaitLine::Item waiting;
    waiting.id = "w1";
    waiting.sessionKey = "codex:c";
    waiting.title = "Title of codex:c";
    waiting.text = "update the README too";
    VondWaitLine::shared().items.set({waiting});
    host = std::make_unique<ui::Host>(ui::view(VondSessionRows{&sessions, &asks, VondSessionRows::Scope::byMode, &ledger, &roster, &drops}));
    host->layout({340, 0});
    auto& h = *host;
    auto sent = h.find(ui::byId("session-receipt-codex:a"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent.text(), "Delivered to \u201CTitle of codex:a\u201D");
    auto failed = h.find(ui::byId("session-receipt-codex:b"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed.text(), "The message could not be staged.") << "a failed receipt drops its retry phrase";
    EXPECT_NE(failed.dump(), h.find(ui::byId("session-receipt-codex:a")).dump()) << "in the risk colour";
    EXPECT_FALSE(h.find(ui::byId("session-receipt-codex:c")));
    EXPECT_LT(h.find(ui::byId("session-row-codex:a")).find(ui::byKind("SessionRow")).frame().y, sent.frame().y);
    // The waiting message sits in its own session's row.
    auto row = h.find(ui::byId("session-row-codex:c"));
    ASSERT_TRUE(row.find(ui::byId("wait-line")));
    EXPECT_EQ(row.find(ui::byId("wait-status")).text(), "Sends when it stops: update the README too");
    EXPECT_FALSE(h.find(ui::byId("session-row-codex:a")).find(ui::byId("wait-line")));
    // A drag over a row lights it and draws its outline.
    auto plain = h.find(ui::byId("session-row-codex:c")).dump();
    drops.targeted.set(std::string("codex:c"));
    h.update();
    auto lit = h.find(ui::byId("session-row-codex:c")).dump();
    EXPECT_NE(lit, plain);
    h.hover(ui::byId("session-row-codex:c"), true);
    drops.targeted.set(std::nullopt);
    h.update();
    EXPECT_NE(h.find(ui::byId("session-row-codex:c")).dump(), lit) << "hover alone lights it without the outline";
    EXPECT_NE(h.find(ui::byId("session-row-codex:c")).dump(), plain);
    VondWaitLine::shared().items.set(saved);
}

// A person drags text, then a file, from another application onto a session row and lets go.
TEST(VondSessionRowsDrop, TextAndFilesDroppedOnARowAreSentToItsSession) {
    namespace pb = platform::base;
    UILanguage::Override en(false);
    testkit::SendWorld w;
    VondDrop drops;
    ModeLedger ledger;
    VondMacRoster roster;
    auto cli = testkit::SendWorld::session("codex:cli", "codex", "cli");   // takes no typed input
    w.list({testkit::SendWorld::session("codex:a", "codex", "desktop"), cli});
    ui::Host h(ui::view(VondSessionRows{&w.sessions, &VondAsksModel::shared(), VondSessionRows::Scope::all, &ledger,
                                        &roster, &drops}));
    h.layout({340, 0});
    const auto row = ui::byId("session-row-codex:a");
    const std::vector<ui::ItemProvider> text{ui::ItemProvider::text("look at this")};
    const std::string plain = h.find(row).dump();

    // Over the row: it takes the drag, lights up and draws its outline; over the terminal session it does not.
    EXPECT_TRUE(h.dragOver(row, text));
    EXPECT_EQ(drops.targeted.get(), std::optional<std::string>("codex:a"));
    EXPECT_NE(h.find(row).dump(), plain);
    EXPECT_TRUE(h.dragOver(ui::byId("session-row-codex:cli"), text));
    EXPECT_EQ(drops.targeted.get(), std::nullopt) << "leaving the row clears it, the other row takes no input";
    EXPECT_EQ(h.find(row).dump(), plain);
    EXPECT_FALSE(h.drop(ui::byId("session-row-codex:cli"), text)) << "refused";
    EXPECT_TRUE(drops.receipts.get().empty());

    // Let go over the row: one request with the text, the row says "Sending".
    ASSERT_TRUE(h.drop(row, text));
    EXPECT_EQ(drops.targeted.get(), std::nullopt);
    ASSERT_TRUE(w.waitFor([&] { return w.requests().size() == 1; }));
    auto id = w.requests()[0].substr(0, 36);
    EXPECT_EQ(w.request(id)["body"], "look at this");
    EXPECT_EQ(w.request(id)["origin"]["session_key"], "codex:a");
    h.update();
    EXPECT_EQ(h.find(ui::byId("session-receipt-codex:a")).text(), "Sending");
    w.result(id, {{"status", "done"}});
    w.clock.advance(1);
    h.update();
    EXPECT_EQ(h.find(ui::byId("session-receipt-codex:a")).text(), "Message delivered to \u201CT codex:a\u201D");

    // A file: its copy is staged and attached.
    std::string src = w.peers.path("notes.md");
    pb::writeAtomic(src, "# notes");
    ASSERT_TRUE(h.drop(row, {ui::ItemProvider::fileURL(src)}));
    ASSERT_TRUE(w.waitFor([&] { return w.requests().size() == 2; }));
    for (const auto& name : w.requests()) {
        auto req = w.request(name.substr(0, 36));
        if (!req.contains("attachments")) continue;
        ASSERT_EQ(req["attachments"].size(), 1u);
        EXPECT_EQ(req["attachments"][0]["name"], "notes.md");
        EXPECT_EQ(req["attachments"][0]["mime"], "text/markdown");
        EXPECT_EQ(pb::readFile(req["attachments"][0]["path"].get<std::string>()), std::optional<std::string>("# notes"));
        EXPECT_EQ(req["body"], "notes.md");
    }
}

}  // namespace
}  // namespace mv
