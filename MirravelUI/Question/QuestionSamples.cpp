#include "MirravelUI/Question/QuestionSamples.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"

namespace mv::samples {

namespace ui = platform::ui;

namespace {
struct InLanguage {
    std::function<ui::View(MvLanguage)> make;
    ui::View body(ui::Context& ctx) const { return make(ctx.env(mvLanguage)); }
};
struct InLanguageAt {
    std::function<ui::View(MvLanguage, double)> make;
    ui::View body(ui::Context& ctx) const { return make(ctx.env(mvLanguage), ctx.now()); }
};
}  // namespace

ui::View inLanguage(std::function<ui::View(MvLanguage)> make) { return ui::view(InLanguage{std::move(make)}); }
ui::View inLanguageAt(std::function<ui::View(MvLanguage, double)> make) { return ui::view(InLanguageAt{std::move(make)}); }

QuestionItem choice(MvLanguage lang, std::string id) {
    QuestionItem q;
    q.id = std::move(id);
    q.title = lang.pick("旧表要保留多久？", "How long should the old table stay?");
    q.options = {{"drop", lang.pick("马上删", "Drop it now"), false},
                 {"week", lang.pick("留一周", "Keep a week"), true},
                 {"keep", lang.pick("一直留着", "Keep it"), false}};
    q.allowsText = true;
    q.consequence = lang.pick("迁移停在第三步。", "The migration stops at step three.");
    return q;
}

QuestionItem several(MvLanguage lang, std::string id) {
    QuestionItem q;
    q.id = std::move(id);
    q.title = lang.pick("这次发布要带上哪些改动？", "Which changes go into this release?");
    q.options = {{"auth", lang.pick("登录修复", "Login fix"), true},
                 {"cache", lang.pick("缓存预热", "Cache warm-up"), false},
                 {"docs", lang.pick("文档更新", "Docs update"), false}};
    q.multiple = true;
    q.allowsText = true;
    return q;
}

QuestionItem written(MvLanguage lang, std::string id) {
    QuestionItem q;
    q.id = std::move(id);
    q.title = lang.pick("新接口叫什么名字？", "What should the new endpoint be called?");
    q.allowsText = true;
    return q;
}

QuestionItem approval(MvLanguage lang, bool longCommand, std::string id) {
    QuestionItem q;
    q.id = std::move(id);
    q.title = lang.pick("运行数据库迁移？", "Run the database migration?");
    const std::string command =
        longCommand ? "npm run migrate -- --env=production --batch-size=1000 --pause-ms=250 --keep-old-table=7d --verbose"
                    : "npm run migrate";
    q.kind = QuestionItem::Kind::makeApproval(
        command, lang.pick("按批次复制旧表，每批之间停一下", "Copies the old table in batches with a pause between them"));
    q.options = {{"allow", lang.pick("允许", "Allow"), false}, {"deny", lang.pick("拒绝", "Reject"), false}};
    return q;
}

std::string longContext(MvLanguage lang) {
    return lang.pick(
        "生产库一次复制整张表会超时，所以 Agent 想改成每批一千行，批与批之间停 250 毫秒。新表的索引可以等复制完再建，"
        "这样复制会快不少。清理任务可以把旧表再留一周，也可以复制完马上删掉；留着的话磁盘要多占 40 GB。"
        "另外，迁移脚本会在每批结束时写一行日志，方便出问题时从断点继续。测试库上已经跑过一遍，用了 12 分钟。",
        "The production database times out on a single copy of the whole table, so the agent wants to copy it in "
        "batches of a thousand rows with a 250 ms pause between them. The index on the new table can be built after "
        "the copy, which makes the copy much faster. The cleanup job can keep the old table for a week, or drop it as "
        "soon as the copy is done; keeping it takes another 40 GB of disk. The script also logs a line after every "
        "batch, so a failed run can resume where it stopped. It already ran once on the test database in 12 minutes.");
}

QuestionCardModel card(MvLanguage lang, std::vector<QuestionItem> items) {
    QuestionCardModel m;
    m.id = "card-1";
    m.who = Who::claude();
    m.session = "mirravel-api";
    m.taskTitle = lang.pick("把订单表迁到新库", "Move the orders table to the new database");
    m.urgency = lang.pick("等了 4 分钟", "Waiting 4 min");
    m.machine = "Studio";
    m.items = std::move(items);
    return m;
}

}  // namespace mv::samples
