#include "main/Settings/ScopeSheet.hpp"

#include <memory>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Settings/FolderRow.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Settings/SettingsWording.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Updates/VondDraftMark.hpp"

namespace mv {

namespace ui = platform::ui;
using SheetPhase = ScopeModel::Phase::Kind;

std::string ScopeSheet::summary(const ScopeModel& m, bool zh) {
    const std::string s = std::to_string(m.draftSessions());
    std::string line = zh ? "将同步 " + s + " 个会话" : s + " sessions will sync";
    if (const auto& t = m.totals.get(); t && t->bytes >= 1)
        line += zh ? " · 加密后约 " + SettingsWording::byteSize(t->bytes) : " · about " + SettingsWording::byteSize(t->bytes) + " encrypted";
    return line;
}

ui::View ScopeSheet::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto pick = [zh](const char* c, const char* e) { return std::string(zh ? c : e); };
    ScopeModel* m = scope;
    auto done = onDone;
    auto firstTime = ctx.state<bool>("firstTime", false);
    const auto phase = m->phase.get();

    ui::View content;
    if (phase.is(SheetPhase::loading)) {
        content = ui::VStack(ui::HAlign::center, 8,
                             {ui::ProgressView(), ui::Text(pick("正在读取这台 Mac 上的会话…", "Reading the sessions on this Mac…"))
                                                      .foregroundStyle(ui::ShapeStyle::secondary())})
                      .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity))
                      .accessibilityIdentifier("scope-loading");
    } else if (phase.is(SheetPhase::failed)) {
        content = ui::VStack(ui::HAlign::center, 10,
                             {ui::View(StateGlyph{StateKind::risk, 28}).accessibilityHidden(),
                              ui::Text(phase.message(zh)).multilineTextAlignment(ui::TextAlignment::center).fixedSize(false, true).textSelection(true),
                              ui::Button(pick("重试", "Try again"), [m] { m->load(); }).accessibilityIdentifier("scope-retry")})
                      .padding(20)
                      .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity))
                      .accessibilityIdentifier("scope-failed");
    } else {
        std::vector<std::pair<std::string, ui::View>> segments;
        for (auto d : m->dayOptions()) segments.push_back({std::to_string(d), ui::Text(std::to_string(d) + (zh ? " 天" : " days"))});
        auto days = ui::Binding<std::string>([m] { return std::to_string(m->days()); }, [m](std::string v) {
            try {
                m->setDays(std::stoll(v));
            } catch (...) {
            }
        });
        std::vector<ui::View> boxes;
        for (const auto& a : ScopeModel::knownApps()) {
            auto on = ui::Binding<bool>([m, a] { return m->apps().contains(a); }, [m, a](bool v) {
                auto apps = m->apps();
                if (v) apps.insert(a);
                else apps.erase(a);
                m->setApps(std::move(apps));
            });
            boxes.push_back(ui::Toggle(SettingsWording::appName(a), on).toggleStyle("checkbox").accessibilityIdentifier("scope-app-" + a));
        }
        const auto& repos = m->repos.get();
        const auto& excluded = m->excluded();
        std::vector<ui::View> folders;
        if (repos.empty()) {
            folders.push_back(ui::Text(pick("这段时间里没有会话", "No sessions in this window")).foregroundStyle(ui::ShapeStyle::secondary())
                                  .accessibilityIdentifier("scope-no-sessions"));
        } else {
            // The service's list may be long: only the rows near the visible part are made.
            auto list = std::make_shared<const std::vector<ScopeModel::Repo>>(repos);
            auto left = std::make_shared<const std::set<std::string>>(excluded);
            folders.push_back(ui::LazyVStack(ui::HAlign::leading, 8, static_cast<int>(list->size()), [m, list, left](int i) {
                const auto& r = (*list)[static_cast<size_t>(i)];
                return ui::view(FolderRow{r, !left->contains(r.key), [m, r] { m->toggle(r); }}).id(r.key);
            }));
        }
        const std::string count = std::to_string(repos.size());
        auto header = ui::HStack(ui::VAlign::center, 8,
                                 {ui::Text(zh ? "目录（" + count + "）" : "Folders (" + count + ")"), ui::Spacer(),
                                  ui::Button(pick("全选", "All"), [m] { m->setAll(true); }).buttonStyle(ui::ButtonStyle::link).accessibilityIdentifier("scope-all"),
                                  ui::Button(pick("全不选", "None"), [m] { m->setAll(false); }).buttonStyle(ui::ButtonStyle::link)
                                      .accessibilityIdentifier("scope-none")});
        content = ui::Form({ui::Section(ui::View(), {ui::Picker(pick("历史", "History"), days, segments, "segmented").accessibilityIdentifier("scope-days"),
                                                     ui::LabeledContent(pick("应用", "Apps"), ui::HStack(ui::VAlign::center, 14, boxes))}),
                            ui::Section(header, {ui::VStack(ui::HAlign::leading, 8, folders)})});
    }

    const bool noApp = m->apps().empty();
    std::vector<ui::View> info{ui::Text(summary(*m, zh)).accessibilityIdentifier("scope-summary")};
    if (noApp) info.push_back(ui::Text(pick("至少选一个应用", "Choose at least one app")).font(ui::Font::callout()).foregroundColor(MvColor::risk())
                                  .accessibilityIdentifier("scope-no-app"));
    std::vector<ui::View> bar{ui::VStack(ui::HAlign::leading, 2, info)};
    if (m->measuring.get() || phase.is(SheetPhase::saving)) bar.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    bar.push_back(ui::Spacer());
    bar.push_back(ui::Button(pick("取消", "Cancel"), [m, done] {
                      if (const auto& s = m->saved.peek()) {
                          m->setDays(s->days);
                          m->setApps(s->apps);
                          m->setExcluded(s->excluded);
                      }
                      m->holdsDraft = false;
                      if (done) done(false);
                  })
                      .keyboardShortcut(ui::ShortcutRole::cancelAction)
                      // A save already sent cannot be taken back: the sheet waits for its answer (at most the
                      // command's limit), so it finishes once, with what the service holds.
                      .disabled(phase.is(SheetPhase::saving))
                      .accessibilityIdentifier("scope-cancel"));
    const bool first = firstTime.get();
    const bool enabled = !noApp && !m->measuring.get() && phase.is(SheetPhase::ready) && (m->dirty() || first);
    bar.push_back(ui::Button(first ? pick("开始同步", "Start Syncing") : pick("应用", "Apply"), [m, done, firstTime] {
                      const bool f = firstTime.get();
                      if (!m->dirty() && !f) {
                          if (done) done(false);
                          return;
                      }
                      m->save([m, done, f] {
                          m->holdsDraft = false;
                          if (done) done(f);
                      });
                  })
                      .keyboardShortcut(ui::ShortcutRole::defaultAction)
                      .buttonStyle(ui::ButtonStyle::borderedProminent)
                      .disabled(!enabled)
                      .accessibilityIdentifier("scope-primary"));

    return ui::VStack(ui::HAlign::leading, 0,
                      {ui::Text(pick("同步哪些会话", "Which sessions sync")).font(ui::Font::title3().weight(ui::Weight::semibold))
                           .padding(ui::EdgeInsets{20, 20, 0, 20}),
                       content.frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity)), ui::Divider(),
                       ui::HStack(ui::VAlign::center, 8, bar).padding(16)})
        .frame(kWidth, kHeight)
        .modifier(VondDraftMark{m->dirty()})
        .onAppear([m, firstTime] {
            firstTime.set(!m->syncStarted());
            m->holdsDraft = true;
            if (!m->loadedOnce()) m->load();
        })
        .onDisappear([m] { m->holdsDraft = false; })
        .accessibilityIdentifier("scope-sheet");
}

}  // namespace mv
