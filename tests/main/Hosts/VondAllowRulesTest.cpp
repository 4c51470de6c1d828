#include <gtest/gtest.h>

#include "main/Hosts/VondAllowRules.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Hosts/AllowRulesTestKit.hpp"

namespace mv {
namespace {

using platform::base::Json;

class VondAllowRulesTest : public ::testing::Test {
protected:
    VondAllowRulesTest() {
        service.install(rules);
        rules.present = [this] { ++presented; };
        rules.dismissSheet = [this] { ++dismissed; };
    }
    UILanguage::Override english{false};
    VondAllowRules rules;
    allowkit::ServiceCalls service;
    int presented = 0, dismissed = 0;
};

TEST_F(VondAllowRulesTest, OffersAreAskedOncePerRequest) {
    QuestionModel::Question plain;
    plain.id = "q0";
    rules.check(plain);
    EXPECT_TRUE(service.pending.empty());

    rules.check(allowkit::approval("q1"));
    rules.check(allowkit::approval("q1"));
    ASSERT_EQ(service.pending.size(), 1u);
    service.failWith("offline");
    rules.check(allowkit::approval("q1"));   // a failed ask is asked again
    service.reply({{"offer", true}, {"rule", {{"label", "npm test"}}}});
    EXPECT_EQ(rules.offers.peek().at("q1"), (VondAllowRules::Offer{"npm test", "claude-code", 0}));

    rules.check(allowkit::approval("q2"));
    service.reply({{"offer", true}});   // no rule object: no offer, and never asked again
    rules.check(allowkit::approval("q2"));
    EXPECT_TRUE(service.pending.empty());
    EXPECT_FALSE(rules.offers.peek().count("q2"));
}

TEST_F(VondAllowRulesTest, PlanReplies) {
    auto p = VondAllowRules::planFrom({{"rule", {{"host", "codex"}, {"label", "ls"}}}, {"changes", Json::array({{{"path", "/a"}}, {{"path", "/b"}}})}}, "q");
    EXPECT_EQ(p.status, "not_derivable");
    EXPECT_EQ(p.host, "codex");
    EXPECT_EQ(p.path, std::optional<std::string>("/a"));
    EXPECT_FALSE(p.planId);
    EXPECT_EQ(VondAllowRules::planFrom(Json::object(), "q").host, "claude-code");
    EXPECT_FALSE(VondAllowRules::planFrom({{"changes", Json::array({1, {{"path", "/a"}}})}}, "q").path);
}

TEST_F(VondAllowRulesTest, WriteWithTheStaleLoopAndConflict) {
    rules.open("q1");
    EXPECT_TRUE(rules.working.peek());
    rules.open("q1");   // one at a time
    service.reply({{"plan_id", "p1"}, {"status", "ready"}, {"rule", {{"label", ""}, {"entry", "Bash(ls)"}}}});
    EXPECT_EQ(presented, 1);
    rules.apply();
    service.reply({{"status", "stale_plan"}});
    EXPECT_TRUE(rules.working.peek());
    service.reply({{"plan_id", "p2"}, {"status", "ready"}, {"rule", {{"label", "ls"}}}});
    EXPECT_EQ(rules.plan.peek()->planId, std::optional<std::string>("p2"));
    EXPECT_EQ(rules.planNote.peek(), std::optional<std::string>("The file changed since you looked. Look again."));
    EXPECT_TRUE(service.pending.empty());   // the fresh plan waits for the person

    rules.apply();
    EXPECT_EQ(service.pending[0].params, (Json{{"plan_id", "p2"}}));
    service.reply({{"status", "conflict"}});
    EXPECT_EQ(rules.plan.peek()->status, "conflict");
    EXPECT_FALSE(rules.plan.peek()->planId);
    rules.apply();   // no plan id: nothing to write
    EXPECT_TRUE(service.pending.empty());
}

TEST_F(VondAllowRulesTest, AppliedReceiptsHaveNoGapWithoutALabel) {
    for (auto [label, by, want] : std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, std::string>>{
             {"npm test", std::nullopt, "Written. You won't be asked about npm test again."},
             {std::nullopt, std::nullopt, "Written. You won't be asked about it again."},
             {"npm test", "user", "This entry was already there; Mirravel didn't add it."}}) {
        rules.plan = VondAllowRules::Plan{"q1", "p1", "ready", "claude-code", label, std::nullopt, std::nullopt, std::nullopt};
        rules.offers = std::map<std::string, VondAllowRules::Offer>{{"q1", {"x", "claude-code", 1}}};
        rules.apply();
        service.reply(by ? Json{{"status", "applied"}, {"by", *by}} : Json{{"status", "applied"}});
        EXPECT_EQ(rules.receipts.peek().at("q1").text, want);
        EXPECT_EQ(rules.receipts.peek().at("q1").text.find("  "), std::string::npos);
        EXPECT_FALSE(rules.plan.peek());
        EXPECT_FALSE(rules.offers.peek().count("q1"));
        ASSERT_EQ(service.pending.size(), 1u);
        EXPECT_EQ(service.pending[0].method, "allowRules");
        service.reply({{"rules", Json::array({{{"id", "r1"}, {"host", "codex"}, {"label", "ls"}}, {{"id", "r2"}, {"host", "codex"}}})}});
        ASSERT_EQ(rules.rules.peek().size(), 1u);
        EXPECT_EQ(rules.rules.peek()[0].entry, "");
    }
    EXPECT_EQ(dismissed, 3);
    rules.plan = VondAllowRules::Plan{"q1", "p1", "ready", "claude-code", "x", std::nullopt, std::nullopt, std::nullopt};
    rules.apply();
    service.reply({{"status", "odd"}});
    EXPECT_EQ(rules.planNote.peek(), std::optional<std::string>("Status unavailable. Try again."));
    EXPECT_TRUE(rules.plan.peek());
}

TEST_F(VondAllowRulesTest, RemovalReceiptsExpireByTheirOwnToken) {
    platform::loop::ManualClock clock;
    const VondAllowRules::Rule a{"r1", "codex", "ls", "", ""}, b{"r2", "codex", "pwd", "", ""};
    rules.confirmingRemove = std::string("r1");
    rules.remove(a);
    EXPECT_FALSE(rules.confirmingRemove.peek());
    service.reply({{"status", "removed"}});
    service.reply({{"rules", Json::array()}});
    clock.advance(5);
    rules.remove(b);
    service.reply({{"status", "kept"}, {"reason", "not plain JSON (comments)"}});
    service.reply({{"rules", Json::array()}});
    clock.advance(5);   // the first removal's wait ends: the second receipt stays
    EXPECT_EQ(rules.removed.peek().at("codex").text, "The file isn't plain JSON, so it was left");
    clock.advance(5);
    EXPECT_FALSE(rules.removed.peek().count("codex"));

    struct Case { std::optional<std::string> status, reason; std::string text; bool failed; };
    for (const auto& c : std::vector<Case>{{"removed", std::nullopt, "Removed", false}, {"gone", std::nullopt, "Already gone", false},
                                           {"kept", "edited", "You edited this line, so it was left", false},
                                           {std::nullopt, std::nullopt, "Status unavailable. Try again.", true}}) {
        EXPECT_EQ(VondAllowRules::removal(c.status, c.reason), (VondAllowRules::Receipt{c.text, c.failed}));
    }
}

TEST_F(VondAllowRulesTest, ClosingTheWindowDropsThePlan) {
    rules.plan = VondAllowRules::Plan{"q1", "p1", "ready", "claude-code", "x", std::nullopt, std::nullopt, std::nullopt};
    rules.planNote = std::string("note");
    rules.closedByWindow();
    EXPECT_FALSE(rules.plan.peek());
    EXPECT_FALSE(rules.planNote.peek());
}

}  // namespace
}  // namespace mv
