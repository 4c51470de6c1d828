#include "main/Shell/MainWindowView.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Captures/VondFiles.hpp"
#include "main/Captures/VondMadeList.hpp"
#include "main/Shell/ModeStrip.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Return/VondZuliPage.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondOpenResult.hpp"
#include "main/Sessions/VondSearchList.hpp"
#include "main/Shell/ScreenPreview.hpp"
#include "main/Shell/MainWindowController.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/VondUpdateRow.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/base/Text.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

bool MainWindowView::showsSearch() const { return !platform::base::Text::trim(bar->capture.draft.get().text).empty(); }

ui::View MainWindowView::searchField(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto* capture = &bar->capture;
    auto searching = ctx.state<bool>("searching", false);
    auto text = ui::Binding<std::string>([capture] { return capture->draft.get().text; },
                                         [capture](std::string t) {
                                             auto d = capture->draft.get();
                                             d.text = std::move(t);
                                             capture->draft.set(d);
                                         });
    std::string placeholder = zh ? "搜索" : "Recall";
    auto focus = ui::Binding<bool>([searching] { return searching.get(); }, [searching](bool on) { searching.set(on); });
    auto commandK = ui::Button("", [searching] { searching.set(true); })
                        .opacity(0)
                        .accessibilityHidden()
                        .keyboardShortcut(ui::KeyEquivalent::character('k'), ui::EventModifiers::command)
                        .accessibilityIdentifier("main-search-command-k");
    auto* model = bar;
    // Up and down choose among the hits; the caret stays where it is.
    auto arrows = [model](const ui::KeyPress& k) {
        if (k.key != ui::KeyEquivalent::upArrow() && k.key != ui::KeyEquivalent::downArrow()) return ui::KeyResult::ignored;
        model->move(k.key == ui::KeyEquivalent::upArrow() ? -1 : 1);
        return ui::KeyResult::handled;
    };
    std::vector<ui::View> row{ui::Image::system("magnifyingglass")
                                  .font(ui::Font::system(12))
                                  .foregroundColor(MvColor::ink3())
                                  .accessibilityHidden(),
                              ui::TextField(placeholder, text)
                                  .textFieldStyle("plain")
                                  .focused(focus)
                                  .accessibilityLabel(placeholder)
                                  .onSubmit([model] {
                                      auto hit = model->chosenHit();
                                      if (!hit) {
                                          auto hits = model->openableHits(1);
                                          if (!hits.empty()) hit = hits.front();
                                      }
                                      if (hit) model->open(*hit);
                                  })
                                  .onKeyPress(arrows, ui::KeyPhase::down | ui::KeyPhase::repeat)
                                  .onExitCommand([capture] {
                                      auto d = capture->draft.get();
                                      d.text.clear();
                                      capture->draft.set(d);
                                      capture->persist();
                                  })
                                  .accessibilityIdentifier("main-search")};
    if (bar->search.loading.get())
        row.push_back(ui::ProgressView().controlSize(ui::ControlSize::mini).accessibilityIdentifier("main-search-busy"));
    return ui::HStack(ui::VAlign::center, 6, std::move(row))
        .padding(ui::Edge::horizontal, 8)
        .frame(220, 26)
        .background(MvColor::card(), ui::RoundedRectangle(7))
        .overlay(ui::RoundedRectangle(7).strokeBorder(MvColor::hair(), 1))
        .background(commandK)
        .help(zh ? "搜索事、会话和你说过的话" : "Search tasks, sessions and what you said");
}

ui::View MainWindowView::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto place = nav->place.get();
    ui::View page;
    if (showsSearch()) {
        page = ui::ScrollView(ui::view(VondSearchList{bar, &VondAsksModel::shared()})
                                  .padding(ui::EdgeInsets{14, 16, 14, 16})
                                  .frame(ui::Frame().maxWidth(760).alignment(ui::Alignment::leading()))
                                  .frame(ui::Frame().maxWidth(ui::infinity)),
                              ui::Axis::vertical, true)
                   .background(ui::ColorView(MvColor::paper()).ignoresSafeArea())
                   .accessibilityIdentifier("main-search-results");
    } else if (place == VondPlace::made) {
        page = ui::view(VondMadeList{asks, made, !made}).accessibilityIdentifier("main-made");
    } else {
        page = ui::view(VondZuliPage{}).accessibilityIdentifier("main-brief");
    }
    auto* sessions = &bar->sessions;
    bool result = sessions->message.get() || sessions->note.get();
    auto area = page.frame(ui::Frame().minWidth(720).maxWidth(ui::infinity).minHeight(480).maxHeight(ui::infinity));
    if (result)
        area = area.overlay(ui::view(VondOpenResult{sessions})
                                .padding(10)
                                .frame(ui::Frame().maxWidth(ui::infinity))
                                .background(ui::ShapeStyle::material(ui::Material::regular))
                                .accessibilityIdentifier("main-open-result"),
                            ui::Alignment{ui::HAlign::center, ui::VAlign::bottom});

    // The update strip sits in the window's foot; the page keeps its minimum above it.
    if (VondUpdater::shared().machine.get().sidebarLine(zh))
        area = ui::VStack(ui::HAlign::leading, 0,
                          {area, ui::HStack(ui::VAlign::center, 0,
                                            {ui::view(VondUpdateRow{&VondUpdater::shared()})
                                                 .frame(ui::Frame().maxWidth(320).alignment(ui::Alignment::leading())),
                                             ui::Spacer()})
                                     .padding(ui::Edge::horizontal, 16)
                                     .padding(ui::Edge::vertical, 10)
                                     .background(ui::ShapeStyle::material(ui::Material::bar))
                                     .accessibilityIdentifier("main-update-strip")});

    auto* n = nav;
    auto selection = ui::Binding<std::string>([n] { return n->place.get() == VondPlace::made ? "made" : "brief"; },
                                              [n](std::string v) { n->place.set(v == "made" ? VondPlace::made : VondPlace::brief); });
    auto picker = ui::Picker(zh ? "页面" : "Page", selection,
                             {{"brief", ui::Text(zh ? "简报" : "Sitreps")}, {"made", ui::Text(zh ? "成果" : "Made")}})
                      .labelsHidden()
                      .fixedSize()
                      .accessibilityIdentifier("main-page");
    auto mode = asks->mode.get().value_or(VondMode{"build"});
    // Kept inside the change handlers, so that turning dark never moves them in the tree.
    if (mode.mode == "sleep") area = area.preferredColorScheme(ui::ColorScheme::dark);
    auto* a = asks;
    auto view = area.toolbar({{ui::ToolbarPlacement::navigation, picker},
                              {ui::ToolbarPlacement::primaryAction, searchField(ctx)},
                              {ui::ToolbarPlacement::primaryAction, ModeStrip{mode, asks->questions.get(), asks->openQuestion}}})
                    .environment(mvLanguage, shellLanguage(ctx))
                    .onChange<int>(static_cast<int>(place), [sessions](const int&) {
                        sessions->message.set(std::nullopt);
                        sessions->note.set(std::nullopt);
                    });
    std::set<std::string> ids;
    for (auto& q : a->questions.get()) ids.insert(q.id);
    view = view.onChange<std::set<std::string>>(ids, [](const std::set<std::string>& now) { VondAnswers::shared().keep(now); });
    return view;
}

}  // namespace mv

namespace mv {
namespace {
struct MainPreviewModels {
    MainWindowModel nav;
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    // The Made page shows these; a preview never asks the sync service.
    std::shared_ptr<VondFiles> made = std::make_shared<VondFiles>(&VondAsksModel::shared());
};
enum class MainPreviewExtra { none, openResult, search, update };
void fillMainPreview(MainPreviewModels& m, VondPlace place, MainPreviewExtra extra, MvLanguage language) {
    m.nav.place.set(place);
    m.made->items.set({{"f1", 3, language.pick("季度报告-终稿.pdf", "Quarterly report - final.pdf"), "document", "2026-12-15T09:30:00Z", std::nullopt},
                       {"f2", 1, "checkout-redesign-mockup-v12.png", "image", std::nullopt, std::nullopt},
                       {"f3", 2, language.pick("迁移脚本.sql", "migration.sql"), "code", "2026-12-14T18:05:00Z", std::nullopt}});
    if (extra == MainPreviewExtra::openResult) m.sessions.note.set(language.pick("已把 Codex 带到前面。", "Brought Codex forward."));
    if (extra == MainPreviewExtra::search) {
        auto draft = m.capture.draft.get();
        draft.text = language.pick("登录", "login");
        m.capture.draft.set(draft);
        auto hit = [](const char* id, const char* kind, std::string title, std::string quote) {
            VondSearch::Hit h;
            h.id = id;
            h.kind = kind;
            h.title = std::move(title);
            h.quote = std::move(quote);
            if (std::string(kind) == "ask") h.askID = id;
            return h;
        };
        m.bar.search.hits.set({hit("t1", "ask", language.pick("修好登录跳转", "Fix the login redirect"), ""),
                               hit("s1", "sitrep", language.pick("周一的简报", "Monday's sitrep"),
                                   language.pick("登录测试全部通过", "the login tests all passed"))});
        m.bar.search.loading.set(false);
        m.bar.chosen.set(0);
    }
}

ui::View mainWindowPreview(VondPlace place, MainPreviewExtra extra) {
    VondUpdater::shared().machine.set(extra == MainPreviewExtra::update ? VondUpdateMachine::with(VondUpdateMachine::Phase::ready("1.4.2"))
                                                                        : VondUpdateMachine{});
    return mvInLanguage([place, extra](MvLanguage language) {
        static std::vector<std::unique_ptr<MainPreviewModels>> kept;
        kept.push_back(std::make_unique<MainPreviewModels>());
        auto& m = *kept.back();
        fillMainPreview(m, place, extra, language);
        return ui::view(MainWindowView{&m.nav, &VondAsksModel::shared(), &m.bar, m.made});
    });
}

// The main window as it opens on the screen, searching, with an update waiting at its foot.
ui::View mainWindowOnScreen() {
    return ScreenPreview::preview([](bool zh) -> std::shared_ptr<void> {
        struct Scene {
            std::shared_ptr<platform::appkit::StatusItem> mark = ScreenPreview::previewMark(0);
            MainPreviewModels models;
            std::unique_ptr<MainWindowController> controller;
            ~Scene() { VondUpdater::shared().machine.set({}); }
        };
        auto scene = std::make_shared<Scene>();
        auto* m = &scene->models;
        fillMainPreview(*m, VondPlace::brief, MainPreviewExtra::search, zh ? MvLanguage::zh : MvLanguage::en);
        VondUpdater::shared().machine.set(VondUpdateMachine::with(VondUpdateMachine::Phase::ready("1.4.2")));
        scene->controller = std::make_unique<MainWindowController>(
            [m](MainWindowModel& nav) -> ui::View {
                nav.place.set(m->nav.place.get());
                return MainWindowView{&nav, &VondAsksModel::shared(), &m->bar, m->made};
            },
            [] {});
        scene->controller->show(std::nullopt);
        return scene;
    });
}
}  // namespace
}  // namespace mv

UI_PREVIEW("MainWindowView/sitreps", ui::Size{900, 680},
           [] { return mv::mainWindowPreview(mv::VondPlace::brief, mv::MainPreviewExtra::none); });
UI_PREVIEW("MainWindowView/made with an open result", ui::Size{900, 680},
           [] { return mv::mainWindowPreview(mv::VondPlace::made, mv::MainPreviewExtra::openResult); });
UI_PREVIEW("MainWindowView/searching", ui::Size{900, 680},
           [] { return mv::mainWindowPreview(mv::VondPlace::brief, mv::MainPreviewExtra::search); });
UI_PREVIEW("MainWindowView/an update ready", ui::Size{900, 680},
           [] { return mv::mainWindowPreview(mv::VondPlace::brief, mv::MainPreviewExtra::update); });
UI_PREVIEW("MainWindowView/on the screen", ui::Size{0, 0}, [] { return mv::mainWindowOnScreen(); });
