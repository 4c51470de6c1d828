// Pictures of the briefing card in every data state and group, with its chips, and the calm line.
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/TaskRow/BriefingCard.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

std::vector<BriefRow> briefingSampleRows(MvLanguage l, double now) {
    std::vector<BriefRow> rows;
    rows.push_back({"r1", "t1", l.pick("数据库迁移", "Database migration"), BriefGroup::you, StateKind::you, Who::claude(),
                    l.pick("请你批准一项操作", "asked for your approval"), "10:02", BriefAction::makeApprove()});
    rows.push_back({"r2", "t2", l.pick("发布说明", "Release notes"), BriefGroup::you, StateKind::you, Who::codex(),
                    l.pick("问你：先发哪个版本？", "asked: which version goes first?"), "09:58",
                    BriefAction::makeOptions({"2.4", "2.5", l.pick("都先不发", "Neither yet")}, 1)});
    rows.push_back({"r3", "t3", l.pick("整理依赖", "Tidy the dependencies"), BriefGroup::done, StateKind::done, Who::claude(),
                    l.pick("提交结果：删掉了三个没用的包", "shared a result: removed three unused packages"), "09:40"});
    rows.push_back({"r4", "t4", l.pick("登录页", "Login page"), BriefGroup::trouble, StateKind::fail, Who::cursor(),
                    l.pick("未能完成：测试在 CI 上超时", "reported a failure: the tests time out on CI"), "09:31"});
    rows.push_back({"r5", "t5", l.pick("搜索页", "Search page"), BriefGroup::running, StateKind::run, Who::codex(),
                    l.pick("这一轮做完了", "finished a turn"), "09:20", BriefAction::makeNone(), now - 47 * 60});
    rows.push_back({"r6", "t6", l.pick("图标", "Icons"), BriefGroup::waiting, StateKind::wait, Who::you(),
                    l.pick("消息已送达", "Message delivered"), l.pick("昨天", "Yesterday")});
    rows.push_back({"r7", "t7", l.pick("旧的实验", "Old experiment"), BriefGroup::quiet, StateKind::pause, Who::agent("agent"),
                    l.pick("有新动态", "has an update"), ""});
    return rows;
}

struct BriefingSample {
    BriefData data = BriefData::current;
    bool withRows = true;
    bool inlineActions = true;
    bool hold = false;
    ui::View body(ui::Context& ctx) const {
        MvLanguage l = ctx.env(mvLanguage);
        auto window = ctx.state<std::string>("window", "away");
        BriefingCard card;
        card.lead = l.pick("你离开的 2 小时里，有 2 件事等你", "2 things need you from the 2 hours you were away");
        card.sub = l.pick("其余的都在按计划进行", "Everything else is on track");
        card.windows = {BriefWindow::away, BriefWindow::day};
        card.window = window.binding();
        if (withRows) card.rows = briefingSampleRows(l, ctx.now());
        card.data = data;
        card.inlineActions = inlineActions;
        if (hold) card.approveStyle = ApproveStyle::makeHold(std::nullopt);
        return ui::View(card).modifier(mvCard()).padding(12).environment(mvStillGlyphs, true);
    }
};

}  // namespace

UI_PREVIEW("BriefingCard/every group", ui::Size{420, 0}, [] { return ui::view(BriefingSample{}); });
UI_PREVIEW("BriefingCard/filtered to results", ui::Size{420, 0}, [] { return ui::view(BriefingSample{}); },
           [](ui::Host& h) { h.tap(ui::byId("briefing-chip-1")); });
UI_PREVIEW("BriefingCard/no inline actions", ui::Size{420, 0}, [] {
    return ui::view(BriefingSample{BriefData::current, true, false});
});
UI_PREVIEW("BriefingCard/hold to approve", ui::Size{420, 0}, [] {
    return ui::view(BriefingSample{BriefData::current, true, true, true});
});
UI_PREVIEW("BriefingCard/unavailable with rows", ui::Size{420, 0}, [] { return ui::view(BriefingSample{BriefData::unavailable}); });
UI_PREVIEW("BriefingCard/loading", ui::Size{420, 0}, [] { return ui::view(BriefingSample{BriefData::loading, false}); });
UI_PREVIEW("BriefingCard/nothing this period", ui::Size{420, 0}, [] { return ui::view(BriefingSample{BriefData::current, false}); });
UI_PREVIEW("CalmLine/quiet", ui::Size{360, 0}, [] {
    struct CalmSample {
        ui::View body(ui::Context& ctx) const {
            return CalmLine(ctx.env(mvLanguage).pick("这台 Mac 还没做出文件。", "Nothing made on this Mac yet."));
        }
    };
    return ui::view(CalmSample{});
});

}  // namespace mv
