#include <gtest/gtest.h>

#include "MirravelUI/TaskRow/TaskRowModel.hpp"

namespace mv {
namespace {

TaskRowModel taskRowModelBase() {
    return {.id = "a", .title = "Fix login", .state = StateKind::run, .summary = "Editing the form", .time = "2 min ago"};
}

TEST(TaskRowModel, EffectiveBadge) {
    struct Case {
        StateKind state;
        std::optional<StateKind> badge;
        StateKind expected;
    };
    for (const Case& c : {Case{StateKind::you, StateKind::risk, StateKind::you}, Case{StateKind::run, std::nullopt, StateKind::run},
                          Case{StateKind::done, StateKind::fail, StateKind::fail},
                          Case{StateKind::wait, StateKind::lost, StateKind::lost}}) {
        TaskRowModel m = taskRowModelBase();
        m.state = c.state;
        m.avatarBadge = c.badge;
        EXPECT_EQ(m.effectiveBadge(), c.expected) << c.state.rawValue();
    }
}

TEST(TaskRowModel, ElapsedCountsOnlyWhileRunning) {
    TaskRowModel m = taskRowModelBase();
    EXPECT_EQ(m.elapsedSince(), std::nullopt);   // running, no start
    m.runningSince = 1000;
    EXPECT_EQ(m.elapsedSince(), 1000);
    m.state = StateKind::wait;
    EXPECT_EQ(m.elapsedSince(), std::nullopt);
    EXPECT_EQ(TaskRowModel::clock(0, 65), "1:05");
    EXPECT_EQ(TaskRowModel::clock(0, 3723), "1:02:03");
}

// The spoken label: one row per rule, in both languages.
TEST(TaskRowModel, SpokenLabelTable) {
    const double now = 1'800'000'000;
    struct Case {
        const char* name;
        std::function<void(TaskRowModel&)> change;
        MvLanguage lang;
        std::string expected;
    };
    std::vector<Case> cases{
        {"plain", [](TaskRowModel&) {}, MvLanguage::en, "Fix login, In progress: Editing the form, 2 min ago"},
        {"plain zh", [](TaskRowModel&) {}, MvLanguage::zh, "Fix login，进行中：Editing the form，2 min ago"},
        {"approval spoken as is",
         [](TaskRowModel& m) { m.state = StateKind::you; m.summary = "Waiting for your approval: rm"; }, MvLanguage::en,
         "Fix login, Waiting for your approval: rm, 2 min ago"},
        {"approval spoken as is zh",
         [](TaskRowModel& m) { m.state = StateKind::you; m.summary = "Waiting for your approval"; }, MvLanguage::zh,
         "Fix login，Waiting for your approval，2 min ago"},
        {"asking in chinese", [](TaskRowModel& m) { m.summary = "问你：要合并吗"; }, MvLanguage::en,
         "Fix login, 问你：要合并吗, 2 min ago"},
        {"own word first", [](TaskRowModel& m) { m.summary = "In progress since noon"; }, MvLanguage::en,
         "Fix login, In progress since noon, 2 min ago"},
        {"prefix is case-sensitive", [](TaskRowModel& m) { m.summary = "asking you"; }, MvLanguage::en,
         "Fix login, In progress: asking you, 2 min ago"},
        {"empty summary", [](TaskRowModel& m) { m.summary = ""; }, MvLanguage::en, "Fix login, In progress, 2 min ago"},
        {"unknown state", [](TaskRowModel& m) { m.stateUnknown = true; m.summary = "Idle"; }, MvLanguage::en,
         "Fix login, Idle, 2 min ago"},
        {"unknown state, empty", [](TaskRowModel& m) { m.stateUnknown = true; m.summary = ""; }, MvLanguage::en,
         "Fix login, , 2 min ago"},
        {"role even empty", [](TaskRowModel& m) { m.role = ""; }, MvLanguage::en, "Fix login, In progress: Editing the form, , 2 min ago"},
        {"running time", [now](TaskRowModel& m) { m.runningSince = now - 90 * 60; }, MvLanguage::en,
         "Fix login, In progress: Editing the form, Running for 1 hr 30 min, 2 min ago"},
        {"running time only while running", [now](TaskRowModel& m) { m.state = StateKind::wait; m.runningSince = now - 600; },
         MvLanguage::en, "Fix login, Waiting: Editing the form, 2 min ago"},
        {"alert and read-only", [](TaskRowModel& m) { m.alert = StateKind::lost; m.readOnly = true; }, MvLanguage::en,
         "Fix login, In progress: Editing the form, Session stopped, View only, 2 min ago"},
        {"read-only zh", [](TaskRowModel& m) { m.readOnly = true; }, MvLanguage::zh,
         "Fix login，进行中：Editing the form，只能看，2 min ago"},
        {"empty time leaves no part", [](TaskRowModel& m) { m.time = ""; }, MvLanguage::en, "Fix login, In progress: Editing the form"},
        {"empty title still leads", [](TaskRowModel& m) { m.title = ""; }, MvLanguage::en, ", In progress: Editing the form, 2 min ago"},
        {"machine", [](TaskRowModel& m) { m.machine = MacChipModel("Studio", "desktopcomputer", 1, false); }, MvLanguage::en,
         "Fix login, In progress: Editing the form, 2 min ago, On Studio, offline"},
        {"two sessions zh", [](TaskRowModel& m) { m.sessions = {Who::claude(), Who::codex()}; }, MvLanguage::zh,
         "Fix login，进行中：Editing the form，2 min ago，Claude、Codex"},
        {"two sessions en", [](TaskRowModel& m) { m.sessions = {Who::claude(), Who::codex()}; }, MvLanguage::en,
         "Fix login, In progress: Editing the form, 2 min ago, Claude, Codex"},
        {"never spoken", [](TaskRowModel& m) {
             m.emphasis = "form"; m.model = "opus"; m.avatarBadge = StateKind::risk; m.liveClock = true; m.live = true;
             m.stream = {"x"}; m.nested = true; m.quoted = true;
         }, MvLanguage::en, "Fix login, In progress: Editing the form, 2 min ago"},
    };
    for (const Case& c : cases) {
        TaskRowModel m = taskRowModelBase();
        c.change(m);
        EXPECT_EQ(m.accessibilityLabel(c.lang, now), c.expected) << c.name;
    }
}

TEST(TaskRowModel, ShortFormMakesAChipOfTheMacName) {
    auto m = TaskRowModel::make("a", "T", StateKind::done, "S", std::nullopt, std::nullopt, "now", {}, std::nullopt,
                                std::string("Studio"));
    ASSERT_TRUE(m.machine);
    EXPECT_EQ(m.machine->name, "Studio");
    EXPECT_EQ(m.machine->symbol, "desktopcomputer");
    EXPECT_EQ(m.machine->tint, 0);
    EXPECT_TRUE(m.machine->online);
    EXPECT_FALSE(m.model || m.role || m.live || m.nested || m.quoted || m.stateUnknown || !m.stream.empty());
    auto none = TaskRowModel::make("a", "T", StateKind::done, "S", std::nullopt, std::nullopt, "now");
    EXPECT_FALSE(none.machine);
}

TEST(TaskRowModel, EqualityAndHashCoverEveryField) {
    TaskRowModel a = taskRowModelBase(), b = taskRowModelBase();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TaskRowModel>{}(a), std::hash<TaskRowModel>{}(b));
    b.stream = {"one"};
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<TaskRowModel>{}(a), std::hash<TaskRowModel>{}(b));
    // A present empty value differs from an absent one.
    TaskRowModel c = taskRowModelBase();
    c.role = "";
    EXPECT_NE(a, c);
    EXPECT_NE(std::hash<TaskRowModel>{}(a), std::hash<TaskRowModel>{}(c));
}

}  // namespace
}  // namespace mv
