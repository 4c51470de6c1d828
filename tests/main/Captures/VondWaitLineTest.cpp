// The wait line: queueing, sending once the session has ended, following the result, expiry, and its file.
#include <gtest/gtest.h>

#include <algorithm>

#include "main/Captures/VondDrop.hpp"
#include "main/Captures/VondWaitLine.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/Captures/SendWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;
using State = VondWaitLine::Item::State;
using testkit::SendWorld;

std::vector<State> waitStates(const VondWaitLine& w) {
    std::vector<State> out;
    for (const auto& i : w.items.get()) out.push_back(i.state);
    return out;
}

TEST(VondWaitLine, QueuesOnlyTextItMayTypeAndKeepsEachSessionsItemsInOrder) {
    SendWorld w;
    VondWaitLine line(false);
    auto a = SendWorld::session("codex:a", "codex", "desktop");
    auto b = SendWorld::session("codex:b", "codex", "desktop");
    struct Case {
        std::string text;
        bool agentUse, queued;
    };
    for (const auto& k : std::vector<Case>{{std::string(8000, 'x'), true, true},
                                           {std::string(8001, 'x'), true, false},
                                           {" \n ", true, false},
                                           {"hello", false, false}}) {
        MacConfigModel::shared().agentUse.set(k.agentUse);
        EXPECT_EQ(line.add(k.text, a), k.queued) << k.text.size();
    }
    MacConfigModel::shared().agentUse.set(true);
    EXPECT_TRUE(line.add("  for b \n", b));
    EXPECT_TRUE(line.add("second", a));
    auto forA = line.itemsFor("codex:a");
    ASSERT_EQ(forA.size(), 2u);
    EXPECT_EQ(forA[1].text, "second");
    ASSERT_EQ(line.itemsFor("codex:b").size(), 1u);
    EXPECT_EQ(line.itemsFor("codex:b")[0].text, "for b");
    EXPECT_EQ(line.itemsFor("codex:b")[0].title, "T codex:b");
    EXPECT_EQ(pb::Text::lowercase(forA[0].id), forA[0].id);
}

TEST(VondWaitLine, SendsWhenTheSessionHasEndedAndFollowsTheResult) {
    SendWorld w;
    auto line = std::make_unique<VondWaitLine>(true);
    auto s = SendWorld::session("codex:a", "codex", "desktop");
    w.list({s});
    line->watch(w.sessions);
    ASSERT_TRUE(line->add("run the tests", s));
    line->tick(w.sessions);
    EXPECT_EQ(waitStates(*line), std::vector<State>{State::queued});

    // Stopped, or running in a stale list: still waiting. A stale list that says "ended" sends.
    s.state = "stopped";
    w.list({s});
    line->tick(w.sessions);
    s.state = "running";
    w.list({s}, 121);
    line->tick(w.sessions);
    EXPECT_EQ(waitStates(*line), std::vector<State>{State::queued});
    EXPECT_TRUE(w.requests().empty());
    EXPECT_FALSE(line->ticking());
    s.state = "ended";
    w.list({s}, 121);
    platform::loop::RunLoop::main().drain();   // the list's change reaches the wait line on the main loop
    ASSERT_EQ(waitStates(*line), std::vector<State>{State::sending});
    auto task = *line->items.get()[0].task;
    ASSERT_EQ(w.requests(), std::vector<std::string>{task + ".json"});
    Json r = w.request(task);
    EXPECT_EQ(r, (Json{{"kind", "send"}, {"name", "Vond message"}, {"target", {{"kind", "codex"}, {"sessionId", "n-codex:a"}}},
                       {"body", "run the tests"}, {"delivery", "queue"},
                       {"origin", {{"from", "mac"}, {"id", task}, {"session_key", "codex:a"}}}}));
    EXPECT_TRUE(line->ticking());
    EXPECT_EQ(pb::mode(VondWaitLine::path()).value_or(0) & 0777, 0600u);

    w.clock.advance(3);
    EXPECT_EQ(waitStates(*line), std::vector<State>{State::sending}) << "no result yet";
    line->cancel(line->items.get()[0].id);
    EXPECT_EQ(waitStates(*line), std::vector<State>{State::sending}) << "a sending item cannot be cancelled";
    w.result(task, {{"status", "done"}});
    w.clock.advance(1);
    EXPECT_EQ(waitStates(*line), std::vector<State>{State::sent});
    auto file = pb::parse(*pb::readFile(VondWaitLine::path()));
    EXPECT_EQ(*file, Json::array()) << "a sent item is never written";
    w.clock.advance(8);
    EXPECT_EQ(waitStates(*line), std::vector<State>{State::sent}) << "shown for 8 s";
    w.clock.advance(1);
    EXPECT_TRUE(line->items.get().empty());
    EXPECT_FALSE(line->ticking()) << "the tick stops with nothing to follow";
}

TEST(VondWaitLine, EndsInFailureWhenTheSessionTakesNoInputTheResultSaysSoOrNobodyAnswers) {
    SendWorld w;
    VondWaitLine line(false);
    auto cli = SendWorld::session("codex:cli", "codex", "cli", "ended");
    auto a = SendWorld::session("codex:a", "codex", "desktop", "ended");
    auto b = SendWorld::session("codex:b", "codex", "desktop", "ended");
    w.list({cli, a, b});
    line.add("x", cli);
    line.add("y", a);
    line.add("z", b);
    line.tick(w.sessions);
    EXPECT_EQ(waitStates(line), (std::vector<State>{State::failed, State::sending, State::sending}));
    auto ta = *line.items.get()[1].task, tb = *line.items.get()[2].task;
    w.result(ta, {{"status", "failed"}});
    w.clock.advance(1);
    EXPECT_EQ(waitStates(line), (std::vector<State>{State::failed, State::failed, State::sending}));
    EXPECT_FALSE(line.items.get()[1].until);
    // Ten minutes without a result: failed, the unclaimed request withdrawn, and the tick stops.
    w.clock.advance(VondWaitLine::kNoAnswer);
    EXPECT_EQ(waitStates(line), (std::vector<State>{State::failed, State::failed, State::failed}));
    EXPECT_FALSE(pb::exists(pb::joinPath(VondDrop::inboxDir(), tb + ".json")));
    EXPECT_FALSE(line.ticking());
    line.cancel(line.items.get()[0].id);
    EXPECT_EQ(line.items.get().size(), 2u) << "Dismiss removes a failed item";
}

TEST(VondWaitLine, AgentUseOffHoldsAQueuedItem) {
    SendWorld w;
    VondWaitLine line(false);
    auto a = SendWorld::session("codex:a", "codex", "desktop", "ended");
    w.list({a});
    ASSERT_TRUE(line.add("y", a));
    MacConfigModel::shared().agentUse.set(false);
    line.tick(w.sessions);
    EXPECT_EQ(waitStates(line), std::vector<State>{State::queued});
    EXPECT_TRUE(w.requests().empty());
}

TEST(VondWaitLine, ExpiresUnsentItemsAfterTwelveHoursAtLoadAndAtTheTick) {
    SendWorld w;
    double now = w.clock.now();
    // Ids as the line makes them: lower-case UUIDs, the name's letter in the first place.
    auto uuid = [](char c) { return std::string(1, c) + "0000000-0000-4000-8000-000000000000"; };
    auto item = [&](char id, const std::string& state, double age) {
        Json j{{"id", uuid(id)}, {"sessionKey", "k"}, {"title", "t"}, {"text", "x"}, {"at", (now - age) * 1000}, {"state", state}};
        if (state == "sending") {
            j["task"] = uuid('e');
            j["since"] = now * 1000;   // its request went out just now, though it was queued long ago
        }
        return j;
    };
    pb::writeAtomic(VondWaitLine::path(), pb::dump(Json::array({item('a', "queued", 43201), item('b', "queued", 43199),
                                                                item('c', "failed", 43201), item('d', "sending", 50000)})));
    VondWaitLine line(true);
    std::vector<std::string> ids;
    for (const auto& i : line.items.get()) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{uuid('b'), uuid('d')})) << "a sending item is never expired";
    w.clock.advance(2);
    line.tick(w.sessions);
    ASSERT_EQ(line.items.get().size(), 1u);
    EXPECT_EQ(line.items.get()[0].id, uuid('d'));
}

TEST(VondWaitLine, ABadEntryIsSkippedAndAFileThatIsNoListIsMovedAside) {
    SendWorld w;
    double now = w.clock.now() * 1000;
    const std::string g = "0b9f5e0e-4a57-4c39-9f0e-1d2c3b4a5f60", g2 = "1c8e4d1f-5b68-4d4a-8e1f-2e3d4c5b6a71",
                      t1 = "2d7f3c20-6c79-4e5b-9d20-3f4e5d6c7b82";
    Json good = {{"id", g}, {"sessionKey", "k"}, {"title", "t"}, {"text", "x"}, {"at", now}, {"state", "queued"}};
    Json later = good;
    later["id"] = g2;
    later["state"] = "sending";
    later["task"] = t1;
    Json odd = good;
    odd["state"] = "paused";   // a word of a newer version
    Json noText = good;
    noText.erase("text");
    Json upper = good;
    upper["id"] = "0B9F5E0E-4A57-4C39-9F0E-1D2C3B4A5F60";
    Json pathId = good;
    pathId["id"] = "../../inbox/x";
    // A task that would name a path, none at all, or a sent one without its end: these can never finish.
    Json pathTask = later;
    pathTask["id"] = "3e602b31-7d8a-4f6c-8c31-40f56e7d8c93";
    pathTask["task"] = "../../../../etc/passwd";
    Json noTask = later;
    noTask["id"] = "4f513a42-8e9b-4a7d-9b42-51067f8e9da4";
    noTask.erase("task");
    Json sentNoEnd = good;
    sentNoEnd["id"] = "5a424953-9fac-4b8e-8a53-62178a9faeb5";
    sentNoEnd["state"] = "sent";
    pb::writeAtomic(VondWaitLine::path(),
                    pb::dump(Json::array({good, odd, 7, noText, later, upper, pathId, pathTask, noTask, sentNoEnd})));
    {
        VondWaitLine line(true);
        const auto& items = line.items.get();
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].id, g);
        EXPECT_EQ(items[1].task, std::optional<std::string>(t1));
        EXPECT_EQ(items[1].state, VondWaitLine::Item::State::sending);
        for (size_t k = 2; k < 5; ++k) {
            EXPECT_EQ(items[k].state, VondWaitLine::Item::State::failed) << items[k].id;
            EXPECT_EQ(items[k].task, std::nullopt) << items[k].id;
        }
    }
    // Each file set aside is kept, the ones before it too.
    pb::remove(VondWaitLine::badPath());
    std::vector<std::string> kept;
    for (const std::string& bytes : {std::string("{not json"), std::string("{\"items\": []}"),
                                    "[" + std::string((16 << 20) + 1, ' ') + "]"}) {
        SCOPED_TRACE(bytes.substr(0, 16));
        pb::writeAtomic(VondWaitLine::path(), bytes);
        VondWaitLine line(true);
        EXPECT_TRUE(line.items.get().empty());
        EXPECT_FALSE(pb::exists(VondWaitLine::path())) << "moved, not left to be overwritten";
        kept.push_back(bytes);
        line.add("new", SendWorld::session("k", "codex", "desktop"));
        std::vector<std::string> aside;
        for (auto& name : pb::listDir(pb::dirName(VondWaitLine::badPath())))
            if (name.ends_with(".bad")) aside.push_back(pb::readFile(pb::dirName(VondWaitLine::badPath()) + "/" + name, 64 << 20).value_or(""));
        std::sort(aside.begin(), aside.end());
        auto want = kept;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(aside, want) << "every file set aside is still there, whole";
        pb::remove(VondWaitLine::path());
    }
}

}  // namespace
}  // namespace mv
