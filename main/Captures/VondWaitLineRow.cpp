#include "main/Captures/VondWaitLineRow.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Captures/VondWaitLine.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Records/VondSessionWords.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"

namespace mv {

namespace ui = platform::ui;
using State = VondWaitLine::Item::State;

ui::View VondWaitLineRow::body(ui::Context& ctx) const {
    if (!wait || !sessions || !config) return ui::EmptyView();
    auto items = wait->itemsFor(row.id);
    if (items.empty()) return ui::EmptyView();
    bool zh = shellChinese(ctx);
    std::string shown = sessions->stale() && row.state == "running" ? "unknown" : row.state;
    std::vector<ui::View> entries;
    for (const auto& item : items) {
        std::string status;
        switch (item.state) {
            case State::queued: status = (zh ? "停下后发：" : "Sends when it stops: ") + item.text; break;
            case State::sending: status = zh ? "送出中" : "Sending"; break;
            case State::sent:
                status = zh ? "消息已送达「" + item.title + "」" : "Message delivered to \u201C" + item.title + "\u201D";
                break;
            case State::failed: status = (zh ? "没送到：" : "Not delivered: ") + item.text; break;
        }
        std::vector<ui::View> line{ui::Text(status)
                                       .modifier(mvFont(MvTextStyle::note))
                                       .foregroundColor(item.state == State::failed ? MvColor::risk() : MvColor::ink2())
                                       .lineLimit(1)
                                       .accessibilityIdentifier("wait-status"),
                                   ui::Spacer(0)};
        if (item.state == State::queued || item.state == State::failed) {
            auto* w = wait;
            auto id = item.id;
            bool queued = item.state == State::queued;
            line.push_back(ui::Button(ui::Text(queued ? (zh ? "取消" : "Cancel") : (zh ? "收起" : "Dismiss"))
                                          .modifier(mvFont(MvTextStyle::note)),
                                      [w, id] { w->cancel(id); })
                               .buttonStyle(ui::ButtonStyle::link)
                               .accessibilityIdentifier(queued ? "wait-cancel" : "wait-dismiss"));
        }
        std::vector<ui::View> stack{ui::HStack(ui::VAlign::center, 8, std::move(line))};
        if (item.state == State::queued) {
            std::optional<std::string> second;
            if (!config->agentUse.get())
                second = zh ? "Agent Use 关着，Vond 不能替你打进会话。" : "Agent Use is off, so Vond can't type into the session for you.";
            else if (shown == "stopped")
                second = (zh ? "还在等：" : "Still waiting: ") + VondSessionWords::stop(row.stop, VondSessionWords::clockText, zh);
            if (second)
                stack.push_back(ui::Text(*second)
                                    .modifier(mvFont(MvTextStyle::note))
                                    .foregroundColor(MvColor::ink3())
                                    .lineLimit(1)
                                    .accessibilityIdentifier("wait-note"));
        }
        entries.push_back(ui::VStack(ui::HAlign::leading, 2, std::move(stack))
                              .padding(ui::Edge::leading, 52)
                              .accessibilityIdentifier("wait-item"));
    }
    return ui::VStack(ui::HAlign::leading, 2, std::move(entries)).accessibilityIdentifier("wait-line");
}

}  // namespace mv

// ---- Previews

#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct WaitLineRowPreview {
    bool agentUseOff = false;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static LocalSessionsModel sessions;
        static VondWaitLine enLine(false), zhLine(false);
        static MacConfigModel& config = MacConfigModel::shared();
        auto& line = zh ? zhLine : enLine;
        double now = platform::loop::Clock::current().now();
        FrontierSession s;
        s.id = "codex:preview";
        s.agent = "codex";
        s.state = agentUseOff ? "running" : "stopped";
        s.title = zh ? "整理发票导出" : "Invoice export";
        s.stop = FrontierStop{std::string("usage_limit"), std::nullopt};
        if (!sessions.snapshot.peek() || sessions.snapshot.peek()->sessions.empty() ||
            sessions.snapshot.peek()->sessions[0].state != s.state) {
            sessions.snapshot.set(FrontierSnapshot{now * 1000, {s}});
            sessions.now.set(now);
        }
        using St = VondWaitLine::Item::State;
        std::vector<VondWaitLine::Item> items{
            {"1", s.id, s.title, zh ? "顺便把测试也跑一遍" : "Run the tests as well", now, St::queued},
            {"2", s.id, s.title, zh ? "更新变更日志" : "Update the changelog", now, St::sending, std::string("t")},
            {"3", s.id, s.title, zh ? "提交到新分支" : "Commit to a new branch", now, St::sent, std::nullopt, now + 8},
            {"4", s.id, s.title, zh ? "把截图放进说明" : "Put the screenshots in the notes", now, St::failed}};
        if (line.items.peek() != items) line.items.set(items);
        (void)config;
        // The float's rows keep their own margin at the trailing edge.
        return ui::view(VondWaitLineRow{s, &sessions, &line, &MacConfigModel::shared()})
            .padding(ui::EdgeInsets{8, 0, 8, 12})
            .background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondWaitLineRow/every state", ui::Size{340, 0}, [] { return ui::view(mv::WaitLineRowPreview{}); });
