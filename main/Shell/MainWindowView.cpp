#include "main/Shell/MainWindowView.hpp"

#include "MirravelUI/Controls/MvEmpty.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Modes/ModeStrip.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondOpenResult.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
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
    return ui::HStack(ui::VAlign::center, 6,
                      {ui::Image::system("magnifyingglass")
                           .font(ui::Font::system(12))
                           .foregroundColor(MvColor::ink3())
                           .accessibilityHidden(),
                       ui::TextField(placeholder, text)
                           .textFieldStyle("plain")
                           .focused(focus)
                           .accessibilityLabel(placeholder)
                           .onExitCommand([capture] {
                               auto d = capture->draft.get();
                               d.text.clear();
                               capture->draft.set(d);
                               capture->persist();
                           })
                           .accessibilityIdentifier("main-search")})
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
        // The recall search joins the command model later; until then nothing is found.
        page = ui::ScrollView(ui::view(MvEmpty{MvEmptyKind::empty, zh ? "没有找到" : "Nothing found"})
                                  .padding(ui::EdgeInsets{14, 16, 14, 16})
                                  .frame(ui::Frame().maxWidth(760).alignment(ui::Alignment::leading()))
                                  .frame(ui::Frame().maxWidth(ui::infinity)),
                              ui::Axis::vertical, true)
                   .background(ui::ColorView(MvColor::paper()).ignoresSafeArea())
                   .accessibilityIdentifier("main-search-results");
    } else if (place == VondPlace::made) {
        page = ui::view(MvEmpty{MvEmptyKind::empty, zh ? "这台 Mac 上还没有做出的文件" : "Nothing made on this Mac yet"})
                   .accessibilityIdentifier("main-made");
    } else {
        page = ui::view(MvEmpty{MvEmptyKind::calm, zh ? "还没有简报：你走开后发生的事会在这里" : "No sitreps yet: what happens while you're away shows here"})
                   .accessibilityIdentifier("main-brief");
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
};
ui::View mainWindowPreview(VondPlace place, bool openResult) {
    static std::vector<std::unique_ptr<MainPreviewModels>> kept;
    kept.push_back(std::make_unique<MainPreviewModels>());
    auto& m = *kept.back();
    m.nav.place.set(place);
    if (openResult) m.sessions.note.set(UILanguage::pick("已把 Codex 带到前面。", "Brought Codex forward."));
    return MainWindowView{&m.nav, &VondAsksModel::shared(), &m.bar};
}
}  // namespace
}  // namespace mv

UI_PREVIEW("MainWindowView/sitreps", ui::Size{900, 680}, [] { return mv::mainWindowPreview(mv::VondPlace::brief, false); });
UI_PREVIEW("MainWindowView/made with an open result", ui::Size{900, 680},
           [] { return mv::mainWindowPreview(mv::VondPlace::made, true); });
