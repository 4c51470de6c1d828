// The mode ledger: the snapshot taken when the person leaves Build, the progress lines, the ranking of
// rows and the seen-stopped set; and the mode choices.
#include <gtest/gtest.h>

#include "main/Modes/ModeLedger.hpp"
#include "main/Modes/VondModeChoice.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

namespace pb = platform::base;

FrontierSession ledgerSession(const std::string& id, const std::string& state, const std::string& agent = "codex") {
    FrontierSession s;
    s.id = id;
    s.state = state;
    s.agent = agent;
    s.title = "Title " + id;
    return s;
}

struct ModeLedgerTest : ::testing::Test {
    platform::loop::ManualClock clock;
    UILanguage::Override lang{false};
    void SetUp() override {
        pb::Defaults::standard().remove("modeLedgerSnapshot");
        pb::Defaults::standard().remove("modeLedgerSeenStopped");
    }
    static std::string own(const FrontierSession& s) { return s.state; }
};

TEST_F(ModeLedgerTest, SnapshotLifecycle) {
    ModeLedger l;
    std::vector<FrontierSession> list{ledgerSession("a", "running"), ledgerSession("b", "ended")};
    l.modeChanged("build", list, own);   // Build with no snapshot: nothing written
    EXPECT_FALSE(pb::Defaults::standard().contains("modeLedgerSnapshot"));
    l.modeChanged("wild", list, own);
    ASSERT_TRUE(l.snapshot.get());
    double at = l.snapshot.get()->at;
    EXPECT_EQ(l.snapshot.get()->entries[1].word, "Done");   // ended counts as done
    clock.advance(60);
    list[0].state = "waiting";
    l.modeChanged("wild", list, own);   // a second Wild status keeps the first snapshot
    EXPECT_EQ(l.snapshot.get()->at, at);
    EXPECT_EQ(l.snapshot.get()->entries[0].state, "running");
    l.modeChanged("sleep", list, own);   // Wild to Sleep: a new one
    EXPECT_EQ(l.snapshot.get()->mode, "sleep");
    EXPECT_EQ(l.snapshot.get()->entries[0].state, "waiting");
    // Stored across launches, as seconds since 2001.
    auto data = pb::Defaults::standard().data("modeLedgerSnapshot");
    ASSERT_TRUE(data);
    auto j = pb::parse(*data);
    ASSERT_TRUE(j);
    EXPECT_NEAR((*j)["at"].get<double>(), clock.now() - 978307200.0, 1e-6);
    ModeLedger relaunched;
    EXPECT_EQ(relaunched.snapshot.get(), l.snapshot.get());
    l.modeChanged(std::nullopt, list, own);   // no mode: nothing
    EXPECT_TRUE(l.snapshot.get());
    l.modeChanged("build", list, own);
    EXPECT_FALSE(l.snapshot.get());
    EXPECT_FALSE(pb::Defaults::standard().contains("modeLedgerSnapshot"));
    // Stored data that does not decode is no snapshot.
    pb::Defaults::standard().set("modeLedgerSnapshot", pb::DefaultsValue::data("{\"mode\":1}"));
    ModeLedger broken;
    EXPECT_FALSE(broken.snapshot.get());
}

TEST_F(ModeLedgerTest, ProgressLinesTable) {
    ModeLedger l;
    std::vector<FrontierSession> list{ledgerSession("a", "running"), ledgerSession("b", "running", ""),
                                      ledgerSession("c", "stopped"), ledgerSession("d", "unknown"),
                                      ledgerSession("e", "waiting")};
    EXPECT_TRUE(l.progress(list, own).empty());   // the first look after launch says nothing
    list[0].state = "ended";
    list[1].state = "stopped";
    list[2].state = "waiting";
    list[3].state = "waiting";
    list[4].state = "running";
    list.push_back(ledgerSession("f", "waiting"));   // first seen now: no line
    auto lines = l.progress(list, own);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Codex finished \u201CTitle a\u201D");
    EXPECT_EQ(lines[0].op, "session:a:done:1");
    EXPECT_EQ(lines[1].text, "Agent stopped on \u201CTitle b\u201D");
    EXPECT_EQ(lines[1].op, "session:b:stopped:2");
    EXPECT_EQ(lines[2].kind, ModeLedger::Line::Kind::needsYou);
    EXPECT_EQ(lines[2].text, "Codex needs you: \u201CTitle c\u201D");
    EXPECT_EQ(lines[3].op, "session:d:needsYou:4");
    // Running to unknown (a stale list) to ended: no done line.
    ModeLedger m;
    std::vector<FrontierSession> one{ledgerSession("x", "running")};
    m.progress(one, own);
    one[0].state = "unknown";
    EXPECT_TRUE(m.progress(one, own).empty());
    one[0].state = "ended";
    EXPECT_TRUE(m.progress(one, own).empty());
    UILanguage::Override zh(true);
    one[0].state = "waiting";
    auto z = m.progress(one, own);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].text, "Codex 需要你：「Title x」");
}

TEST_F(ModeLedgerTest, SinceRanksAndSeenStopped) {
    ModeLedger l;
    std::vector<FrontierSession> list{ledgerSession("a", "running"), ledgerSession("b", "running"),
                                      ledgerSession("c", "waiting"), ledgerSession("d", "running")};
    auto none = l.since(list, own, [](const FrontierSession&) { return false; });
    EXPECT_EQ(none[0].row.id, "a");
    EXPECT_FALSE(none[0].then);
    l.snapshot.set(ModeLedger::Snapshot{"wild", 0, {}});
    auto empty = l.since(list, own, [](const FrontierSession& s) { return s.state == "waiting"; });
    EXPECT_EQ(empty[0].row.id, "c");
    EXPECT_EQ(empty[1].row.id, "a");
    l.snapshot.set(ModeLedger::Snapshot{"wild", 0, {{"a", "running", "In progress"}, {"b", "stopped", "Session stopped"},
                                                   {"b", "ended", "Done"}}});
    auto ranked = l.since(list, own, [](const FrontierSession& s) { return s.state == "waiting"; });
    std::vector<std::string> order;
    for (auto& r : ranked) order.push_back(r.row.id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_EQ(ranked[1].then, std::optional<std::string>("Session stopped"));   // the first entry of a repeated id
    // Seen stopped: replaces the set; none stopped empties it.
    list[0].state = "stopped";
    l.noteSeen(list, own);
    EXPECT_EQ(l.seenStopped.get(), (std::vector<std::string>{"a"}));
    list[0].state = "running";
    l.noteSeen(list, own);
    EXPECT_TRUE(l.seenStopped.get().empty());
    auto stored = pb::Defaults::standard().array("modeLedgerSeenStopped");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->empty());
    pb::Defaults::standard().setString("zuliSaysProgress", "no");
    EXPECT_TRUE(ModeLedger::saysProgress());
    pb::Defaults::standard().setBool("zuliSaysProgress", false);
    EXPECT_FALSE(ModeLedger::saysProgress());
    pb::Defaults::standard().remove("zuliSaysProgress");
}

TEST(ModeChoices, Table) {
    EXPECT_EQ(VondModeChoice::from("build"), VondModeChoice::build);
    EXPECT_EQ(VondModeChoice::from("sleep"), VondModeChoice::sleep);
    EXPECT_EQ(VondModeChoice::from("Build"), std::nullopt);
    EXPECT_EQ(VondModeChoice::from("dream"), std::nullopt);
    EXPECT_EQ(VondFocusModeChoice::from("sleep"), VondFocusModeChoice::sleep);
    EXPECT_EQ(VondFocusModeChoice::from("build"), std::nullopt);
    std::vector<std::string> texts;
    for (auto c : VondModeChoice::allCases()) texts.push_back(VondModeChoice::displayText(c));
    EXPECT_EQ(texts, (std::vector<std::string>{"Build", "Wild", "Sleep"}));
    EXPECT_EQ(VondFocusModeChoice::rawValue(VondFocusModeChoice::allCases()[0]), "wild");
    EXPECT_EQ(VondModeChoice::typeName(), "Mode");
}

}  // namespace
}  // namespace mv
