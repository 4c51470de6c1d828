// Previews of the background operation rows and the stop button, with sample runs in both languages.
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "main/Operations/VondBackgroundRow.hpp"
#include "main/Operations/VondStopButton.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

VondBackground previewOperation(MvLanguage l, const std::string& id, StateKind state, bool running) {
    VondBackground b;
    b.id = id;
    b.kind = "send";
    b.host = "Claude Code";
    b.session = l.pick("修好登录跳转", "Fix the login redirect");
    b.state = state;
    b.running = running;
    b.updatedAt = 1797329400.0;
    return b;
}

ui::View previewRows(bool running) {
    return mvInLanguage([running](MvLanguage l) -> ui::View {
        std::vector<ui::View> rows;
        if (running) {
            auto typing = previewOperation(l, "run-1", StateKind::run, true);
            typing.line = l.pick("Agent 还在忙，等这一轮结束再发", "The agent is busy; sending when this turn ends");
            rows.push_back(ui::view(VondBackgroundRow{typing, {}}));
            auto creating = previewOperation(l, "run-2", StateKind::run, true);
            creating.kind = "new";
            creating.host = "Codex";
            creating.session.reset();
            creating.line = l.pick("正在创建会话", "Creating the session");
            rows.push_back(ui::view(VondBackgroundRow{creating, {}}));
        } else {
            auto done = previewOperation(l, "run-3", StateKind::done, false);
            done.line = l.pick("消息已送达", "Message delivered");
            rows.push_back(ui::view(VondBackgroundRow{done, {}}));
            auto created = previewOperation(l, "run-4", StateKind::done, false);
            created.kind = "new";
            created.host = "Codex";
            created.session.reset();
            created.line = l.pick("已创建会话", "Session created");
            created.newSessionKey = "codex:n1";
            rows.push_back(ui::view(VondBackgroundRow{created, [](const std::string&) {}}));
            auto failed = previewOperation(l, "run-5", StateKind::fail, false);
            failed.line = l.pick("发送失败", "Message not sent");
            failed.detail = l.pick("会话已经关了", "The session has closed");
            rows.push_back(ui::view(VondBackgroundRow{failed, {}}));
            auto language = previewOperation(l, "run-6", StateKind::risk, false);
            language.host = "Cursor";
            language.line = l.pick("Cursor 现在不是英文界面", "Cursor isn't showing English");
            language.detail = l.pick("现在是法语。在 Cursor 里运行 Configure Display Language，选 English。",
                                     "It's showing French. In Cursor, run Configure Display Language and pick English.");
            rows.push_back(ui::view(VondBackgroundRow{language, {}}));
        }
        return ui::VStack(ui::HAlign::leading, 12, std::move(rows)).padding(14);
    });
}

// The stop hook as the shell fills it, answering as the scene needs.
void previewStopAnswers(bool accept) {
    VondNavigation::stopOperation = [accept](const std::string&) { return accept; };
}

}  // namespace
}  // namespace mv

UI_PREVIEW("VondBackgroundRow/running", platform::ui::Size{380, 0}, [] { return mv::previewRows(true); });
UI_PREVIEW("VondBackgroundRow/finished", platform::ui::Size{380, 0}, [] { return mv::previewRows(false); });
// The first row's stop was refused (the run had ended meanwhile): its red line under the others.
UI_PREVIEW(
    "VondBackgroundRow/stop refused", platform::ui::Size{380, 0}, [] { return mv::previewRows(true); },
    [](platform::ui::Host& h) {
        mv::previewStopAnswers(false);
        h.tap(platform::ui::byId("operation-stop-run-1"));
        mv::VondNavigation::reset();
    });
UI_PREVIEW(
    "VondStopButton/stop and stopping", platform::ui::Size{200, 0},
    [] {
        return platform::ui::HStack(platform::ui::VAlign::center, 12,
                                    {platform::ui::view(mv::VondStopButton{"a", {}}),
                                     platform::ui::view(mv::VondStopButton{"b", {}})})
            .padding(14);
    },
    [](platform::ui::Host& h) {
        mv::previewStopAnswers(true);
        h.tap(platform::ui::byId("operation-stop-b"));
        mv::VondNavigation::reset();
    });
