#include "main/Captures/VondMadeList.hpp"

#include <algorithm>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/MvBoundedList.hpp"
#include "MirravelUI/Controls/MvSkeleton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/TaskRow/BriefRow.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/UniformType.hpp"

namespace mv {

namespace ui = platform::ui;
namespace pb = platform::base;

std::string VondMadeList::type(const VondLocalFile& file) {
    std::string ext = pb::extension(file.title);
    if (!ext.empty()) {
        auto t = pb::UniformType::fromExtension(ext);
        if (t.isData() && !t.identifier.starts_with("dyn.")) return t.identifier;
    }
    return file.kind == "image" ? "public.image" : "public.data";
}

ui::View VondMadeList::row(const VondLocalFile& file, VondFiles& model, bool zh) const {
    auto* m = &model;
    auto open = [m, file] { m->open(file, false); };
    auto reveal = [m, file] { m->open(file, true); };
    std::string t = type(file);
    auto known = pb::UniformType::fromIdentifier(t);
    std::string symbol = known ? known->iconSymbol() : "doc";
    std::vector<ui::View> meta{ui::Text(zh ? "第 " + std::to_string(file.version) + " 版" : "Version " + std::to_string(file.version))};
    if (file.at) meta.push_back(ui::Text("\u00B7 " + VondUI::time(file.at, zh ? MvLanguage::zh : MvLanguage::en)));
    std::string openWord = zh ? "打开" : "Open";
    std::string revealWord = zh ? "在访达中显示" : "Show in Finder";
    return ui::HStack(ui::VAlign::center, 12,
                      {ui::Image::system(symbol)
                           .resizable()
                           .aspectRatio(ui::ContentMode::fit)
                           .frame(28, 28)
                           .accessibilityHidden(),
                       ui::VStack(ui::HAlign::leading, 2,
                                  {ui::Text(file.title)
                                       .modifier(mvFont(MvTextStyle::row))
                                       .foregroundColor(MvColor::ink())
                                       .lineLimit(1)
                                       .truncationMode(ui::TruncationMode::middle)
                                       .accessibilityIdentifier("made-title"),
                                   ui::HStack(ui::VAlign::center, 6, std::move(meta))
                                       .modifier(mvFont(MvTextStyle::note))
                                       .foregroundColor(MvColor::ink3())
                                       .accessibilityIdentifier("made-meta")}),
                       ui::Spacer(8),
                       ui::Button(openWord, open).controlSize(ui::ControlSize::small).accessibilityIdentifier("made-open"),
                       ui::Button(revealWord, reveal).controlSize(ui::ControlSize::small).accessibilityIdentifier("made-reveal")})
        .padding(ui::EdgeInsets{10, 14, 10, 14})
        .contentShape(ui::Rectangle())
        .onTapGesture(open, 2)
        .contextMenu({{openWord, open}, {revealWord, reveal}})
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("made-row");
}

ui::View VondMadeList::body(ui::Context& ctx) const {
    auto* board = asks ? asks : &VondAsksModel::shared();
    auto owned = ctx.stateObject<std::shared_ptr<VondFiles>>("files", [&] {
        return files ? files : std::make_shared<VondFiles>(board);
    });
    auto model = owned.get();
    bool zh = shellChinese(ctx);
    const auto& list = model->items.get();
    const auto& error = model->error.get();
    bool loading = model->loading.get();
    std::vector<ui::View> parts;
    if (error) parts.push_back(ui::view(VondErrorLine{*error, [model] { model->load(); }}).accessibilityIdentifier("made-error"));
    if (loading && list.empty()) parts.push_back(ui::view(MvSkeleton(3)).accessibilityIdentifier("made-skeleton"));
    if (!list.empty()) {
        // The service's list may be long: a page of rows, and a line for the rest.
        std::vector<ui::View> rows;
        const size_t made = std::min(list.size(), MvBoundedList::kRows);
        for (size_t i = 0; i < made; ++i) {
            if (i) rows.push_back(ui::Divider().padding(ui::Edge::leading, 54));
            rows.push_back(row(list[i], *model, zh));
        }
        if (list.size() > made)
            rows.push_back(MvBoundedList::more(list.size() - made, zh ? MvLanguage::zh : MvLanguage::en)
                               .padding(ui::EdgeInsets{10, 14, 10, 14}));
        parts.push_back(ui::VStack(ui::HAlign::leading, 0, std::move(rows)).modifier(mvCard()).accessibilityIdentifier("made-list"));
    }
    if (!loading && list.empty() && !error)
        parts.push_back(ui::VStack(ui::HAlign::leading, 0,
                                   {ui::view(CalmLine(zh ? "这台 Mac 上还没有成果。" : "No deliverables on this Mac yet.", 16))})
                            .modifier(mvCard())
                            .accessibilityIdentifier("made-empty"));
    std::string key = VondFiles::accountKey(*board).value_or("");
    auto content = ui::VStack(ui::HAlign::leading, 10, std::move(parts))
                       .padding(ui::EdgeInsets{20, 24, 20, 24})
                       .frame(ui::Frame().maxWidth(760).alignment(ui::Alignment::leading()))
                       .frame(ui::Frame().maxWidth(ui::infinity));
    auto page = ui::ScrollView(content).background(MvColor::paper()).ignoresSafeArea().accessibilityIdentifier("made-page");
    if (!loads) return page;
    // Shown, and again on every account change while shown: one load per key.
    return page.task("made:" + key, [model](ui::TaskHandle) { model->load(); });
}

}  // namespace mv

// ---- Previews

#include "platform/base/Defaults.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct MadeListPreview {
    bool empty = false;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static VondAsksModel board(platform::base::Defaults::suite("mirravel.preview.made"));
        auto files = std::make_shared<VondFiles>(&board);
        if (!empty)
            files->items.set({{"f1", 3, zh ? "季度报告-终稿.pdf" : "Quarterly report - final.pdf", "document", "2026-12-15T09:30:00Z", std::nullopt},
                              {"f2", 1, "checkout-redesign-mockup-with-a-very-long-name-v12.png", "image", std::nullopt, std::nullopt},
                              {"f3", 2, zh ? "迁移脚本.sql" : "migration.sql", "code", "2026-12-14T18:05:00Z", std::nullopt}});
        // The preview shows what it was given: no load from a service.
        return ui::view(VondMadeList{&board, files, false}).frame(ui::Frame().minHeight(empty ? 120 : 240));
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondMadeList/files", ui::Size{560, 0}, [] { return ui::view(mv::MadeListPreview{false}); });
UI_PREVIEW("VondMadeList/empty", ui::Size{560, 0}, [] { return ui::view(mv::MadeListPreview{true}); });
