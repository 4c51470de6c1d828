#include "main/Hosts/ShowBeforeWriteSheet.hpp"

#include "main/Sync/ShellLanguage.hpp"
#include "main/Updates/VondDraftMark.hpp"
#include "platform/appkit/Pasteboard.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

std::string sheetPick(const std::string& zh, const std::string& en) { return WordingLanguage::pick(zh, en); }

}  // namespace

bool ShowBeforeWriteSheet::toolsReviewing(const HostToolsModel& t) { return t.reviewing.get() && t.inReview(); }

std::optional<HooksModel::Review> ShowBeforeWriteSheet::hookReview() const {
    const auto& r = hooks->review.get();
    if (r && r->agent == agent) return r;
    return std::nullopt;
}

bool ShowBeforeWriteSheet::hookWrites() const {
    auto r = hookReview();
    if (!r) return false;
    return r->changed || (r->kind == HooksModel::Review::Kind::install && r->edited && hooks->replaceEdited.get());
}

bool ShowBeforeWriteSheet::hookActionable() const {
    auto r = hookReview();
    if (!r) return false;
    if (r->kind == HooksModel::Review::Kind::install && r->edited) return hooks->replaceEdited.get();
    return r->changed;
}

ShowBeforeWriteSheet::Mode ShowBeforeWriteSheet::mode() const {
    if (tools->pieceReview.get()) return Mode::piece;
    if (auto r = hookReview(); r && r->kind == HooksModel::Review::Kind::install) return Mode::install;
    if (toolsReviewing(*tools)) return Mode::install;
    return Mode::remove;
}

bool ShowBeforeWriteSheet::working() const {
    return hooks->busy.get() == std::optional<std::string>(agent) || tools->pieceBusy.get().has_value() || tools->isWorking();
}

bool ShowBeforeWriteSheet::toolsBlocked() const {
    if (!toolsReviewing(*tools)) return false;
    const auto& chosen = tools->replace.get();
    for (const auto& c : tools->conflicts.get())
        if (!c.edited && !chosen.count(HostToolsModel::ConflictKey::of(c))) return true;
    return HostToolsModel::sharedCode(tools->conflicts.get(), chosen).has_value();
}

bool ShowBeforeWriteSheet::unfixable() const {
    if (!toolsReviewing(*tools)) return false;
    for (const auto& c : tools->conflicts.get())
        if (!c.replaceable) return true;
    return false;
}

std::string ShowBeforeWriteSheet::title() const {
    const std::string h = HooksModel::displayName(agent);
    const Mode m = mode();
    if (m == Mode::piece) {
        const auto& r = *tools->pieceReview.get();
        const std::string piece = HostToolsModel::pieceName(r.id);
        if (r.kind == HostToolsModel::PieceReview::Kind::install) return sheetPick("接入 ", "Connect ") + h + " · " + piece;
        return sheetPick("关掉 ", "Turn Off ") + h + " · " + piece;
    }
    if (m == Mode::install) return sheetPick("接入 ", "Connect ") + h;
    return sheetPick("关掉 ", "Turn Off ") + h;
}

std::optional<std::string> ShowBeforeWriteSheet::summary() const {
    const Mode m = mode();
    if (m == Mode::piece) return std::nullopt;
    if (m == Mode::remove) return sheetPick("将删掉这几处", "These will be removed");
    const size_t n = (toolsReviewing(*tools) ? tools->changes.get().size() : 0) + (hookWrites() ? 1 : 0);
    if (n == 0) return std::nullopt;
    const std::string digits = std::to_string(n);
    if (WordingLanguage::chinese()) return "将写入 " + digits + " 处，只动 Mirravel 自己那一段，关掉后恢复原样";
    if (n == 1) return std::string("One change, only Mirravel's own part; switching off restores the file");
    return digits + " changes, only Mirravel's own parts; switching off restores the files";
}

std::optional<std::string> ShowBeforeWriteSheet::note() const {
    if (unfixable()) return sheetPick("先修好上面的文件", "Fix the file above first");
    if (toolsReviewing(*tools))
        if (auto c = HostToolsModel::sharedCode(tools->conflicts.get(), tools->replace.get()))
            return HostToolsModel::sharedCodeText(*c);
    if (const auto& r = tools->pieceReview.get(); r && r->kind == HostToolsModel::PieceReview::Kind::install)
        if (auto c = HostToolsModel::sharedCode(r->conflicts, tools->pieceReplace.get()))
            return HostToolsModel::sharedCodeText(*c);
    if (toolsBlocked()) return sheetPick("有冲突：选择替换，或者先不接入", "Conflicts: replace, or don't connect for now");
    if (const auto& r = tools->pieceReview.get(); r && r->kind == HostToolsModel::PieceReview::Kind::install) {
        const auto& chosen = tools->pieceReplace.get();
        bool open = false, stuck = false;
        for (const auto& c : r->conflicts) {
            if (!chosen.count(HostToolsModel::ConflictKey::of(c))) open = true;
            if (!c.replaceable) stuck = true;
        }
        if (open) return stuck ? sheetPick("先修好上面的文件", "Fix the file above first")
                               : sheetPick("有冲突：选择替换，或者先不接入", "Conflicts: replace, or don't connect for now");
    }
    return std::nullopt;
}

bool ShowBeforeWriteSheet::offersCopy() const {
    const Mode m = mode();
    if (m == Mode::piece) return tools->pieceReview.get()->kind == HostToolsModel::PieceReview::Kind::install;
    if (m != Mode::install) return false;
    if (toolsReviewing(*tools)) return true;
    auto r = hookReview();
    return r && !r->preview.empty();
}

std::string ShowBeforeWriteSheet::copyText() const {
    std::vector<std::string> entries;
    auto entry = [&](const HostToolsModel::Change& c) { entries.push_back("# " + c.path + "\n" + c.preview); };
    if (mode() == Mode::piece) {
        for (const auto& c : tools->pieceReview.get()->changes) entry(c);
    } else {
        if (auto r = hookReview(); r && r->kind == HooksModel::Review::Kind::install && !r->preview.empty())
            entries.push_back("# " + r->file + " \u203a hooks.PermissionRequest[]\n" + r->preview);
        if (toolsReviewing(*tools))
            for (const auto& c : tools->changes.get()) entry(c);
    }
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "\n\n" : "") + entries[i];
    return out;
}

bool ShowBeforeWriteSheet::mainEnabled() const {
    if (working()) return false;
    switch (mode()) {
        case Mode::piece: {
            const auto& r = *tools->pieceReview.get();
            if (r.kind == HostToolsModel::PieceReview::Kind::uninstall) return true;
            const auto& chosen = tools->pieceReplace.get();
            for (const auto& c : r.conflicts)
                if (!chosen.count(HostToolsModel::ConflictKey::of(c))) return false;
            return !HostToolsModel::sharedCode(r.conflicts, chosen);
        }
        case Mode::install: return !toolsBlocked() && (hookActionable() || toolsReviewing(*tools));
        case Mode::remove: return hookActionable() || tools->confirmingUninstall.get();
    }
    return false;
}

void ShowBeforeWriteSheet::confirm() const {
    if (!mainEnabled()) return;
    if (mode() == Mode::piece) {
        if (tools->pieceReview.peek()->kind == HostToolsModel::PieceReview::Kind::install) tools->applyPiece();
        else tools->removePiece();
        return;
    }
    const bool reviewingTools = toolsReviewing(*tools);
    const bool removing = tools->confirmingUninstall.peek();
    if (hookReview()) {
        if (hookActionable()) hooks->confirm();
        else hooks->review = std::nullopt;   // nothing of it is to be written
    }
    if (reviewingTools) tools->apply();
    if (removing) tools->uninstall();
}

void ShowBeforeWriteSheet::cancelAll(HooksModel& hooks, HostToolsModel& tools, const std::string& agent) {
    hooks.cancel(agent);
    tools.reviewing = false;
    tools.confirmingUninstall = false;
    // Also closes the piece review against a write still running, and drops its kept plan.
    tools.cancelPieceReview();
}

ui::View ShowBeforeWriteSheet::body(ui::Context& ctx) const {
    WordingLanguage speak(shellChinese(ctx));
    const Mode m = mode();
    const ShowBeforeWriteSheet self = *this;
    std::vector<ui::View> parts{ui::Text(title()).font(ui::Font::title3().weight(ui::Weight::semibold)).fixedSize(false, true)
                                    .accessibilityIdentifier("sheet-title")};
    if (auto s = summary())
        parts.push_back(ui::Text(*s).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true).accessibilityIdentifier("sheet-summary"));

    std::vector<ui::View> blocks;
    if (m == Mode::piece) {
        blocks.push_back(pieceBlocks(*tools->pieceReview.get()));
    } else {
        if (auto r = hookReview()) blocks.push_back(hookBlock(*r));
        if (toolsReviewing(*tools)) {
            const auto* review = std::get_if<HostToolsModel::Review>(&tools->phase.get());
            blocks.push_back(toolsBlocks(review && review->stale));
        }
        if (tools->confirmingUninstall.get()) blocks.push_back(removalBlocks());
    }
    parts.push_back(ui::ScrollView(ui::VStack(ui::HAlign::leading, 12, blocks)
                                       .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::topLeading())),
                                   ui::Axis::vertical, true)
                        .frame(ui::Frame().minHeight(160).maxHeight(460))
                        .accessibilityIdentifier("sheet-blocks"));

    std::vector<ui::View> buttons;
    if (auto n = note())
        buttons.push_back(ui::Text(*n).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true)
                              .accessibilityIdentifier("sheet-note"));
    buttons.push_back(ui::Spacer());
    if (working()) buttons.push_back(ui::ProgressView().controlSize(ui::ControlSize::small).accessibilityIdentifier("sheet-working"));
    if (offersCopy()) {
        buttons.push_back(ui::Button(sheetPick("复制，自己改", "Copy to Edit Myself"), [self] {
                              auto& pb = platform::appkit::Pasteboard::general();
                              pb.clearContents();
                              pb.setString(self.copyText());
                          }).accessibilityIdentifier("sheet-copy"));
    }
    HooksModel* hooksModel = hooks;
    HostToolsModel* toolsModel = tools;
    const std::string a = agent;
    buttons.push_back(ui::Button(sheetPick("取消", "Cancel"), [hooksModel, toolsModel, a] { cancelAll(*hooksModel, *toolsModel, a); })
                          .keyboardShortcut(ui::ShortcutRole::cancelAction)
                          .accessibilityIdentifier("sheet-cancel"));
    if (unfixable())
        buttons.push_back(ui::Button(sheetPick("重新检查", "Check Again"), [toolsModel] { toolsModel->makePlan(); })
                              .accessibilityIdentifier("sheet-check-again"));
    const bool installing = m == Mode::install ||
                            (m == Mode::piece && tools->pieceReview.get()->kind == HostToolsModel::PieceReview::Kind::install);
    buttons.push_back(ui::Button(installing ? sheetPick("确认接入", "Connect") : sheetPick("确认移除", "Remove"), [self] { self.confirm(); })
                          .buttonStyle(ui::ButtonStyle::borderedProminent)
                          .keyboardShortcut(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command)
                          .disabled(!mainEnabled())
                          .accessibilityIdentifier("sheet-main"));
    parts.push_back(ui::HStack(ui::VAlign::center, 8, buttons));
    return ui::VStack(ui::HAlign::leading, 12, parts)
        .padding(20)
        .frame(ui::Frame().width(560).alignment(ui::Alignment::topLeading()))
        .modifier(VondDraftMark{true});
}

}  // namespace mv
