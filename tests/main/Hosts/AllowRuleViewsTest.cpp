#include "main/Hosts/AllowRuleOffer.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
using platform::base::Json;

// The sync service as the test answers it: a call waits until the test replies.
struct AllowViewCalls {
    struct Pending { std::string method; Json params; std::function<void(VondContent::Result)> done; };
    std::vector<Pending> pending;
    void install(VondAllowRules& m) {
        m.call = [this](const std::string& method, const Json& params, std::function<void(VondContent::Result)> done) {
            pending.push_back({method, params, std::move(done)});
        };
    }
    std::string next() const { return pending.empty() ? "" : pending.front().method; }
    void reply(Json data) {
        ASSERT_FALSE(pending.empty());
        auto p = std::move(pending.front());
        pending.erase(pending.begin());
        VondContent::Result r;
        r.data = std::move(data);
        p.done(std::move(r));
    }
};

class AllowRuleViewsTest : public ::testing::Test {
protected:
    AllowRuleViewsTest() {
        service.install(rules);
        rules.present = [this] { ++presented; };
        rules.dismissSheet = [this] { ++dismissed; };
    }
    std::unique_ptr<ui::Host> draw(ui::View v) {
        auto h = std::make_unique<ui::Host>(std::move(v));
        h->environment(ui::env::language, std::optional<ui::Language>(ui::Language::en));
        h->layout({480, 0});
        return h;
    }
    QuestionModel::Question approval(std::string id) {
        QuestionModel::Question q;
        q.id = std::move(id);
        q.approval = QuestionModel::Approval{};
        return q;
    }
    UILanguage::Override english{false};
    VondAllowRules rules;
    AllowViewCalls service;
    int presented = 0, dismissed = 0;
};

TEST_F(AllowRuleViewsTest, TheOfferAsksOnceThenOpensThePlan) {
    auto h = draw(AllowRuleOffer{approval("q1"), &rules});
    ASSERT_EQ(service.next(), "approvalsFor");
    EXPECT_FALSE(h->find(ui::byId("allow-rule-offer")));
    service.reply({{"offer", true}, {"rule", {{"label", "npm test"}, {"host", "claude-code"}}}});
    h->update();
    ASSERT_TRUE(h->find(ui::byId("allow-rule-offer")));
    EXPECT_EQ(h->find(ui::byId("allow-rule-offer")).text(), "Don't ask again for this");
    h->update();
    EXPECT_TRUE(service.pending.empty());   // asked once per request

    ASSERT_TRUE(h->tap(ui::byId("allow-rule-offer")));
    ASSERT_EQ(service.next(), "allowRulePlan");
    EXPECT_FALSE(h->find(ui::byId("allow-rule-offer")).isEnabled());
    service.reply({{"status", "ready"}, {"plan_id", "p1"}, {"rule", {{"label", "npm test"}, {"entry", "Bash(npm test)"}}}});
    EXPECT_EQ(presented, 1);

    // A question without approval details is never offered a rule.
    QuestionModel::Question plain;
    plain.id = "q2";
    auto none = draw(AllowRuleOffer{plain, &rules});
    EXPECT_TRUE(service.pending.empty());
    EXPECT_FALSE(none->find(ui::byId("allow-rule-offer")));

    rules.receipts = std::map<std::string, VondAllowRules::Receipt>{{"q1", {"It didn't finish.", true}}};
    h->update();
    EXPECT_EQ(h->find(ui::byId("allow-rule-receipt")).text(), "It didn't finish.");
    EXPECT_EQ(h->find(ui::byId("allow-rule-receipt")).foregroundToken(), "risk");
}

TEST_F(AllowRuleViewsTest, ThePlanViewWordsEveryStatus) {
    struct Case {
        std::string status;
        std::optional<std::string> planId, reason;
        std::string lineStart;
        bool write, writeEnabled;
    } cases[] = {
        {"ready", std::string("p1"), std::nullopt, "Adds one entry to Claude Code's allow list: Bash(npm test). Nothing else", true, true},
        {"ready", std::nullopt, std::nullopt, "Adds one entry to Claude Code's allow list", true, false},
        {"installed", std::nullopt, std::nullopt, "Already allowed.", false, false},
        {"conflict", std::nullopt, std::nullopt, "Mirravel can't safely edit this file", false, false},
        {"unsupported", std::nullopt, std::nullopt, "Claude Code can only allow everything that starts with a command", false, false},
        {"not_derivable", std::nullopt, std::string("compound_command"), "Too broad to allow for you: a pipe or && joining commands", false, false},
        {"not_derivable", std::nullopt, std::string("something_new"), "Too broad to allow for you.", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status + c.reason.value_or(""));
        rules.plan = VondAllowRules::Plan{"q1", c.planId, c.status, "claude-code", std::string("npm test"), std::string("Bash(npm test)"),
                                          std::string("/etc/claude/settings.json"), c.reason};
        auto h = draw(AllowRulePlanView{&rules});
        EXPECT_EQ(h->find(ui::byId("allow-rule-title")).text(), "Stop asking about npm test");
        EXPECT_TRUE(h->find(ui::byTextContaining(c.lineStart))) << h->dump();
        EXPECT_EQ(bool(h->find(ui::byId("allow-rule-write"))), c.write);
        if (c.write) EXPECT_EQ(h->find(ui::byId("allow-rule-write")).isEnabled(), c.writeEnabled);
    }
    rules.planNote = std::string("The file changed since you looked.");
    auto h = draw(AllowRulePlanView{&rules});
    EXPECT_EQ(h->find(ui::byId("allow-rule-note")).text(), "The file changed since you looked.");
    ASSERT_TRUE(h->tap(ui::byId("allow-rule-cancel")));
    EXPECT_FALSE(rules.plan.peek());
    EXPECT_FALSE(rules.planNote.peek());
    EXPECT_EQ(dismissed, 1);
}

TEST_F(AllowRuleViewsTest, ARuleIsRemovedInTwoSteps) {
    rules.rules = std::vector<VondAllowRules::Rule>{{"r1", "claude-code", "npm test", "Bash(npm test)", "/etc/c.json"},
                                                    {"r2", "codex", "ls", "ls", "/etc/x.toml"}};
    auto h = draw(AllowRulesRows{"claude-code", &rules});
    EXPECT_TRUE(h->find(ui::byText("npm test")));
    EXPECT_FALSE(h->find(ui::byText("ls")));
    ASSERT_TRUE(h->tap(ui::byId("allow-rule-ask-remove-r1")));
    EXPECT_TRUE(service.pending.empty());
    ASSERT_TRUE(h->tap(ui::byId("allow-rule-remove-cancel-r1")));
    EXPECT_TRUE(h->find(ui::byId("allow-rule-ask-remove-r1")));
    ASSERT_TRUE(h->tap(ui::byId("allow-rule-ask-remove-r1")));
    ASSERT_TRUE(h->tap(ui::byId("allow-rule-remove-r1")));
    EXPECT_EQ(service.next(), "allowRuleRemove");
    EXPECT_TRUE(draw(AllowRulesRows{"cursor", &rules})->texts().empty());
}

}  // namespace
}  // namespace mv
