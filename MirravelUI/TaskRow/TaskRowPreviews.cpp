// Pictures of the task and session rows in every state, in both languages.
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTime.hpp"
#include "MirravelUI/TaskRow/TaskRow.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

// Sample rows whose host texts follow the picture's language, as a host's own texts would.
std::vector<TaskRowModel> taskRowSamples(MvLanguage l, double now) {
    std::vector<TaskRowModel> rows;
    rows.push_back({.id = "run", .title = l.pick("修好登录页", "Fix the login page"), .state = StateKind::run,
                    .summary = l.pick("Claude Code 正在改表单校验", "Claude Code editing the form checks"),
                    .time = "09:41", .sessions = {Who::claude(), Who::codex()}, .runningSince = now - 42 * 60});
    rows.push_back({.id = "wait", .title = l.pick("发布说明", "Release notes"), .state = StateKind::wait,
                    .summary = l.pick("等 CI 跑完", "Waiting for CI to finish"), .time = l.pick("昨天 · 18:20", "Yesterday · 18:20"),
                    .sessions = {Who::codex()}});
    rows.push_back({.id = "you", .title = l.pick("数据库迁移", "Database migration"), .state = StateKind::you,
                    .summary = l.pick("需要批准：运行 migrate --apply", "Approval needed: run migrate --apply"),
                    .emphasis = "migrate --apply", .alert = StateKind::unpicked, .time = "10:02",
                    .sessions = {Who::claude()}});
    rows.push_back({.id = "done", .title = l.pick("整理依赖", "Tidy the dependencies"), .state = StateKind::done,
                    .summary = l.pick("删掉了三个没用的包", "Removed three unused packages"), .time = "08:15"});
    rows.push_back({.id = "withdrawn", .title = l.pick("试试新的缓存", "Try the new cache"), .state = StateKind::withdrawn,
                    .summary = "", .time = l.pick("周一 · 14:00", "Mon · 14:00")});
    rows.push_back({.id = "merged", .title = l.pick("登录按钮的颜色", "Login button colour"), .state = StateKind::merged,
                    .summary = l.pick("并入「修好登录页」", "Merged into “Fix the login page”"), .alert = StateKind::lost,
                    .time = "07:50", .sessions = {Who::cursor()}});
    return rows;
}

std::vector<TaskRowModel> sessionRowSamples(MvLanguage l, double now) {
    std::vector<TaskRowModel> rows;
    rows.push_back({.id = "s-live", .title = l.pick("登录页", "Login page"), .state = StateKind::run,
                    .summary = l.pick("正在改表单", "Editing the form"), .time = "09:41", .sessions = {Who::claude()},
                    .model = "opus", .runningSince = now - 185, .machine = MacChipModel("Studio", "desktopcomputer", 2, true),
                    .liveClock = true, .live = true,
                    .stream = {l.pick("读取 LoginForm.tsx", "Reading LoginForm.tsx"),
                               l.pick("在 LoginForm.tsx 里改提交处理：先校验邮箱再发请求，失败时保留输入",
                                      "Editing the submit handler in LoginForm.tsx: check the email before sending, keep the input on failure")},
                    .role = l.pick("主会话", "lead")});
    rows.push_back({.id = "s-you", .title = l.pick("数据库迁移", "Database migration"), .state = StateKind::you,
                    .summary = l.pick("等你审批", "Waiting for your approval"), .time = "10:02", .sessions = {Who::codex()},
                    .avatarBadge = StateKind::risk});
    rows.push_back({.id = "s-wait", .title = l.pick("发布说明", "Release notes"), .state = StateKind::wait,
                    .summary = l.pick("等 CI", "Waiting for CI"), .time = "09:12", .sessions = {Who::cursor()},
                    .readOnly = true});
    rows.push_back({.id = "s-lost", .title = l.pick("整理依赖", "Tidy the dependencies"), .state = StateKind::done,
                    .summary = l.pick("会话已停止", "The session stopped"), .time = "08:15", .sessions = {Who::claude()},
                    .machine = MacChipModel("Air", "laptopcomputer", 1, false), .avatarBadge = StateKind::lost});
    rows.push_back({.id = "s-nested", .title = l.pick("子任务：写测试", "Subtask: write the tests"), .state = StateKind::run,
                    .summary = l.pick("写了 6 个", "Six written"), .time = "09:50", .sessions = {Who::codex()},
                    .machine = MacChipModel("Air", "laptopcomputer", 1, true), .nested = true});
    rows.push_back({.id = "s-quoted", .title = l.pick("引用的会话", "A quoted session"), .state = StateKind::you,
                    .summary = l.pick("问你：要不要合并？", "Asking you: merge now?"), .time = "07:30",
                    .sessions = {Who::claude()}, .quoted = true});
    rows.push_back({.id = "s-unknown", .title = l.pick("远处的会话", "A far session"), .state = StateKind::pause,
                    .summary = l.pick("空闲", "Idle"), .time = "", .sessions = {Who::agent("gemini")}, .stateUnknown = true});
    return rows;
}

struct TaskRowSampleList {
    TaskRow::Layout layout = TaskRow::Layout::task;
    std::string selected;
    ui::View body(ui::Context& ctx) const {
        MvLanguage l = ctx.env(mvLanguage);
        double now = ctx.now();
        auto rows = layout == TaskRow::Layout::task ? taskRowSamples(l, now) : sessionRowSamples(l, now);
        auto lay = layout;
        auto sel = selected;
        return ui::View(RowStack(rows, [lay, sel](const TaskRowModel& m) {
                   return ui::View(TaskRow(m, m.id == sel, lay, true, [] {}));
               }))
            .padding(12)
            .environment(mvStillGlyphs, true);
    }
};

}  // namespace

UI_PREVIEW("TaskRow/every state", ui::Size{420, 0}, [] { return ui::view(TaskRowSampleList{TaskRow::Layout::task, "you"}); });
UI_PREVIEW("TaskRow/narrow", ui::Size{300, 0}, [] { return ui::view(TaskRowSampleList{TaskRow::Layout::task, ""}); });
UI_PREVIEW("SessionRow/every state", ui::Size{420, 0}, [] {
    return ui::view(TaskRowSampleList{TaskRow::Layout::session, "s-wait"});
});
UI_PREVIEW("SessionRow/accessibility size", ui::Size{360, 0}, [] {
    return ui::view(TaskRowSampleList{TaskRow::Layout::session, ""})
        .environment(ui::env::dynamicTypeSize, ui::DynamicTypeSize::accessibility2);
});

}  // namespace mv
