#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>

#include "main/Captures/VondWaitLine.hpp"
#include "main/Return/VondSitreps.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/Captures/CaptureWorld.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using platform::base::Json;
using testkit::PeerWorld;

FrontierSession commandTestSession(std::string id, std::string title, double lastActive, std::string cwd = "",
                                   std::string state = "running", std::string surface = "desktop") {
    FrontierSession s;
    s.id = std::move(id);
    s.agent = "codex";
    s.state = std::move(state);
    s.title = std::move(title);
    s.lastActiveMs = lastActive;
    s.surface = std::move(surface);
    s.nativeId = "n-" + s.id;
    if (!cwd.empty()) s.cwd = cwd;
    return s;
}

struct VondCommandWorld {
    VondCommandWorld() {
        pb::makeDirs(peers.runDir());
        bar.close = [this](bool restore) { closes.push_back(restore); };
        bar.openAsk = [this](const std::string& id) { asks.push_back(id); };
    }
    ~VondCommandWorld() {
        VondWaitLine::shared().items.set({});
        MacConfigModel::shared().agentUse.set(true);
        VondNavigation::reset();
    }
    void list(std::vector<FrontierSession> s) { sessions.snapshot.set(FrontierSnapshot{clock.now() * 1000, std::move(s)}); }
    void hits(std::vector<VondSearch::Hit> h) { bar.search.hits.set(std::move(h)); }
    // Serves the run loop (stepping the clock) until the condition holds.
    bool until(const std::function<bool()>& done, double realTimeout = 20) {
        return platform::loop::RunLoop::main().runUntil(
            [&] {
                if (done()) return true;
                clock.advance(0.05);
                return done();
            },
            realTimeout);
    }
    PeerWorld peers;
    platform::loop::ManualClock clock;
    UILanguage::Override en{false};
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    std::vector<bool> closes;
    std::vector<std::string> asks;
};

VondSearch::Hit commandTestHit(std::string id, std::string kind, std::optional<std::string> session = std::nullopt,
                               std::optional<std::string> ask = std::nullopt) {
    VondSearch::Hit h;
    h.id = std::move(id);
    h.kind = std::move(kind);
    h.title = h.id;
    h.sessionKey = std::move(session);
    h.askID = std::move(ask);
    return h;
}

TEST(VondCommandModel, TheChosenHitStaysWithinTheLimitAndTheList) {
    VondCommandWorld w;
    w.hits({commandTestHit("s", "session", "s"), commandTestHit("idea:1", "idea"), commandTestHit("ask:a", "ask", {}, "a"),
            commandTestHit("sitrep-1", "sitrep"), commandTestHit("step:1", "step")});
    ASSERT_EQ(w.bar.openableHits().size(), 3u) << "ideas and steps cannot be opened";
    for (int i = 0; i < 4; ++i) w.bar.move(+1);
    EXPECT_EQ(w.bar.chosen.get(), 2);
    w.bar.move(-1);
    EXPECT_EQ(w.bar.chosen.get(), 1);
    w.bar.move(-1);
    w.bar.move(-1);
    EXPECT_FALSE(w.bar.chosen.get());
    // The chosen index ranges over 0 up to, not including, the number of openable hits.
    w.bar.chosen.set(3);
    EXPECT_FALSE(w.bar.chosenHit());
    w.bar.chosen.set(2);
    EXPECT_EQ(w.bar.chosenHit()->id, "sitrep-1");

    std::vector<VondSearch::Hit> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(commandTestHit("s" + std::to_string(i), "session", "s" + std::to_string(i)));
    for (int limit : {7, 30}) {
        w.bar.limit = limit;
        w.hits(ten);
        w.bar.chosen.set(std::nullopt);
        for (int i = 0; i < 12; ++i) w.bar.move(+1);
        EXPECT_EQ(w.bar.chosen.get(), std::min(limit, 10) - 1) << limit;
    }
    w.bar.hand();
    w.bar.move(+1);
    EXPECT_FALSE(w.bar.chosen.get()) << "hand mode chooses no hit";
}

TEST(VondCommandModel, TheFirstOpenableHitsAreThoseOfTheWholeList) {
    VondCommandWorld w;
    std::vector<VondSearch::Hit> mixed;
    for (int i = 0; i < 12; ++i) {
        std::string n = std::to_string(i);
        if (i % 3 == 0) mixed.push_back(commandTestHit("idea:" + n, "idea"));
        else if (i % 3 == 1) mixed.push_back(commandTestHit("s" + n, "session", "s" + n));
        else mixed.push_back(commandTestHit("sitrep-" + n, "sitrep"));
    }
    w.hits(mixed);
    auto whole = w.bar.openableHits();
    ASSERT_EQ(whole.size(), 8u);
    for (size_t most : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(8), size_t(30)}) {
        auto first = w.bar.openableHits(most);
        std::vector<VondSearch::Hit> want(whole.begin(), whole.begin() + std::min(most, whole.size()));
        EXPECT_EQ(first, want) << most;
    }
    for (int c = 0; c < 9; ++c) {
        w.bar.chosen.set(c);
        auto chosen = w.bar.chosenHit();
        if (c < 8) EXPECT_EQ(chosen, std::optional<VondSearch::Hit>(whole[size_t(c)])) << c;
        else EXPECT_FALSE(chosen) << c;
    }
}

TEST(VondCommandModel, ReturnOpensTheChosenHitAndClearsTheText) {
    VondCommandWorld w;
    int briefs = 0;
    VondNavigation::brief = [&] { ++briefs; };
    w.bar.setText("parser");
    w.hits({commandTestHit("ask:a", "ask", {}, "a"), commandTestHit("sitrep-9", "sitrep")});
    w.bar.move(+1);
    w.bar.submit();
    EXPECT_EQ(w.asks, std::vector<std::string>{"a"});
    EXPECT_EQ(w.closes, std::vector<bool>{false}) << "focus goes to what is opened";
    EXPECT_EQ(w.capture.draft.get().text, "");
    w.hits({commandTestHit("sitrep-9", "sitrep")});
    w.bar.chosen.set(0);
    w.bar.submit();
    EXPECT_EQ(VondSitreps::shared().selected.get(), std::optional<std::string>("sitrep-9"));
    EXPECT_EQ(briefs, 1);
}

TEST(VondCommandModel, TabWalksTheSessionsThatCanTakeAMessage) {
    VondCommandWorld w;
    w.list({commandTestSession("a", "A", 3), commandTestSession("cli", "On a terminal", 2, "", "running", "cli"),
            commandTestSession("b", "B", 1), commandTestSession("c", "C", 1, "", "stopped")});
    std::vector<std::optional<std::string>> walk;
    for (int i = 0; i < 3; ++i) {
        w.bar.cycleWait(+1);
        walk.push_back(w.bar.waitTarget.get());
    }
    EXPECT_EQ(walk, (std::vector<std::optional<std::string>>{"a", "b", std::nullopt}));
    walk.clear();
    for (int i = 0; i < 3; ++i) {
        w.bar.cycleWait(-1);
        walk.push_back(w.bar.waitTarget.get());
    }
    EXPECT_EQ(walk, (std::vector<std::optional<std::string>>{"b", "a", std::nullopt}));
    // A target that stopped running: the next Tab starts again from the first.
    w.bar.cycleWait(+1);
    w.bar.cycleWait(+1);
    w.list({commandTestSession("a", "A", 3), commandTestSession("b", "B", 1, "", "stopped")});
    w.bar.cycleWait(+1);
    EXPECT_EQ(w.bar.waitTarget.get(), std::optional<std::string>("a"));
    // A stale list offers nobody.
    w.bar.waitTarget.set(std::nullopt);
    w.sessions.snapshot.set(FrontierSnapshot{w.clock.now() * 1000 - 120001, {commandTestSession("a", "A", 3)}});
    w.bar.cycleWait(+1);
    EXPECT_FALSE(w.bar.waitTarget.get());
}

TEST(VondCommandModel, QueueingForASessionChecksTheLengthAndAgentUse) {
    VondCommandWorld w;
    w.list({commandTestSession("a", "Parser", 3)});
    w.bar.cycleWait(+1);
    w.bar.setText(std::string(8001, 'x'));
    w.bar.submit();
    EXPECT_EQ(w.capture.error.get(), std::optional<std::string>("Enter at most 8,000 characters."));
    EXPECT_TRUE(VondWaitLine::shared().items.get().empty());
    MacConfigModel::shared().agentUse.set(false);
    w.bar.setText(std::string(8000, 'x'));
    w.bar.commandReturn();
    EXPECT_TRUE(VondWaitLine::shared().items.get().empty()) << "refused while Agent Use is off";
    EXPECT_FALSE(w.bar.receipt.get());
    EXPECT_EQ(w.capture.draft.get().text.size(), 8000u);
    MacConfigModel::shared().agentUse.set(true);
    w.bar.commandReturn();
    ASSERT_EQ(VondWaitLine::shared().items.get().size(), 1u);
    EXPECT_EQ(w.bar.receipt.get(), std::optional<std::string>("Waiting for \u201CParser\u201D to stop"));
    EXPECT_FALSE(w.capture.error.get());
    EXPECT_EQ(w.capture.draft.get().text, "");
    EXPECT_TRUE(w.closes.empty());
    w.bar.submit();
    EXPECT_EQ(VondWaitLine::shared().items.get().size(), 1u) << "nothing while the receipt shows";
    w.clock.advance(1.0);
    EXPECT_TRUE(w.closes.empty());
    w.clock.advance(0.15);
    EXPECT_EQ(w.closes, std::vector<bool>{true});
    EXPECT_FALSE(w.bar.waitTarget.get()) << "reset after the receipt";
}

TEST(VondCommandModel, EscapeUndoesOneStepAtATime) {
    VondCommandWorld w;
    w.list({commandTestSession("a", "A", 3, "/p")});
    w.bar.setText("  ");
    w.bar.commandReturn();
    EXPECT_EQ(w.bar.mode.get(), VondCommandModel::Mode::note) << "blank text does not hand";
    w.bar.setText("do it");
    w.bar.cycleWait(+1);
    EXPECT_TRUE(w.bar.cancel());
    EXPECT_FALSE(w.bar.waitTarget.get());
    w.bar.commandReturn();
    EXPECT_EQ(w.bar.mode.get(), VondCommandModel::Mode::hand);
    EXPECT_TRUE(w.bar.cancel());
    EXPECT_EQ(w.bar.mode.get(), VondCommandModel::Mode::note);
    EXPECT_TRUE(w.bar.cancel());
    EXPECT_EQ(w.capture.draft.get().text, "");
    EXPECT_FALSE(w.bar.cancel()) << "nothing left: the float closes";
    w.bar.setText(" ");
    EXPECT_TRUE(w.bar.cancel()) << "a text of spaces is not empty";
}

TEST(VondCommandModel, AgentsAndFoldersCycle) {
    VondCommandWorld w;
    struct Case {
        const char* from;
        int step;
        const char* to;
    } cases[] = {{"codex", +1, "claude-code"}, {"codex", -1, "cursor"}, {"cursor", +1, "codex"}, {"other", +1, "codex"},
                 {"other", -1, "codex"}};
    for (auto& c : cases) {
        w.bar.task.agent.set(c.from);
        w.bar.cycleAgent(c.step);
        EXPECT_EQ(w.bar.task.agent.get(), c.to) << c.from << c.step;
    }
    w.list({commandTestSession("old", "x", 1, "/p/old"), commandTestSession("new", "y", 9, "/p/new"),
            commandTestSession("same", "z", 5, "/p/new"), commandTestSession("none", "z", 7)});
    EXPECT_EQ(w.bar.folders(), (std::vector<std::string>{"/p/new", "/p/old"}));
    for (int step : {+1, -1}) {
        w.bar.task.folder.set("/elsewhere");
        w.bar.cycleFolder(step);
        EXPECT_EQ(w.bar.task.folder.get(), "/p/new") << step;
    }
    w.bar.cycleFolder(+1);
    EXPECT_EQ(w.bar.task.folder.get(), "/p/old");
    w.bar.hand();
    EXPECT_EQ(w.bar.task.folder.get(), "/p/old") << "a folder still among the sessions stays";
    w.bar.task.folder.set("/gone");
    w.bar.hand();
    EXPECT_EQ(w.bar.task.folder.get(), "/p/new");
    w.list({});
    w.bar.task.folder.set("/kept");
    w.bar.hand();
    EXPECT_EQ(w.bar.task.folder.get(), "/kept");
}

TEST(VondCommandModel, ANewTaskIsWrittenFollowedAndGivenUpAfterTenMinutes) {
    VondCommandWorld w;
    std::string folder = w.peers.path("project");
    pb::makeDirs(folder);
    w.list({commandTestSession("a", "A", 3, folder)});
    w.bar.setText("\nwrite the docs\n");
    w.bar.commandReturn();
    ASSERT_EQ(w.bar.mode.get(), VondCommandModel::Mode::hand);
    EXPECT_EQ(w.bar.task.folder.get(), folder);
    w.bar.task.agent.set("claude-code");
    w.bar.commandReturn();
    auto id = w.bar.task.taskID.get();
    ASSERT_TRUE(id);
    EXPECT_EQ(w.bar.receipt.get(), std::optional<std::string>("Sending"));
    auto written = pb::parse(*pb::readFile(VondNewTaskModel::inboxDir() + "/" + *id + ".json"));
    ASSERT_TRUE(written);
    // The inbox the application makes and the request in it are the owner's alone.
    EXPECT_EQ(pb::mode(VondNewTaskModel::inboxDir()).value_or(0) & 0777, 0700u);
    EXPECT_EQ(pb::mode(VondNewTaskModel::inboxDir() + "/" + *id + ".json").value_or(0) & 0777, 0600u);
    EXPECT_EQ(*written, (Json{{"kind", "new"}, {"name", "\nwrite the docs\n"}, {"agent", "claude-code"}, {"folder", folder},
                              {"text", "\nwrite the docs\n"}, {"origin", {{"from", "mac"}, {"id", *id}}}}));
    w.bar.task.send();
    EXPECT_EQ(pb::listDir(VondNewTaskModel::inboxDir()).size(), 1u) << "one request only";
    w.bar.cycleAgent(+1);
    EXPECT_EQ(w.bar.task.agent.get(), "claude-code") << "nothing steps while a request is in flight";

    // Results, as the runner writes them.
    struct Case {
        Json result;
        std::optional<std::string> key;
        const char* status;
    } cases[] = {
        {{{"outcome", {{"status", "done"}, {"session", {{"agent", "claude-code"}, {"id", "s1"}}}}}}, "claude:s1", "Session created"},
        {{{"outcome", {{"status", "done"}, {"session", {{"agent", "codex"}, {"id", "t9"}}}}}}, "codex:t9", "Session created"},
        {{{"outcome", {{"status", "done"}, {"session", {{"agent", "codex"}, {"id", ""}}}}}}, std::nullopt,
         "Creation is unconfirmed. Check the run record."},
        {{{"exitCode", 1}}, std::nullopt, "Creation is unconfirmed. Check the run record."},
    };
    for (auto& c : cases) {
        w.bar.task.sessionKey.set(std::nullopt);
        pb::writeAtomic(VondNewTaskModel::inboxDir() + "/" + *id + ".result.json", pb::dump(c.result));
        w.bar.task.poll();
        EXPECT_EQ(w.bar.task.sessionKey.get(), c.key);
        EXPECT_EQ(w.bar.task.status.get(), std::optional<std::string>(c.status));
    }
    // A result standing unchanged is read once, not on every poll; one that cannot be read is no answer yet.
    w.bar.task.sessionKey.set(std::nullopt);
    w.bar.task.poll();
    EXPECT_FALSE(w.bar.task.sessionKey.get()) << "the same result was read again";
    w.clock.advance(1.3);
    EXPECT_EQ(w.closes, std::vector<bool>{true});
    EXPECT_FALSE(w.bar.task.taskID.get()) << "reset after the receipt";
    EXPECT_EQ(w.bar.task.folder.get(), folder);
    EXPECT_EQ(w.bar.mode.get(), VondCommandModel::Mode::note);

    // A request nobody answers ends after ten minutes: withdrawn while unclaimed, and sendable again.
    VondNewTaskModel t;
    t.folder.set(folder);
    t.text.set("again");
    t.send();
    auto second = t.taskID.get();
    ASSERT_TRUE(second);
    const std::string result = VondNewTaskModel::inboxDir() + "/" + *second + ".result.json";
    const Json done = {{"outcome", {{"status", "done"}, {"session", {{"agent", "codex"}, {"id", "s2"}}}}}};
    ASSERT_EQ(::mkfifo(result.c_str(), 0600), 0);
    t.poll();
    pb::remove(result);
    std::string large = pb::dump(done);
    large.insert(large.size() - 1, ",\"pad\":\"" + std::string(VondNewTaskModel::kMaxResultBytes, 'x') + "\"");
    pb::writeAtomic(result, large);
    t.poll();
    EXPECT_FALSE(t.sessionKey.get()) << "a result past its cap was read";
    pb::remove(result);
    w.clock.advance(599);
    t.poll();
    EXPECT_EQ(t.status.get(), std::optional<std::string>("Sending"));
    // Just past the limit: the wall time is a large double, and the steps before it were of 0.05 s.
    w.clock.advance(1.001);
    t.poll();
    EXPECT_FALSE(t.taskID.get());
    EXPECT_EQ(t.status.get(), std::optional<std::string>("No answer. Try again."));
    EXPECT_FALSE(pb::exists(VondNewTaskModel::inboxDir() + "/" + *second + ".json"));
    t.poll();
    EXPECT_EQ(t.status.get(), std::optional<std::string>("No answer. Try again.")) << "no longer followed";

    struct Refusal {
        std::string text, folder;
        std::optional<std::string> status;
    } refusals[] = {
        {"   \n", folder, std::nullopt},
        {std::string(8001, 'x'), folder, "Enter at most 8,000 characters."},
        {"ok", "relative/path", "This folder is unavailable. Choose it again."},
        {"ok", folder + "/missing", "This folder is unavailable. Choose it again."},
    };
    for (auto& r : refusals) {
        VondNewTaskModel m;
        m.text.set(r.text);
        m.folder.set(r.folder);
        m.send();
        EXPECT_FALSE(m.taskID.get());
        EXPECT_EQ(m.status.get(), r.status);
    }
    std::u16string wide;
    for (int i = 0; i < 4000; ++i) wide += u"\U0001F600";
    VondNewTaskModel m;
    m.text.set(platform::base::Text::fromUtf16(wide) + "x");
    m.folder.set(folder);
    m.send();
    EXPECT_EQ(m.status.get(), std::optional<std::string>("Enter at most 8,000 characters.")) << "two units each";
}

// Recall against the stand-in service: local hits at once, the service's after the pause, late replies dropped.
TEST(VondSearch, LocalHitsFirstThenTheServiceAndOnlyTheNewestQuery) {
    VondCommandWorld w;
    Json matches = Json::array(
        {{{"kind", "sitrep"}, {"sitrep_id", "sr1"}, {"hit", "q"}},
         {{"kind", "step"}, {"subtask", {{"subtask_id", "st1"}, {"ask_id", "a1"}, {"title", "Step"}}}},
         {{"kind", "step"}, {"subtask", {{"title", "no id"}}}},
         {{"matched_on", Json::array({{{"field", "x"}}, {{"quote", "the quote"}}})}, {"ask", {{"ask_id", "a2"}}}}});
    w.peers.scenario("ferrant", {{"rules", Json::array({{{"when", {{"method", "recall"}, {"args", Json::array({"vond-call", "recall", pb::dump(Json{{"q", "slow"}, {"lang", "en"}, {"limit", 20}})})}}},
                                                         {"sleepMs", 20000},
                                                         {"json", {{"status", "ok"}, {"data", {{"matches", Json::array()}}}}}}})},
                                 {"sessions", {{"recall", {{"matches", matches}}}}}});
    std::vector<FrontierSession> list = {commandTestSession("a", "Parser work", 2), commandTestSession("b", "Other", 1)};
    list[1].currentStep = "parsing the PARSER";
    w.list(list);
    auto& s = w.bar.search;
    s.find("  parser ", w.sessions.sessions());
    ASSERT_EQ(s.hits.get().size(), 2u) << "title and current step, case-insensitive";
    EXPECT_TRUE(s.loading.get());
    ASSERT_TRUE(w.until([&] { return !s.loading.get(); }));
    auto& hits = s.hits.get();
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].kind, "session");
    EXPECT_EQ(hits[2].id, "sr1");
    EXPECT_EQ(hits[2].title.rfind("Zuli \u00B7 ", 0), 0u);
    EXPECT_EQ(hits[3].id, "step:st1");
    EXPECT_EQ(hits[3].askID, std::optional<std::string>("a1"));
    EXPECT_EQ(hits[4].id, "ask:a2");
    EXPECT_EQ(hits[4].askID, hits[4].objectID);
    EXPECT_EQ(hits[4].title, "the quote");
    auto calls = w.peers.calls("ferrant");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(pb::parse(calls[0]["args"][2].get<std::string>()), (Json{{"q", "parser"}, {"lang", "en"}, {"limit", 20}}));

    // A slow query superseded by a newer one: its child is ended, and only the newer query's hits remain.
    s.find("slow", w.sessions.sessions());
    ASSERT_TRUE(w.until([&] { return s.requestInFlight() && w.peers.calls("ferrant").size() == 2; }));
    const int slowPid = w.peers.calls("ferrant")[1]["pid"].get<int>();
    s.find("Other", w.sessions.sessions());
    ASSERT_TRUE(w.until([&] { return !s.loading.get(); }));
    EXPECT_TRUE(w.until([&] { return ::kill(slowPid, 0) != 0; }, 5)) << "the slow query's child is ended, not left to answer";
    EXPECT_EQ(s.hits.get().size(), 4u);
    EXPECT_EQ(s.hits.get()[0].id, "b");
    EXPECT_EQ(w.peers.calls("ferrant").size(), 3u);

    // Typing on within the pause sends only the longer text; blank and over-long queries send nothing.
    s.find("ab", {});
    w.clock.advance(0.2);
    s.find("abc", {});
    ASSERT_TRUE(w.until([&] { return !s.loading.get(); }));
    calls = w.peers.calls("ferrant");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(pb::parse(calls[3]["args"][2].get<std::string>())->at("q"), "abc");
    s.find(" \n ", {});
    EXPECT_TRUE(s.hits.get().empty());
    EXPECT_FALSE(s.loading.get());
    EXPECT_FALSE(s.error.get());
    std::string longest;
    for (int i = 0; i < 200; ++i) longest += "\U0001F44D\U0001F3FD";
    s.find(longest + "x", {});
    EXPECT_EQ(s.error.get(), std::optional<std::string>("At most 200 characters; one word you remember is enough."));
    s.find(longest, {});
    EXPECT_FALSE(s.error.get()) << "200 characters as the person sees them";
    ASSERT_TRUE(w.until([&] { return !s.loading.get(); }));

    // A failing service keeps the local hits, with its message.
    w.peers.scenario("ferrant", {{"rules", Json::array({{{"when", {{"method", "recall"}}}, {"json", {{"error", {{"code", "boom"}}}}}, {"exit", 1}}})}});
    s.find("parser", w.sessions.sessions());
    ASSERT_TRUE(w.until([&] { return !s.loading.get(); }));
    EXPECT_EQ(s.hits.get().size(), 2u);
    EXPECT_EQ(s.error.get(), std::optional<std::string>("Status unavailable. Try again."));
    EXPECT_EQ(VondSearch::read(Json{{"other", 1}}).size(), 0u);
}

// A search that goes while its pause runs: the cancelled pause reports on the next turn to nobody, and the
// sync service is never asked.
TEST(VondSearch, GoingDuringThePauseLeavesNothingBehind) {
    PeerWorld peers;
    pb::makeDirs(peers.runDir());
    platform::loop::ManualClock clock;
    {
        VondSearch s;
        s.find("parser", {});
        EXPECT_TRUE(s.loading.get());
    }
    clock.advance(1);   // under the sanitizers, a late report to the gone search also stops the run
    platform::loop::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(peers.calls("ferrant").empty()) << "the gone search asked for its query";
}

// The float hides (the bar resets) while a capture's request is out: the save goes on and its result lands in its
// own draft.
TEST(VondCommandModel, ClosingTheBarDuringASaveLeavesTheSaveToFinish) {
    UILanguage::Override english(false);
    using testkit::CaptureWorld;
    CaptureWorld w(Json::array({CaptureWorld::rule(
        "createSubtask", 1, {{"sleepMs", 1500}, {"json", {{"status", "ok"}, {"data", {{"subtask", {{"subtask_id", "st-1"}}}}}}}})}));
    auto capture = w.make();
    LocalSessionsModel sessions;
    VondCommandModel bar(*capture, sessions);
    std::vector<bool> closes;
    bar.close = [&](bool restore) { closes.push_back(restore); };
    bar.setText("buy milk");
    const std::string op = capture->draft.get().operation;
    bar.submit();
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
    bar.reset();
    ASSERT_TRUE(w.waitFor([&] { return !capture->saving.get(); }));
    EXPECT_NE(capture->draft.get().operation, op) << "confirmed, and a fresh draft follows";
    EXPECT_EQ(capture->draft.get().text, "");
    EXPECT_EQ(capture->error.get(), std::nullopt);
    EXPECT_EQ(w.requests("createSubtask").size(), 1u);
    // The bar it was typed in is gone: no receipt now, and no close of a float opened since.
    EXPECT_EQ(bar.receipt.get(), std::nullopt);
    w.clock.advance(2);
    platform::loop::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_TRUE(closes.empty());
}

}  // namespace
}  // namespace mv
