#include "MirravelUI/Question/FoldLimit.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <cmath>

#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

bool FoldLimit::isLong(double fullHeight, double lineHeight, int lines) {
    if (!(lineHeight > 0)) return false;
    return std::round(fullHeight / lineHeight) > lines + slack;
}

namespace {

struct Folded {
    ui::View content;
    FoldLimit limit;

    ui::View body(ui::Context& ctx) const {
        auto fullHeight = ctx.state<double>("fullHeight", 0);
        auto lineHeight = ctx.state<double>("lineHeight", 0);
        const bool isLong = FoldLimit::isLong(fullHeight.get(), lineHeight.get(), limit.lines);
        const std::optional<int> cut = limit.expanded || !isLong ? std::nullopt : std::optional<int>(limit.lines);
        // Hidden copies at the visible width: the whole text, and the text cut to one line.
        auto measuring = ui::ZStack({ui::onGeometryChange(content.lineLimit(std::nullopt).fixedSize(false, true),
                                                          [fullHeight](ui::Size s) { fullHeight.set(s.height); }),
                                     ui::onGeometryChange(content.lineLimit(1).fixedSize(false, true),
                                                          [lineHeight](ui::Size s) { lineHeight.set(s.height); })})
                             .opacity(0)
                             .allowsHitTesting(false)
                             .accessibilityHidden();
        auto folds = limit.folds;
        return content.lineLimit(cut)
            .fixedSize(false, true)
            .background(measuring)
            .onAppear([folds, isLong] { folds.set(isLong); })
            .onChange(isLong, std::function<void(const bool&)>([folds](const bool& v) { folds.set(v); }));
    }
};

}  // namespace

ui::View FoldLimit::operator()(const ui::View& content) const { return ui::view(Folded{content, *this}); }

namespace {
struct FoldSample {
    std::string text;
    bool expanded;
    MvLanguage lang;
    ui::View body(ui::Context& ctx) const {
        auto folds = ctx.state<bool>("folds", false);
        return ui::VStack(ui::HAlign::leading, 4,
                          {ui::Text(text).modifier(mvFont(MvTextStyle::body)).modifier(foldLimit(3, expanded, folds.binding())),
                           ui::Text(folds.get() ? lang.pick("可折叠", "folds") : lang.pick("完整", "whole")).font(ui::Font::caption())});
    }
};
const char* kLong =
    "The agent wants to rewrite the migration so that the old table is copied in batches of a thousand rows, "
    "with a pause between batches, because the production database times out on the single copy. It also asks "
    "whether the index on the new table can be built afterwards instead of during the copy, and whether the "
    "cleanup job should keep the old table for a week or drop it at once.";
const char* kLongZh =
    "Agent 想改写迁移：旧表分批复制，每批一千行，批与批之间停一下，因为生产数据库在一次性复制时会超时。"
    "它还问新表的索引能不能等复制完再建，而不是边复制边建；以及清理任务是把旧表保留一周，还是马上删掉。"
    "如果保留一周，磁盘还够不够用，要不要先告诉负责数据库的同事一声。";
}  // namespace

UI_PREVIEW("FoldLimit/short, folded, expanded", ui::Size{300, 0}, [] {
    return mvInLanguage([](MvLanguage lang) {
        const std::string shortText = lang.pick("提交前先跑测试吗？", "Run the tests before the commit?");
        const std::string longText = lang.pick(kLongZh, kLong);
        return ui::VStack(ui::HAlign::leading, 12,
                          {ui::view(FoldSample{shortText, false, lang}), ui::view(FoldSample{longText, false, lang}),
                           ui::view(FoldSample{longText, true, lang})})
            .padding(12);
    });
});

}  // namespace mv
