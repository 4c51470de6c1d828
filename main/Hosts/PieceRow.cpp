#include "main/Hosts/PieceRow.hpp"

#include <map>
#include <memory>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "main/Hosts/CodeBox.hpp"
#include "main/Hosts/HostViewKit.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/base/Places.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace ui = platform::ui;

std::optional<std::string> PieceRow::shownText(const HostToolsModel::Change& c) {
    if (c.edited) return c.current ? *c.current : c.preview;
    if (c.installed) return c.preview;
    return std::nullopt;
}

namespace {

ToneValue pieceState(const HostToolsModel::Change& c) {
    if (c.edited) return {WordingLanguage::pick("你改过，Mirravel 不会覆盖", "You edited it; Mirravel won't overwrite it"), StatusTone::neutral};
    if (c.installed && c.action == "none") return {WordingLanguage::pick("已接入", "Connected"), StatusTone::ok};
    if (c.installed) return {WordingLanguage::pick("需要更新", "Needs an update"), StatusTone::attention};
    return {WordingLanguage::pick("未接入", "Not connected"), StatusTone::todo};
}

}  // namespace

ui::View PieceRow::body(ui::Context& ctx) const {
    WordingLanguage speak(shellChinese(ctx));
    HostToolsModel* model = setup;
    const std::string id = change.id;
    auto shows = ctx.state<bool>("showsText", false);
    const auto& busyPiece = model->pieceBusy.get();
    const bool pending = model->pieceReview.get().has_value();
    const bool busy = model->isWorking() || busyPiece.has_value();
    const auto& kept = model->pieceKept.get();
    const std::optional<std::string> text = shownText(change);

    std::vector<ui::View> label{ui::Text(HostToolsModel::pieceName(id)),
                                hostkit::secondary(displayPath(change.path), ui::Font::callout().design(ui::Design::monospaced))
                                    .lineLimit(1)
                                    .truncationMode(ui::TruncationMode::middle)
                                    .textSelection(true)
                                    .accessibilityIdentifier("piece-path-" + id)};
    if (!change.marker.empty()) {
        label.push_back(ui::Text(change.marker)
                            .font(ui::Font::caption().design(ui::Design::monospaced))
                            .foregroundStyle(ui::ShapeStyle::tertiary())
                            .lineLimit(1)
                            .truncationMode(ui::TruncationMode::middle));
    }
    if (auto k = kept.find(id); k != kept.end()) label.push_back(hostkit::secondary(k->second).accessibilityIdentifier("piece-kept-" + id));

    std::vector<ui::View> content;
    if (busyPiece == std::optional<std::string>(id)) content.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    content.push_back(ui::View(pieceState(change)).accessibilityIdentifier("piece-state-" + id));
    if (change.installed && !change.edited && change.action != "none" && !pending) {
        content.push_back(ui::Button(WordingLanguage::pick("更新…", "Update…"), [model, id] { model->proposePiece(id); })
                              .disabled(busy)
                              .accessibilityIdentifier("piece-update-" + id));
    }
    if ((change.installed || change.edited) && text && !text->empty()) {
        content.push_back(ui::Button(shows.get() ? WordingLanguage::pick("收起", "Hide") : WordingLanguage::pick("看原文", "Show Text"),
                                     [shows] { shows.set(!shows.get()); })
                              .accessibilityIdentifier("piece-text-" + id));
    }
    content.push_back(RevealInFinderButton{change.path});
    // The switch shows what is in place; flipping it only proposes, so it moves once the model publishes.
    const bool on = change.installed || change.edited;
    content.push_back(ui::Toggle(HostToolsModel::pieceName(id), ui::Binding<bool>([on] { return on; },
                                                                                   [model, id, on](bool want) {
                                                                                       if (want == on) return;
                                                                                       if (want) model->proposePiece(id);
                                                                                       else model->proposeRemovePiece(id);
                                                                                   }))
                          .toggleStyle("switch")
                          .controlSize(ui::ControlSize::mini)
                          .labelsHidden()
                          .accessibilityLabel(HostToolsModel::pieceName(id))
                          .disabled(busy || pending)
                          .accessibilityIdentifier("piece-switch-" + id));

    std::vector<ui::View> rows{hostkit::labelled(ui::VStack(ui::HAlign::leading, 2, label).padding(ui::Edge::leading, 18),
                                                 ui::HStack(ui::VAlign::center, 8, content))};
    if (shows.get() && text) rows.push_back(ui::View(CodeBox{*text, std::nullopt}).padding(ui::Edge::leading, 18));
    return ui::VStack(ui::HAlign::leading, 6, rows).accessibilityIdentifier("piece-" + id);
}

namespace {

HostToolsModel& pieceRowSample(bool zh) {
    static std::map<bool, std::unique_ptr<HostToolsModel>> samples;
    auto& slot = samples[zh];
    if (!slot) {
        slot = std::make_unique<HostToolsModel>("claude-code");
        WordingLanguage speak(zh);
        slot->pieceKept = std::map<std::string, std::string>{{"rules", HostToolsModel::keptReason("edited after install")}};
        slot->pieceBusy = std::string("hook");
    }
    return *slot;
}

HostToolsModel::Change pieceSample(std::string id, std::string path, std::string action, bool installed, bool edited,
                                   std::string marker = {}) {
    HostToolsModel::Change c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.action = std::move(action);
    c.installed = installed;
    c.edited = edited;
    c.marker = std::move(marker);
    c.preview = "[mcp_servers.mirravel]\ncommand = \"node\"";
    if (edited) c.current = "[mcp_servers.mirravel]\ncommand = \"node\"  # mine";
    return c;
}

UI_PREVIEW("PieceRow/states", ui::Size{620, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        HostToolsModel* m = &pieceRowSample(l == MvLanguage::zh);
        const std::string home = platform::base::Places::home();
        return ui::VStack(ui::HAlign::leading, 12,
                          {PieceRow{m, pieceSample("mcp_server", home + "/.claude.json", "none", true, false, "mcpServers.mirravel")},
                           PieceRow{m, pieceSample("skill", home + "/.claude/skills/mirravel/SKILL.md", "update", true, false)},
                           PieceRow{m, pieceSample("rules", home + "/.claude/CLAUDE.md", "update", true, true, "<!-- mirravel -->")},
                           PieceRow{m, pieceSample("hook", home + "/.claude/settings.json", "create", false, false)}})
            .padding(16);
    });
}, [](ui::Host& h) { h.tap(ui::byId("piece-text-mcp_server")); });

}  // namespace

}  // namespace mv
