#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "main/Pairing/AccountModel.hpp"
#include "main/Pairing/PhonesModel.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
namespace loop = platform::loop;

class AccountModelsTest : public ::testing::Test {
protected:
    void rule(std::string verb, Json reply) {
        reply["when"] = {{"verb", std::move(verb)}};
        rules.push_back(std::move(reply));
        world.scenario("ferrant", {{"rules", rules}});
    }
    void clearRules() {
        rules = Json::array();
        world.scenario("ferrant", {{"rules", rules}});
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 30) { return loop::RunLoop::main().runUntil(done, seconds); }
    std::vector<std::vector<std::string>> argLists(const std::string& verb) const {
        std::vector<std::vector<std::string>> out;
        for (auto& c : world.calls("ferrant"))
            if (c.value("verb", "") == verb && c.contains("args")) out.push_back(c["args"].get<std::vector<std::string>>());
        return out;
    }
    Json device(std::string id, std::string kind, std::optional<std::string> created, std::optional<std::string> seen = {}) {
        Json d = {{"id", std::move(id)}, {"kind", std::move(kind)}};
        if (created) d["created_at"] = *created;
        if (seen) d["last_seen_at"] = *seen;
        return d;
    }

    UILanguage::Override english{false};
    testkit::PeerWorld world;
    Json rules = Json::array();
};

TEST_F(AccountModelsTest, LeavingWordsEachOutcome) {
    const std::string online = " Try again once online.";
    struct Case {
        const char* name;
        Json reply;
        std::optional<std::string> en, zh;
    };
    const std::vector<Case> cases = {
        {"exit 0 with any reply", {{"json", {{"failed", Json::array({{{"content", 1}}})}}}}, std::nullopt, std::nullopt},
        {"exit 0 with no reply", {{"stdout", ""}}, std::nullopt, std::nullopt},
        {"phones gone, the account service not",
         {{"json", {{"failed", Json::array({{{"phone", "a"}}, {{"content", "unreachable"}}})}}}, {"exit", 1}},
         "Phones were removed, but the account service couldn't be reached, so this Mac is still signed in." + online,
         "手机都已移除，但账号服务没连上，这台 Mac 还没退出账号。联网后再点一次。"},
        {"three phones not removed",
         {{"json", {{"failed", Json::array({{{"phone", "a"}}, {{"phone", "b"}}, 5, {{"phone", "c"}}})}}}, {"exit", 1}},
         "3 phone(s) couldn't be removed (Mirravel's server unreachable)." + online, "有 3 台手机没能移除（连不上 Mirravel 服务器）。联网后再点一次。"},
        {"no JSON, an error line", {{"stderr", "Error: offline\n"}, {"exit", 1}},
         "Couldn't leave the account. " + Failure::explain("Error: offline"), std::nullopt},
        {"failed that is no list", {{"json", {{"failed", "all"}}}, {"stderr", "Error: odd\n"}, {"exit", 2}},
         "Couldn't leave the account. " + Failure::explain("Error: odd"), std::nullopt},
    };
    AccountModel m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearRules();
        rule("leave-account", c.reply);
        m.error.set("an earlier failure");
        m.leave();
        EXPECT_TRUE(m.leaving.peek());
        EXPECT_FALSE(m.error.peek()) << "a new leave clears the last sentence";
        ASSERT_TRUE(waitFor([&] { return !m.leaving.peek(); }));
        EXPECT_EQ(m.error.peek(), c.en);
        if (c.zh) {
            UILanguage::Override zh(true);
            EXPECT_EQ(AccountModel::failureText(c.reply.contains("json") ? std::optional<Json>(c.reply["json"]) : std::nullopt,
                                                "x"),
                      *c.zh);
        }
    }
}

// One-shot commands that never answer are ended at their time limit, and the result counts as unknown. The
// clock moves only once the stand-in has logged the call (its own acknowledgement).
TEST_F(AccountModelsTest, CommandsThatNeverAnswerEndAtAMinuteAsUnconfirmed) {
    loop::ManualClock clock;
    rule("leave-account", {{"sleepMs", 600000}});
    rule("unpair", {{"sleepMs", 600000}});
    rule("devices", {{"json", {{"relayDevices", Json::array()}}}});
    AccountModel account;
    account.leave();
    ASSERT_TRUE(world.waitForCalls("ferrant", 1));
    clock.advance(AccountModel::kTimeLimit - 1);
    EXPECT_TRUE(account.leaving.peek());
    clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return !account.leaving.peek(); }));
    EXPECT_EQ(account.error.peek(), "The sync service didn't answer within a minute, so it isn't known whether this Mac left "
                                    "the account. Check again in a moment.");

    PhonesModel phones;
    phones.remove("phone-1");
    EXPECT_EQ(phones.removing.peek(), "phone-1");
    ASSERT_TRUE(world.waitForCalls("ferrant", 2));
    clock.advance(PhonesModel::kTimeLimit);
    ASSERT_TRUE(waitFor([&] { return !phones.removing.peek(); }));
    EXPECT_EQ(phones.error.peek(), "The sync service didn't answer within a minute, so it isn't known whether the phone was "
                                   "removed. The list shows the truth once it updates.");
    ASSERT_TRUE(waitFor([&] { return phones.replies == 1; })) << "refreshed all the same";
}

TEST_F(AccountModelsTest, RemovingAPhoneReportsAFailureAndRefreshes) {
    rule("unpair", {{"stderr", "Error: unknown device phone-9\n"}, {"exit", 1}});
    rule("devices", {{"json", {{"relayDevices", Json::array({device("phone-1", "ios", {}, "2026-12-15T01:00:00Z")})}}}});
    PhonesModel m;
    m.remove("phone-9");
    ASSERT_TRUE(waitFor([&] { return m.replies == 1; }));
    EXPECT_FALSE(m.removing.peek());
    EXPECT_EQ(m.error.peek(), Failure::explain("Error: unknown device phone-9"));
    EXPECT_EQ(m.lastSeen.peek(), (std::map<std::string, double>{{"phone-1", 1797296400}}));
    // An id that would read as an option is never handed to the command line.
    m.remove("--everything");
    ASSERT_TRUE(waitFor([&] { return m.replies == 2; }));
    EXPECT_EQ(m.error.peek(), "This phone's id is malformed, so it can't be removed.");
    EXPECT_EQ(argLists("unpair"), (std::vector<std::vector<std::string>>{{"unpair", "phone-9"}}));
    // Success clears the sentence.
    clearRules();
    rule("unpair", {{"json", {{"ok", true}}}});
    m.remove("phone-1");
    ASSERT_TRUE(waitFor([&] { return m.replies == 3; }));
    EXPECT_FALSE(m.error.peek());
}

TEST_F(AccountModelsTest, DevicesRepliesGiveLastContactsOrChangeNothing) {
    std::string bidi = "Ada\u202Eenohp";
    Json many = Json::array();
    for (int i = 0; i < 10000; ++i) {
        Json d = device("p" + std::to_string(i), "ios", {}, "2026-12-15T00:00:0" + std::to_string(i % 10) + "Z");
        d["name"] = i % 2 ? "line\nbreak" : bidi;
        many.push_back(d);
    }
    struct Case {
        const char* name;
        Json reply;
        std::optional<std::map<std::string, double>> seen;   // none: unchanged
    };
    const std::vector<Case> cases = {
        {"with and without fractions, one unparsable, a later duplicate wins",
         {{"json", {{"relayDevices", Json::array({device("a", "ios", {}, "2026-12-15T00:00:01.500Z"),
                                                  device("b", "mac", {}, "2026-12-15T00:00:02Z"), device("c", "ios", {}, "yesterday"),
                                                  device("a", "ios", {}, "2026-12-15T00:00:03Z"), 7, {{"id", 5}}})}}}},
         std::map<std::string, double>{{"a", 1797292803}, {"b", 1797292802}}},
        {"no list", {{"json", {{"relayDevices", "none"}}}}, std::nullopt},
        {"not JSON", {{"stdout", "devices: none\n"}}, std::nullopt},
        {"an array reply", {{"json", Json::array()}}, std::nullopt},
        {"an empty list empties the map", {{"json", {{"relayDevices", Json::array()}}}}, std::map<std::string, double>{}},
    };
    PhonesModel m;
    const std::map<std::string, double> before{{"old", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearRules();
        rule("devices", c.reply);
        m.lastSeen.set(before);
        const size_t replies = m.replies;
        m.refresh();
        EXPECT_TRUE(m.loadedAt);
        ASSERT_TRUE(waitFor([&] { return m.replies > replies; }));
        EXPECT_EQ(m.lastSeen.peek(), c.seen.value_or(before));
    }
    // Ten thousand phones with hostile names: bounded, no hang.
    clearRules();
    rule("devices", {{"json", {{"relayDevices", many}}}});
    m.refresh();
    ASSERT_TRUE(waitFor([&] { return m.replies == cases.size() + 1; }));
    EXPECT_EQ(m.lastSeen.peek().size(), PhonesModel::kMaxDevices);
    EXPECT_EQ(m.lastSeen.peek().at("p1"), 1797292801.0);
}

TEST_F(AccountModelsTest, TheRosterKnowsTheMacsOfAJoinedAccountAndThisMacsOrder) {
    loop::ManualClock clock;
    auto account = [](std::string state, std::vector<AccountState::Device> devices) {
        return AccountState{std::move(state), std::nullopt, std::move(devices)};
    };
    const std::vector<AccountState::Device> macs = {{"vond", "Studio", false}, {"ios", "Phone", false}, {"vond", "  \n", true}};
    world.writeFile("support/identity.json", R"({"id": "mac-3"})");
    rule("devices", {{"json", {{"relayDevices", Json::array({device("mac-3", "mac", "2026-12-14T00:00:00Z"), device("ph", "ios", "2026-01-01T00:00:00Z"),
                                                              device("mac-1", "mac", "2026-12-12T00:00:00.5Z"),
                                                              device("mac-2", "mac", "2026-12-13T00:00:00Z")})}}}});
    VondMacRoster r;
    r.update(account("deleting", macs));
    EXPECT_TRUE(r.devices.peek().empty()) << "an account being deleted has no roster";
    EXPECT_EQ(r.replies, 0);
    r.update(account("joined", macs));
    ASSERT_EQ(r.devices.peek().size(), 2u);
    EXPECT_EQ(r.currentIndex(), 1);
    EXPECT_EQ(r.name(0), "Studio");
    EXPECT_EQ(r.name(1), "Unnamed Mac");
    EXPECT_EQ(r.name(2), std::nullopt) << "out of range gives none";
    EXPECT_EQ(r.name(-1), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return r.replies == 1; }));
    EXPECT_EQ(r.order.peek(), 2) << "the newest of three Macs";
    r.update(account("joined", macs));
    r.refresh();
    EXPECT_EQ(r.replies, 1);
    EXPECT_EQ(argLists("devices").size(), 1u) << "an equal list and a refresh within the minute read nothing";

    // A reply that arrives after the list changed is dropped; the next read sets the order.
    clearRules();
    rule("devices", {{"sleepMs", 500}, {"json", {{"relayDevices", Json::array({device("mac-3", "mac", {})})}}}});
    clock.advance(VondMacRoster::kReadInterval);
    r.refresh();
    ASSERT_TRUE(world.waitForCalls("ferrant", 2));
    r.update(account("joined", {{"vond", "Studio", false}, {"vond", "Air", true}}));
    EXPECT_EQ(r.order.peek(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return r.replies == 3; }));
    EXPECT_EQ(r.order.peek(), 0) << "the read the update started";

    // This Mac missing from the reply, or a malformed reply: no order.
    clearRules();
    rule("devices", {{"json", {{"relayDevices", Json::array({device("other", "mac", {})})}}}});
    clock.advance(VondMacRoster::kReadInterval);
    r.refresh();
    ASSERT_TRUE(waitFor([&] { return r.replies == 4; }));
    EXPECT_EQ(r.order.peek(), std::nullopt);
}

TEST_F(AccountModelsTest, NoIdentityMeansNoRead) {
    loop::ManualClock clock;
    rule("devices", {{"json", {{"relayDevices", Json::array({device("m", "mac", {})})}}}});
    struct Case {
        const char* name;
        std::function<void()> lay;
    };
    const std::string path = world.supportDir() + "/identity.json";
    const std::vector<Case> cases = {
        {"missing", [] {}},
        {"corrupt", [&] { world.writeFile("support/identity.json", "{\"id\": "); }},
        {"an id that is no text", [&] { world.writeFile("support/identity.json", R"({"id": 7})"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [&] { world.makeDir("support/identity.json"); }},
        {"too large", [&] { world.writeFile("support/identity.json", R"({"id": "m", "pad": ")" + std::string(100000, 'x') + "\"}"); }},
    };
    VondMacRoster r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        c.lay();
        r.update(std::nullopt);
        r.update(AccountState{"joined", std::nullopt, std::vector<AccountState::Device>{{"vond", "Mac", true}}});
        EXPECT_EQ(r.attemptedAt, clock.now()) << "tried";
    }
    waitFor([] { return false; }, 0.5);
    EXPECT_TRUE(argLists("devices").empty());
    EXPECT_EQ(r.order.peek(), std::nullopt);
}

TEST(VondMacRosterOrder, CreationOrderWithMissingTimesLast) {
    auto mac = [](std::string id, std::optional<std::string> created) {
        Json d = {{"id", id}, {"kind", "mac"}};
        if (created) d["created_at"] = *created;
        return d;
    };
    const Json list = Json::array({mac("x", std::nullopt), mac("y", "2026-12-15T00:00:00Z"), mac("z", std::nullopt),
                                   {{"id", "phone"}, {"kind", "ios"}}, mac("w", "garbage")});
    EXPECT_EQ(VondMacRoster::orderOf("y", list), 0);
    EXPECT_EQ(VondMacRoster::orderOf("x", list), 1);
    EXPECT_EQ(VondMacRoster::orderOf("z", list), 2);
    EXPECT_EQ(VondMacRoster::orderOf("w", list), 3);
    EXPECT_EQ(VondMacRoster::orderOf("phone", list), std::nullopt);
    EXPECT_EQ(VondMacRoster::orderOf("x", Json::object()), std::nullopt);
}

}  // namespace
}  // namespace mv
