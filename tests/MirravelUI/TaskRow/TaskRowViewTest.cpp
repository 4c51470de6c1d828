#include <gtest/gtest.h>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/TaskRow/TaskRow.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

TaskRowModel taskRowViewModel() {
    return {.id = "a", .title = "Fix login", .state = StateKind::run, .summary = "Editing the form", .time = "09:41"};
}

struct TaskRowViewTest : ::testing::Test {
    platform::loop::ManualClock clock;
    ui::Host host;
    int opened = 0;

    void show(const TaskRowModel& m, TaskRow::Layout layout = TaskRow::Layout::task, bool inset = true,
              ui::DynamicTypeSize size = ui::DynamicTypeSize::large) {
        host.setRoot(ui::View(TaskRow(m, false, layout, inset, [this] { ++opened; })));
        host.environment(mvLanguage, MvLanguage(MvLanguage::en));
        host.environment(ui::env::dynamicTypeSize, size);
        host.layout({400, 0});
    }
    std::string tokenOf(const ui::Color& c) { return ui::ShapeStyle(c).token(); }
};

TEST(TaskRowSummary, RunsOfTheSummaryLine) {
    auto words = [](const TaskRowModel& m) {
        std::vector<std::string> out;
        ui::Text line = TaskRow::summaryLine(m, MvLanguage::en);
        for (const auto& r : line.runs()) out.push_back(r.text);
        return out;
    };
    TaskRowModel m = taskRowViewModel();
    EXPECT_EQ(words(m), (std::vector<std::string>{"In progress", " · ", "Editing the form"}));
    m.summary = "";
    EXPECT_EQ(words(m), (std::vector<std::string>{"In progress"}));
    m.summary = "run a then a again";
    m.emphasis = "a";
    ui::Text line = TaskRow::summaryLine(m, MvLanguage::en);
    auto runs = line.runs();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[2].text, "run ");
    EXPECT_EQ(runs[3].text, "a");
    EXPECT_EQ(runs[3].weight, ui::Weight::semibold);
    EXPECT_EQ(runs[4].text, " then a again");
    EXPECT_EQ(runs[0].weight, ui::Weight::bold);
    m.emphasis = "missing";
    EXPECT_EQ(words(m), (std::vector<std::string>{"In progress", " · ", "run a then a again"}));
}

TEST_F(TaskRowViewTest, TaskLayoutShowsTheElapsedLineOnlyWhileRunningWithAStart) {
    TaskRowModel m = taskRowViewModel();
    show(m);
    EXPECT_FALSE(host.find(ui::byKind("ElapsedLine")));
    m.runningSince = clock.now() - 5 * 60;
    show(m);
    EXPECT_TRUE(host.find(ui::byText("Running for 5 min")));
    m.state = StateKind::wait;
    show(m);
    EXPECT_FALSE(host.find(ui::byKind("ElapsedLine")));
}

TEST_F(TaskRowViewTest, TaskLayoutAvatarsAlertAndActivation) {
    TaskRowModel m = taskRowViewModel();
    show(m);
    EXPECT_FALSE(host.find(ui::byKind("AvatarStack")));
    m.sessions = {Who::claude()};
    m.alert = StateKind::lost;
    show(m);
    EXPECT_TRUE(host.find(ui::byKind("AvatarStack")));
    EXPECT_TRUE(host.find(ui::byKind("AlertTag")));
    auto button = host.find(ui::byKind("Button"));
    EXPECT_EQ(button.label(), m.accessibilityLabel(MvLanguage::en, clock.now()));
    EXPECT_EQ(button.hint(), "Opens this task");
    EXPECT_GE(button.frame().height, TaskRow::taskMinHeight);
    host.tap(ui::byKind("Button"));
    EXPECT_EQ(opened, 1);
    // inset changes nothing on the task layout
    double h = host.find(ui::byKind("Button")).frame().height;
    show(m, TaskRow::Layout::task, false);
    EXPECT_DOUBLE_EQ(host.find(ui::byKind("Button")).frame().height, h);
}

TEST_F(TaskRowViewTest, SessionLineTypesOnlyALiveRunningUnquotedSession) {
    TaskRowModel m = taskRowViewModel();
    m.live = true;
    m.state = StateKind::wait;
    show(m, TaskRow::Layout::session);
    EXPECT_FALSE(host.find(ui::byKind("StreamLine")));
    EXPECT_TRUE(host.find(ui::byKind("StateGlyph")));
    m.state = StateKind::run;
    show(m, TaskRow::Layout::session);
    auto stream = host.find(ui::byKind("StreamLine"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream.text(), "Editing the form");   // an empty stream types the summary
    EXPECT_TRUE(host.find(ui::byKind("PlayingBadge")));
    m.quoted = true;
    show(m, TaskRow::Layout::session);
    EXPECT_FALSE(host.find(ui::byKind("StreamLine")));
    EXPECT_FALSE(host.find(ui::byKind("StateGlyph")));
    EXPECT_EQ(host.find(ui::byKind("Button")).hint(), "Opens this session");
}

TEST_F(TaskRowViewTest, SessionStatusColourFollowsTheBadge) {
    struct Case {
        StateKind state;
        std::optional<StateKind> badge;
        bool quoted;
        StateKind glyph;
        ui::Color colour;
    };
    for (const Case& c : {Case{StateKind::you, StateKind::risk, false, StateKind::you, MvColor::you()},
                          Case{StateKind::done, StateKind::lost, false, StateKind::lost, MvColor::risk()},
                          Case{StateKind::you, std::nullopt, true, StateKind::you, MvColor::ink2()},
                          Case{StateKind::wait, std::nullopt, false, StateKind::wait, MvColor::ink2()}}) {
        TaskRowModel m = taskRowViewModel();
        m.state = c.state;
        m.avatarBadge = c.badge;
        m.quoted = c.quoted;
        show(m, TaskRow::Layout::session);
        auto text = host.find(ui::byText("Editing the form"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text.foregroundToken(), tokenOf(c.colour)) << c.state.rawValue();
        EXPECT_EQ(bool(host.find(ui::byKind("StateGlyph"))), !c.quoted);
        EXPECT_EQ(TaskRow::sessionStatusColor(m).name(), c.colour.name());
        EXPECT_EQ(m.effectiveBadge(), c.glyph);
    }
}

TEST_F(TaskRowViewTest, ReadOnlyAndClock) {
    TaskRowModel m = taskRowViewModel();
    m.readOnly = true;
    m.summary = "Editing";
    m.state = StateKind::wait;
    show(m, TaskRow::Layout::session);
    EXPECT_TRUE(host.find(ui::byText("Editing · View only")));
    // A live clock ticks while the session runs, at most once a second.
    m.state = StateKind::run;
    m.readOnly = false;
    m.liveClock = true;
    m.runningSince = clock.now() - 65;
    show(m, TaskRow::Layout::session);
    EXPECT_TRUE(host.find(ui::byText("1:05")));
    EXPECT_FALSE(host.find(ui::byText("09:41")));
    clock.advance(1);
    host.update();
    EXPECT_TRUE(host.find(ui::byText("1:06")));
    // An inactive scene asks for no redraw at all.
    host.environment(ui::env::scenePhase, ui::ScenePhase::inactive);
    host.layout({400, 0});
    EXPECT_FALSE(host.nextTimelineDate());
}

TEST_F(TaskRowViewTest, AccessibilitySizeMovesTimeAndChipUnderTheStatus) {
    TaskRowModel m = taskRowViewModel();
    m.state = StateKind::wait;
    m.machine = MacChipModel("Air", "laptopcomputer", 1, true);
    show(m, TaskRow::Layout::session);
    auto status = host.find(ui::byText("Editing the form")).frame();
    auto time = host.find(ui::byText("09:41")).frame();
    EXPECT_GT(time.x, status.x + status.width);    // a trailing column
    ASSERT_TRUE(host.find(ui::byKind("MacChip")));
    show(m, TaskRow::Layout::session, true, ui::DynamicTypeSize::accessibility2);
    status = host.find(ui::byText("Editing the form")).frame();
    time = host.find(ui::byText("09:41")).frame();
    EXPECT_GE(time.y, status.y + status.height - 0.5);   // under the status line
    EXPECT_TRUE(host.find(ui::byKind("MacChip")));
    m.nested = true;
    show(m, TaskRow::Layout::session);
    EXPECT_FALSE(host.find(ui::byKind("MacChip")));
}

TEST(TaskRowStack, HairlinesBetweenRows) {
    for (int n : {1, 3}) {
        std::vector<TaskRowModel> rows;
        for (int i = 0; i < n; ++i) {
            TaskRowModel m = taskRowViewModel();
            m.id = "r" + std::to_string(i);
            rows.push_back(m);
        }
        ui::Host host(ui::View(RowStack(rows, [](const TaskRowModel& m) { return ui::View(TaskRow(m)); })));
        host.layout({400, 0});
        auto lines = host.findAll(ui::byPredicate([](const ui::Found& f) {
            return f.kind() == "Rectangle" && f.frame().height == 0.5;
        }));
        EXPECT_EQ(int(lines.size()), n - 1);
        EXPECT_EQ(int(host.findAll(ui::byKind("TaskRow")).size()), n);
    }
}

}  // namespace
}  // namespace mv
