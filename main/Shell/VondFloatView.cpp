#include "main/Shell/VondFloatView.hpp"

#include <algorithm>
#include <cmath>

#include "MirravelUI/Controls/VondGlassGround.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Shell/VondNowHeader.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Captures/VondPhoneReply.hpp"
#include "main/Captures/VondRequestCard.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Operations/VondBackgroundRow.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Return/HandoverFloatCard.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondCommandView.hpp"
#include "main/Sessions/VondOpenResult.hpp"
#include "main/Sessions/VondSessionRows.hpp"
#include "main/Shell/FloatWindow.hpp"
#include "main/Shell/ScreenPreview.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondFloatView::lists(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    // The store's questions are looked at in place: only the top card's question is copied.
    auto folding = questions->foldingRefs();
    std::optional<QuestionModel::Question> foldingQuestion;
    if (!folding.empty()) foldingQuestion = folding.front()->question;
    auto [top, rest] = QuestionModel::Question::nowCardRefs(foldingQuestion, questions->shownRefs(), questions->putAsideRefs());

    std::vector<ui::View> sections;
    sections.push_back(VondPhoneReplyOffer{sessions, asks, &WildOnThisMac::shared()});
    sections.push_back(HandoverFloatCard{&HandoverModel::shared()});
    // The card reads this Mac's question store, so the top request shows as its live card or its put-off row.
    if (top)
        sections.push_back(VondRequestCard{top, "", openQuestion, std::nullopt, Who::agent("agent"), questions,
                                           &VondAnswers::shared()});
    if (!rest.empty()) {
        auto hovered = ctx.state<bool>("moreHovered", false);
        auto count = std::to_string(rest.size());
        auto firstId = rest.front()->id;
        auto label = ui::HStack(ui::VAlign::center, 4,
                                {ui::Text(zh ? "还有 " + count + " 件" : count + " more")
                                     .modifier(mvFont(MvTextStyle::note))
                                     .fontWeight(ui::Weight::medium)
                                     .foregroundColor(MvColor::ink()),
                                 ui::Image::system("chevron.right")
                                     .font(ui::Font::system(10, ui::Weight::semibold))
                                     .foregroundColor(MvColor::ink3())
                                     .accessibilityHidden(),
                                 ui::Spacer(0)})
                         .padding(ui::Edge::horizontal, 8)
                         .padding(ui::Edge::vertical, 6)
                         .background(hovered.get() ? MvColor::fill() : ui::Color::clear(), ui::RoundedRectangle(8))
                         .contentShape(ui::Rectangle());
        sections.push_back(ui::Button(label, [open = openQuestion, firstId] { if (open) open(firstId); })
                               .buttonStyle(ui::ButtonStyle::plain)
                               .onHover([hovered](bool in) { hovered.set(in); })
                               .accessibilityIdentifier("float-more-cards"));
    }
    if (!top)
        sections.push_back(ui::Text(asks->needsYouLabel(zh))
                               .modifier(mvFont(MvTextStyle::note))
                               .foregroundColor(MvColor::ink2())
                               .padding(ui::Edge::horizontal, 8)
                               .accessibilityIdentifier("float-needs-you"));
    sections.push_back(VondSessionRows{sessions, asks, VondSessionRows::Scope::byMode});
    std::vector<std::string> ids;
    if (auto& snap = sessions->snapshot.get())
        for (auto& s : snap->sessions) ids.push_back(s.id);
    auto unattached = VondSessionRows::unattached(asks->backgrounds.get(), ids);
    if (!unattached.empty()) {
        std::vector<ui::View> block{ui::Text(zh ? "Vond 正在做" : "Vond at work")
                                        .modifier(mvFont(MvTextStyle::note))
                                        .fontWeight(ui::Weight::semibold)
                                        .foregroundColor(MvColor::ink2())
                                        .padding(ui::Edge::horizontal, 8)
                                        .accessibilityAddTraits(ui::AccessibilityTrait::isHeader)};
        for (auto& op : unattached)
            block.push_back(ui::view(VondBackgroundRow{op, [s = sessions](const std::string& id) { s->open(id); }})
                                .padding(ui::Edge::horizontal, 8)
                                .id(op.id));
        sections.push_back(ui::VStack(ui::HAlign::leading, 4, std::move(block))
                               .padding(ui::Edge::top, 4)
                               .accessibilityIdentifier("float-at-work"));
    }
    sections.push_back(ui::view(VondOpenResult{sessions}).padding(ui::Edge::horizontal, 8));
    return ui::VStack(ui::HAlign::leading, 10, std::move(sections)).accessibilityIdentifier("float-lists");
}

ui::View VondFloatView::body(ui::Context& ctx) const {
    auto scrolling = ui::ScrollView(lists(ctx), ui::Axis::vertical, true)
                         .frame(ui::Frame().maxHeight(maxBodyHeight))
                         .fixedSize(false, true)
                         .accessibilityIdentifier("float-body");
    auto column = ui::VStack(ui::HAlign::leading, 12,
                             {ui::view(VondNowHeader{asks}).padding(ui::Edge::top, 4).padding(ui::Edge::horizontal, 4),
                              VondCommandView{bar, [scrolling] { return scrolling; }}});
    auto ground = ui::Color::clear();
    auto card = column.padding(ui::Edge::horizontal, 8)
                    .padding(ui::Edge::bottom, 10)
                    .frame(ui::Frame().width(kWidth))
                    .background(ui::ColorView(ground)
                                    .modifier(VondGlass{ui::RoundedRectangle(16), MvColor::paper(),
                                                        [](const ui::View& content, bool) {
                                                            return content.background(
                                                                ui::ColorView(MvColor::paper()).ignoresSafeArea());
                                                        }})
                                    .ignoresSafeArea());
    // The re-read runs only while the float is on screen: at once, then every 2 s until the view leaves or its
    // window is ordered out (the panel keeps its tree while hidden).
    auto* model = sessions;
    bool onScreen = ctx.env(ui::env::windowOnScreen);
    return card.environment(mvLanguage, shellLanguage(ctx)).task(onScreen ? "shown" : "hidden", [model, onScreen](ui::TaskHandle h) {
        if (!onScreen) return;
        model->poll();
        auto timer = std::make_shared<platform::loop::Timer>(platform::loop::Timer::repeating(
            kRefreshSeconds, platform::loop::TimerModes::common, [model, h] {
                if (!h.isCancelled()) model->poll();
            }));
        h.onCancel([timer] { timer->invalidate(); });
    });
}

}  // namespace mv

namespace mv {
namespace {
struct FloatPreviewModels {
    // A board of its own: the first question is the billing session's, so that its row shows that it needs you.
    VondAsksModel board{platform::base::Defaults::suite("mirravel.preview.float")};
    QuestionModel questions;
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    FloatPreviewModels(bool withQuestions, MvLanguage language) {
        auto pick = [language](const char* zh, const char* en) { return language.pick(zh, en); };
        if (withQuestions) {
            std::vector<QuestionModel::Question> open;
            for (auto [id, text] : {std::pair{"p1", pick("迁移测试用预发数据库吗？", "Use the staging database for the migration test?")},
                                    std::pair{"p2", pick("修复放在哪个分支？", "Which branch should the fix go on?")},
                                    std::pair{"p3", pick("现在部署吗？", "Deploy now?")}}) {
                QuestionModel::Question q;
                q.id = id;
                q.agent = open.empty() ? "codex" : "claude-code";
                if (open.empty()) q.session = "b";
                q.question = text;
                q.needed = "now";
                open.push_back(q);
            }
            questions.open.set(open);
            board.questions.set(open);
        }
        double now = platform::loop::Clock::current().now() * 1000;
        FrontierSnapshot snap{now, {}};
        snap.sessions.push_back({"claude:a", "claude-code", "running", pick("修好登录跳转", "Fix the login redirect"), now - 20000, {}});
        snap.sessions.push_back({"codex:b", "codex", "waiting", pick("迁移账单表", "Migrate the billing tables"), now - 60000, {}});
        snap.sessions.push_back({"cursor:c", "cursor", "stopped", pick("整理设置页", "Tidy the settings page"), now - 240000, {}});
        sessions.snapshot.set(snap);
        sessions.now.set(now / 1000);
    }
};
FloatPreviewModels& floatModels(bool withQuestions, MvLanguage language) {
    static std::vector<std::unique_ptr<FloatPreviewModels>> kept;
    kept.push_back(std::make_unique<FloatPreviewModels>(withQuestions, language));
    return *kept.back();
}
ui::View floatPreview(bool withQuestions) {
    return mvInLanguage([withQuestions](MvLanguage language) -> ui::View {
        auto& m = floatModels(withQuestions, language);
        return VondFloatView{&m.board, &m.sessions, &m.bar, &m.questions, [](const std::string&) {}, 560};
    });
}

// The float open under the mark, with this Mac's sessions and a request on top.
ui::View floatOnScreen() {
    return ScreenPreview::preview([](bool zh) -> std::shared_ptr<void> {
        struct Scene {
            std::shared_ptr<platform::appkit::StatusItem> mark = ScreenPreview::previewMark(3);
            std::unique_ptr<FloatPreviewModels> models;
            FloatWindow window;
            std::shared_ptr<FloatHostingView> host;
        };
        auto scene = std::make_shared<Scene>();
        scene->models = std::make_unique<FloatPreviewModels>(true, zh ? MvLanguage::zh : MvLanguage::en);
        auto& m = *scene->models;
        scene->host = std::make_shared<FloatHostingView>(
            VondFloatView{&m.board, &m.sessions, &m.bar, &m.questions, [](const std::string&) {}, 560});
        scene->window.setContentView(scene->host);
        scene->window.setContentSize(scene->host->fittingSize());
        // Where the float panel puts it: centred under the mark, kept on the screen.
        auto screen = platform::appkit::Screen::main();
        if (auto at = scene->mark->screenFrame(); at && screen) {
            auto v = screen->visibleFrame;
            auto f = scene->window.frame();
            double left = std::min(std::max(at->midX() - f.width / 2, v.minX()), v.maxX() - f.width);
            scene->window.setFrameTopLeftPoint({std::round(left), std::min(at->minY() - 6, v.maxY())});
        }
        scene->window.orderFrontRegardless();
        return scene;
    });
}
}  // namespace
}  // namespace mv

UI_PREVIEW("VondFloatView/requests and sessions", ui::Size{340, 0}, [] { return mv::floatPreview(true); });
UI_PREVIEW("VondFloatView/quiet", ui::Size{340, 0}, [] { return mv::floatPreview(false); });
UI_PREVIEW("VondFloatView/under the mark, on the screen", ui::Size{0, 0}, [] { return mv::floatOnScreen(); });
