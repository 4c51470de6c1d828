// The blocks of the show-before-write sheet: file by file what would be written or removed.
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include <map>
#include <memory>

#include "main/Hosts/CodeBox.hpp"
#include "main/Hosts/ShowBeforeWriteSheet.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

std::string blockPick(const std::string& zh, const std::string& en) { return WordingLanguage::pick(zh, en); }

ui::View blockFileHeader(const std::string& path, const std::string& action) {
    return ui::HStack(ui::VAlign::firstTextBaseline, 8,
                      {ui::Text(MvVisibleText::escaped(displayPath(path), true))
                           .font(ui::Font::callout().design(ui::Design::monospaced))
                           .lineLimit(1)
                           .truncationMode(ui::TruncationMode::middle)
                           .textSelection(true)
                           .accessibilityIdentifier("file-path"),
                       ui::Spacer(8),
                       ui::Text(action).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary())
                           .fixedSize().accessibilityIdentifier("file-action")})
        .accessibilityIdentifier("file-header");
}

ui::View blockBullet(const std::string& text) {
    return ui::HStack(ui::VAlign::firstTextBaseline, 6,
                      {ui::Text("\u2022").accessibilityHidden(), ui::Text(MvVisibleText::escaped(text)).fixedSize(false, true)})
        .foregroundStyle(ui::ShapeStyle::secondary())
        .accessibilityIdentifier("bullet");
}

ui::View blockCodes(const std::optional<std::string>& current, const std::string& preview, const std::string& currentTitle) {
    const std::string writeTitle = blockPick("Mirravel 要写的", "What Mirravel will write");
    if (current && !preview.empty())
        return ui::HStack(ui::VAlign::top, 8, {CodeBox{*current, currentTitle}, CodeBox{preview, writeTitle}});
    if (current) return CodeBox{*current, currentTitle};
    if (!preview.empty()) return CodeBox{preview, writeTitle};
    return ui::EmptyView();
}

ui::View blockConflicts(const HostToolsModel& tools, const std::vector<HostToolsModel::Conflict>& list,
                        platform::observe::Published<HostToolsModel::ReplaceSet>* chosen) {
    // Made near what the sheet shows only, like the changes: a plan of thousands of conflicts is scrolled, not laid.
    auto all = std::make_shared<const std::vector<HostToolsModel::Conflict>>(list);
    const HostToolsModel* model = &tools;
    const bool zh = WordingLanguage::chinese();
    return ui::LazyVStack(ui::HAlign::leading, 8, static_cast<int>(all->size()), [all, model, chosen, zh](int i) {
        WordingLanguage speak(zh);
        const auto& c = (*all)[static_cast<size_t>(i)];
        std::vector<ui::View> line;
        if (!c.edited) line.push_back(ui::View(StateGlyph{StateKind::risk, 14}).accessibilityHidden());
        line.push_back(ui::Text(MvVisibleText::escaped(model->describe(c))).fixedSize(false, true));
        std::vector<ui::View> parts{ui::HStack(ui::VAlign::top, 6, line)};
        if (c.replaceable) {
            const auto key = HostToolsModel::ConflictKey::of(c);
            parts.push_back(ui::Toggle(blockPick("用 Mirravel 的替换它", "Replace it with Mirravel's"),
                                       ui::Binding<bool>([chosen, key] { return chosen->get().count(key) > 0; },
                                                         [chosen, key](bool on) {
                                                             auto set = chosen->peek();
                                                             if (on) set.insert(key);
                                                             else set.erase(key);
                                                             chosen->set(std::move(set));
                                                         }))
                                .toggleStyle("checkbox")
                                .accessibilityIdentifier("replace-" + c.id + "-" + c.path));
        }
        return ui::VStack(ui::HAlign::leading, 4, parts).id(c.id + "\n" + c.path).accessibilityIdentifier("conflict-" + c.id + "-" + c.path);
    });
}

std::string blockStaleNote() {
    return blockPick("你看过之后有文件变了，什么都没写。下面是按现在的文件重新算的改动，请再确认一次。",
                     "Files changed after you reviewed them, so nothing was written. These are the changes for the files as "
                     "they are now; please confirm again.");
}

ui::View blockStale() {
    return ui::Text(blockStaleNote()).font(ui::Font::headline()).fixedSize(false, true).accessibilityIdentifier("stale-note");
}

ui::View blockGroup(const std::string& label, std::vector<ui::View> content, const std::string& id) {
    return ui::GroupBox(ui::Text(label).font(ui::Font::headline()),
                        ui::VStack(ui::HAlign::leading, 8, std::move(content))
                            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())))
        .accessibilityIdentifier(id);
}

std::string blockEdited() { return blockPick("你改过，Mirravel 不会覆盖", "You edited it; Mirravel won't overwrite it"); }

}  // namespace

ui::View ShowBeforeWriteSheet::toolsBlocks(bool stale) const {
    std::vector<ui::View> out;
    if (stale) out.push_back(blockStale());
    const auto& conflicts = tools->conflicts.get();
    // A plan may hold thousands of changes: each is made only while it is near what the sheet shows, and every
    // one is reached by scrolling. The conflicts are sorted to their files once.
    auto changes = std::make_shared<const std::vector<HostToolsModel::Change>>(tools->changes.get());
    auto byPath = std::make_shared<std::map<std::string, std::vector<HostToolsModel::Conflict>>>();
    for (const auto& c : *changes) (*byPath)[c.path];
    std::vector<HostToolsModel::Conflict> rest;
    for (const auto& k : conflicts) {
        if (auto it = byPath->find(k.path); it != byPath->end()) it->second.push_back(k);
        else rest.push_back(k);
    }
    HostToolsModel* model = tools;
    const bool zh = WordingLanguage::chinese();
    out.push_back(ui::LazyVStack(ui::HAlign::leading, 12, static_cast<int>(changes->size()), [changes, byPath, model, zh](int i) {
        WordingLanguage speak(zh);
        const auto& c = (*changes)[static_cast<size_t>(i)];
        const auto& mine = byPath->at(c.path);
        std::vector<ui::View> content{blockFileHeader(c.path, blockPick("将写入", "Will write")),
                                      ui::Text(MvVisibleText::escaped(model->describe(c))).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true)};
        if (c.edited) content.push_back(ui::Text(blockEdited()).font(ui::Font::headline()).fixedSize(false, true));
        content.push_back(blockCodes(c.current, c.preview, c.edited ? blockPick("你改过的样子", "As you edited it") : blockPick("现在是", "Now")));
        if (!mine.empty()) content.push_back(blockConflicts(*model, mine, &model->replace));
        return blockGroup(HostToolsModel::pieceName(c.id), std::move(content), "change-" + c.id).id(c.id + "\n" + c.path);
    }));
    if (!rest.empty()) out.push_back(blockConflicts(*tools, rest, &tools->replace).accessibilityIdentifier("other-conflicts"));
    if (auto n = tools->restartNote())
        out.push_back(ui::Text(*n).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true).accessibilityIdentifier("restart-note"));
    return ui::VStack(ui::HAlign::leading, 12, out).accessibilityIdentifier("tools-blocks");
}

ui::View ShowBeforeWriteSheet::pieceBlocks(const HostToolsModel::PieceReview& review) const {
    using Kind = HostToolsModel::PieceReview::Kind;
    std::vector<ui::View> out;
    if (review.stale) out.push_back(blockStale());
    // As the whole-host review: a piece's files are made only near what the sheet shows, all reached by scrolling.
    auto changes = std::make_shared<const std::vector<HostToolsModel::Change>>(review.changes);
    HostToolsModel* model = tools;
    const bool zh = WordingLanguage::chinese();
    const Kind kind = review.kind;
    out.push_back(ui::LazyVStack(ui::HAlign::leading, 12, static_cast<int>(changes->size()), [changes, model, zh, kind](int i) {
        WordingLanguage speak(zh);
        const auto& c = (*changes)[static_cast<size_t>(i)];
        std::vector<ui::View> content;
        const std::string action = kind == Kind::uninstall ? blockPick("将删掉", "Will remove")
                                   : c.action == "none"   ? blockPick("不需要改动", "Nothing to change")
                                                          : blockPick("将写入", "Will write");
        content.push_back(blockFileHeader(c.path, action));
        if (kind == Kind::install) {
            content.push_back(ui::Text(MvVisibleText::escaped(model->describe(c))).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true));
            if (c.edited) content.push_back(ui::Text(blockEdited()).font(ui::Font::headline()).fixedSize(false, true));
            content.push_back(blockCodes(c.current, c.preview, c.edited ? blockPick("你改过的样子", "As you edited it") : blockPick("现在是", "Now")));
        } else {
            // Codex keeps only an edited skill; its other pieces are removed even when edited.
            if (c.edited && !(model->host == "codex" && c.id != "skill"))
                content.push_back(ui::Text(blockPick("你改过，留着", "You edited it, so it stays")).font(ui::Font::headline())
                                      .accessibilityIdentifier("piece-stays"));
            content.push_back(CodeBox{c.current ? *c.current : c.preview, blockPick("Mirravel 那一段", "Mirravel's part")});
        }
        return blockGroup(HostToolsModel::pieceName(c.id), std::move(content), "change-" + c.id).id(c.id + "\n" + c.path);
    }));
    if (!review.conflicts.empty()) out.push_back(blockConflicts(*tools, review.conflicts, &tools->pieceReplace));
    return ui::VStack(ui::HAlign::leading, 12, out).accessibilityIdentifier("piece-blocks");
}

ui::View ShowBeforeWriteSheet::hookBlock(const HooksModel::Review& r) const {
    using Kind = HooksModel::Review::Kind;
    const auto& all = hooks->hooks.get();
    const HooksModel::Hook* hook = nullptr;
    if (auto it = all.find(agent); it != all.end()) hook = &it->second;
    const std::string h = HooksModel::displayName(agent);
    std::vector<ui::View> content;
    if (r.kind == Kind::install && r.edited) {
        content.push_back(blockFileHeader(r.file, blockEdited()));
        content.push_back(blockCodes(r.current, r.preview, blockPick("你改过的样子", "As you edited it")));
        HooksModel* model = hooks;
        content.push_back(ui::Toggle(blockPick("用 Mirravel 的替换它", "Replace it with Mirravel's"),
                                     ui::Binding<bool>([model] { return model->replaceEdited.get(); },
                                                       [model](bool on) { model->replaceEdited = on; }))
                              .toggleStyle("checkbox")
                              .accessibilityIdentifier("hook-replace"));
    } else if (r.changed && hook && hook->isExtension) {
        const bool removing = r.kind == Kind::uninstall;
        content.push_back(blockFileHeader("mirravel.ferrant", removing ? blockPick("将卸载", "Will uninstall") : blockPick("将安装", "Will install")));
        if (removing) {
            content.push_back(blockBullet(blockPick("用 Cursor 的命令卸载它；之后 Cursor 的确认只在 Cursor 里出现",
                                                    "Uninstalled with Cursor's command; Cursor's confirmations then appear only in Cursor")));
        } else {
            content.push_back(blockBullet(blockPick("用 Cursor 自己的命令安装，只装在这台 Mac，不经过扩展市场",
                                                    "Installed with Cursor's own command, on this Mac only, not from the marketplace")));
            content.push_back(blockBullet(blockPick("它只转交 Cursor 已经弹出的确认（进 Vond 面板和手机），不改自动运行设置",
                                                    "It only passes on confirmations Cursor already shows (to Vond's panel and your "
                                                    "phone); auto-run settings stay as they are")));
            content.push_back(blockBullet(blockPick("第一次修改前，Cursor 的扩展列表另存到 Mirravel 的目录",
                                                    "Before the first change, Cursor's extension list is saved in Mirravel's folder")));
        }
    } else if (r.changed && r.kind == Kind::uninstall) {
        content.push_back(blockFileHeader(r.file, blockPick("将删掉", "Will remove")));
        content.push_back(blockBullet(blockPick("只移除 Mirravel 的条目，其他内容不动。之后 " + h + " 的权限请求只在电脑上询问。",
                                                "Removes only Mirravel's entry; nothing else changes. " + h + " will then ask only on the Mac.")));
        if (!r.preview.empty()) content.push_back(CodeBox{r.preview, blockPick("将删掉的", "What will be removed")});
    } else if (r.changed) {
        content.push_back(blockFileHeader(r.file, hook && !hook->configExists ? blockPick("将新建", "Will create") : blockPick("将写入", "Will write")));
        content.push_back(blockBullet(blockPick("加一条 Mirravel 的权限请求设置（hooks.PermissionRequest 里的 mirravel-hook），让请求在 Vond 面板和手机上都能答",
                                                "Adds one Mirravel permission-request setting (mirravel-hook under hooks.PermissionRequest) so "
                                                "requests can be answered in Vond's panel and on your phone")));
        if (hook && hook->otherHooks >= 1) {
            const std::string n = std::to_string(hook->otherHooks);
            content.push_back(blockBullet(blockPick("你已有的 " + n + " 条权限请求设置不动",
                                                    "Your " + n + " existing permission-request setting(s) stay as they are")));
        }
        if (hook && hook->configExists) {
            auto slash = r.file.rfind('/');
            const std::string f = slash == std::string::npos ? r.file : r.file.substr(slash + 1);
            content.push_back(blockBullet(blockPick("第一次修改前，原文件另存为 " + f + ".mirravel-backup",
                                                    "Before the first change, the original is saved as " + f + ".mirravel-backup")));
        }
        if (agent == "codex")
            content.push_back(blockBullet(blockPick("装好后要在 Codex 里用 /hooks 信任它一次", "Afterwards, trust it once in Codex with /hooks")));
        content.push_back(blockCodes(r.current, r.preview, blockPick("现在是", "Now")));
    } else {
        content.push_back(blockFileHeader(r.file, blockPick("不需要改动", "Nothing to change")));
        if (!r.preview.empty()) content.push_back(CodeBox{r.preview, std::nullopt});
    }
    std::vector<ui::View> out{blockGroup(HostToolsModel::approvalsName(agent), std::move(content), "hook-block")};
    if (const auto& e = hooks->error.get(); e && e->agent == agent)
        out.push_back(ui::Text(MvVisibleText::escaped(e->message)).foregroundColor(MvColor::risk()).textSelection(true).fixedSize(false, true)
                          .accessibilityIdentifier("hook-error"));
    return ui::VStack(ui::HAlign::leading, 8, out);
}

ui::View ShowBeforeWriteSheet::removalBlocks() const {
    // The script's list may be long: each file is made only while it is near what the sheet shows, and every one
    // is reached by scrolling before Remove.
    auto written = std::make_shared<const std::vector<HostToolsModel::Change>>(tools->written.get());
    const bool zh = WordingLanguage::chinese();
    std::vector<ui::View> rows;
    rows.push_back(ui::LazyVStack(ui::HAlign::leading, 8, static_cast<int>(written->size()), [written, zh](int i) {
        WordingLanguage speak(zh);
        const auto& c = (*written)[static_cast<size_t>(i)];
        return ui::HStack(ui::VAlign::firstTextBaseline, 8,
                          {ui::Text(HostToolsModel::pieceName(c.id)).frame(ui::Frame().width(84).alignment(ui::Alignment::leading())),
                           ui::Text(MvVisibleText::escaped(displayPath(c.path), true)).font(ui::Font::callout().design(ui::Design::monospaced)).lineLimit(1)
                               .truncationMode(ui::TruncationMode::middle)
                               .accessibilityIdentifier("removal-path"),
                           ui::Spacer(6),
                           ui::Text(c.edited ? blockPick("你改过，留着", "You edited it, so it stays") : blockPick("将删掉", "Will remove"))
                               .font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize()})
            .id(c.id + "\n" + c.path)
            .accessibilityIdentifier("removal-" + c.id);
    }));
    const std::string h = hostDisplayName(tools->host);
    rows.push_back(ui::Text(blockPick(h + " 将不能再记下和读取你安排的事。删完这些文件逐字节回到装之前；你改过的留着。已经记下的任务和子任务不受影响。",
                                      h + " will no longer keep track of your tasks. Afterwards these files are byte for byte as they "
                                          "were before; ones you edited are kept. Your saved tasks and subtasks stay."))
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .fixedSize(false, true)
                       .accessibilityIdentifier("removal-note"));
    return blockGroup(blockPick("记下你安排的事", "Keep track of your tasks"), std::move(rows), "removal-block");
}

}  // namespace mv
