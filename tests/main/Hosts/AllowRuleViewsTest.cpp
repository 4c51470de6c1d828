#include "main/Hosts/AllowRuleOffer.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/View.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Preview.hpp"
#include "tests/main/Hosts/AllowRulesTestKit.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
using platform::base::Json;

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
    UILanguage::Override english{false};
    VondAllowRules rules;
    allowkit::ServiceCalls service;
    int presented = 0, dismissed = 0;
};

TEST_F(AllowRuleViewsTest, TheOfferAsksOnceThenOpensThePlan) {
    auto h = draw(AllowRuleOffer{allowkit::approval("q1"), &rules});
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

TEST(AllowRuleWindowTest, TitledClosableFloatingAndReusedWhereThePersonLeftIt) {
    namespace ak = platform::appkit;
    ak::testing::Stage stage;
    auto& model = VondAllowRules::shared();
    auto& shared = AllowRuleWindow::shared();
    shared.window.reset();
    model.plan = VondAllowRules::Plan{"q1", std::string("p1"), "ready", "claude-code", std::string("npm test"),
                                      std::string("Bash(npm test)"), std::string("/etc/claude/settings.json"), std::nullopt};
    auto hostingOf = [&] { return dynamic_cast<ak::HostingView*>(shared.window->contentView()); };
    {
        UILanguage::Override english(false);
        shared.show();
    }
    ASSERT_TRUE(shared.window);
    ak::Window* window = shared.window.get();
    EXPECT_EQ(window->title, "Don't ask again for this");
    EXPECT_EQ(window->styleMask(), ak::styleMask::titled | ak::styleMask::closable) << "not resizable, not miniaturisable";
    EXPECT_EQ(window->level, ak::windowLevel::floating);
    EXPECT_FALSE(window->isReleasedWhenClosed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    ak::HostingView* first = hostingOf();
    ASSERT_TRUE(first);
    EXPECT_EQ(window->contentSize(), first->fittingSize());
    EXPECT_EQ(first->host().find(ui::byId("allow-rule-title")).text(), "Stop asking about npm test");
    EXPECT_TRUE(first->host().find(ui::byId("allow-rule-write")));

    // Moved by the person, then shown again in Chinese: the same window, its top-left corner kept, new content.
    window->setFrameTopLeftPoint({40, 700});
    {
        UILanguage::Override chinese(true);
        shared.show();
    }
    EXPECT_EQ(shared.window.get(), window);
    EXPECT_EQ(window->frame().x, 40);
    EXPECT_EQ(window->frame().maxY(), 700);
    EXPECT_EQ(window->title, "以后这类不问");
    ASSERT_TRUE(hostingOf());
    EXPECT_NE(hostingOf(), first);
    EXPECT_EQ(hostingOf()->host().find(ui::byId("allow-rule-title")).text(), "以后不再问：npm test");

    // Hidden after a write, it is not closed: the plan stays. Closing it drops the plan and its note.
    model.dismissSheet();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(model.plan.peek());
    shared.show();
    model.planNote = std::string("The file changed since you looked. Look again.");
    window->performClose();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(model.plan.peek());
    EXPECT_FALSE(model.planNote.peek());
    shared.window.reset();
}

// The window follows its content: a re-plan with a note grows it so its buttons stay whole, and a label of any
// length holds it to the screen, the plan scrolling above buttons still in sight.
TEST(AllowRuleWindowTest, FollowsItsContentHeldToTheScreen) {
    namespace ak = platform::appkit;
    ak::testing::Stage stage;
    ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900}, 24)});
    UILanguage::Override english(false);
    auto& model = VondAllowRules::shared();
    auto& shared = AllowRuleWindow::shared();
    shared.window.reset();
    auto plan = [](std::string label) {
        return VondAllowRules::Plan{"q1", std::string("p1"), "ready", "claude-code", label, std::string("Bash(npm test)"),
                                    std::string("/etc/claude/settings.json"), std::nullopt};
    };
    model.planNote = std::nullopt;
    model.plan = plan("npm test");
    shared.show();
    ak::Window* window = shared.window.get();
    ASSERT_TRUE(window);
    auto* hosting = dynamic_cast<ak::HostingView*>(window->contentView());
    ASSERT_TRUE(hosting);
    auto buttonInside = [&] {
        hosting->host().update();
        auto write = hosting->host().find(ui::byId("allow-rule-write"));
        return write && write.frame().maxY() <= window->contentSize().height + 0.5;
    };
    double first = window->contentSize().height;
    EXPECT_TRUE(buttonInside());
    // The file changed under the person's eyes: the fresh plan comes with its note, and the window grows.
    model.planNote = VondAllowRules::staleNote();
    hosting->host().update();
    // The window follows its content when the turn's views are brought up to date, at the turn's end.
    platform::loop::RunLoop::main().drain();
    EXPECT_GT(window->contentSize().height, first);
    EXPECT_EQ(window->contentSize(), hosting->fittingSize());
    EXPECT_TRUE(buttonInside());

    model.plan = plan(std::string(60000, 'x') + " end");
    hosting->host().update();
    platform::loop::RunLoop::main().drain();
    double room = ak::Screen::main()->visibleFrame.height;
    EXPECT_LE(window->frame().height, room + 0.5);
    EXPECT_GT(window->contentSize().height, 300);
    EXPECT_TRUE(buttonInside());
    EXPECT_TRUE(hosting->host().find(ui::byId("allow-rule-plan")).scrollIndicator());
    model.plan = std::nullopt;
    model.planNote = std::nullopt;
    shared.window.reset();
}

// The previews speak with the product's own wordings: the stale note and the removal receipt are the model's.
TEST(AllowRulePreviews, SayWhatTheModelSays) {
    for (bool zh : {false, true}) {
        const ui::Preview* p = ui::Previews::find("AllowRulePlanView/stale note");
        ASSERT_NE(p, nullptr);
        ui::Host h(p->make());
        h.environment(ui::env::language, std::optional<ui::Language>(zh ? ui::Language::zh : ui::Language::en));
        h.layout({480, 0});
        WordingLanguage speak(zh);
        EXPECT_EQ(h.find(ui::byId("allow-rule-note")).text(), VondAllowRules::staleNote()) << zh;
    }
}

}  // namespace
}  // namespace mv
