#include "main/Captures/VondRequestCard.hpp"

#include <memory>

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondRequestLifecycle.hpp"
#include "main/Captures/QuestionAsker.hpp"
#include "main/Questions/QuestionCard.hpp"
#include "main/Questions/QuestionLane.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace ui = platform::ui;
namespace pb = platform::base;

std::string VondRequestCard::headline(const QuestionModel::Question& q, std::optional<bool> zh) {
    if (q.isApproval()) {
        if (auto summary = QuestionView::firstLine(q.approval->summary)) return *summary;
        return QuestionView::approvalTitle(q.approval->tool, zh);
    }
    return q.question;
}

VondRequestCard::Face VondRequestCard::face() const {
    if (question) {
        if (!store) return Face::live;
        QuestionLane lane(*store, QuestionLane::keyOf(*question), *question);
        bool aside = store->aside(question->id).has_value();
        auto folding = lane.folding();
        if (aside && folding.empty()) return Face::putOff;
        if (!lane.shown().empty() || !folding.empty()) return Face::live;
        return Face::responded;
    }
    return waiting ? Face::waiting : Face::none;
}

std::string VondRequestCard::askerTitle(bool zh) const {
    std::string name = asker.name(zh ? MvLanguage::zh : MvLanguage::en);
    std::string title = pb::Text::trim(taskTitle);
    return title.empty() ? name : title + " \u00B7 " + name;
}

std::string VondRequestCard::waitingText(const VondAskWaiting& w, bool zh) {
    std::string text = w.question ? pb::Text::trim(*w.question) : "";
    if (!text.empty()) return text;
    if (w.kind == "approval") return zh ? "需要你批准一项操作" : "An action needs your approval";
    return zh ? "有一个问题需要你回答" : "A question needs your answer";
}

namespace {

ui::View fullWidth(ui::View v) { return v.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())); }

}  // namespace

ui::View VondRequestCard::asideRow(const QuestionModel::Question& q, QuestionModel::Aside aside, bool zh) const {
    std::string note = aside == QuestionModel::Aside::later
                           ? (zh ? "放到了稍后：请求还开着，手机上也能答。" : "Put off for later: the request is still open, and your phone can answer it.")
                           : (zh ? "明早再说：起床时会再出现，不会替你回答或批准。"
                                 : "In the morning: it comes back when Sleep ends; nothing is answered or approved for you.");
    auto* s = store;
    auto id = q.id;
    auto& asks = VondAsksModel::shared();
    std::function<void()> open;
    if (q.session) open = [key = QuestionLane::keyOf(q)] { VondAsksModel::shared().openSession(key); };
    std::function<void()> decline;
    if (!q.isApproval() && q.decline) decline = [s, q] { s->answer(q, "decline"); };
    auto menu = QuestionView::requestMenu(q.id, q.ask_id, open, {}, decline, zh);
    menu.back().second = VondRequestLifecycle::dismissAction(asks, q.id);
    return fullWidth(ui::VStack(ui::HAlign::leading, 6,
                                {ui::Text(headline(q, zh)).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink()).lineLimit(2),
                                 ui::Text(note).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3()).fixedSize(false, true),
                                 ui::Button(zh ? "查看请求" : "Review request", [s, id] { s->reveal(id); })
                                     .controlSize(ui::ControlSize::small)
                                     .accessibilityIdentifier("request-review")})
                         .padding(16))
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .contextMenu(std::move(menu))
        .accessibilityIdentifier("request-put-off");
}

ui::View VondRequestCard::respondedRow(const QuestionModel::Question& q, bool zh) const {
    return fullWidth(ui::VStack(ui::HAlign::leading, 6,
                                {ui::Text(headline(q, zh)).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink3()).lineLimit(2),
                                 ui::Text(zh ? "已答复" : "Responded").modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2())})
                         .padding(16))
        .accessibilityIdentifier("request-responded");
}

ui::View VondRequestCard::body(ui::Context& ctx) const {
    if (answers) (void)answers->answered.get();   // redraw when an answer is recorded here
    bool zh = shellChinese(ctx);
    switch (face()) {
        case Face::none: return ui::EmptyView();
        case Face::putOff: return asideRow(*question, *store->aside(question->id), zh);
        case Face::responded: return respondedRow(*question, zh);
        case Face::live: {
            if (store) {
                auto lane = ctx.stateObject<std::shared_ptr<QuestionLane>>("lane:" + question->id, [&] {
                    return std::make_shared<QuestionLane>(*store, QuestionLane::keyOf(*question), *question);
                });
                return ui::view(app::QuestionCard{lane.get().get(), std::nullopt, false}).accessibilityIdentifier("request-live");
            }
            break;
        }
        case Face::waiting: {
            const auto& w = *waiting;
            std::vector<ui::View> lines{ui::view(QuestionAsker{asker, askerTitle(zh), std::nullopt, false}),
                                        ui::Text(waitingText(w, zh))
                                            .modifier(mvFont(MvTextStyle::anchor))
                                            .foregroundColor(MvColor::ink())
                                            .fixedSize(false, true)
                                            .textSelection(true)
                                            .padding(ui::Edge::top, 12)
                                            .accessibilityIdentifier("request-text")};
            if (auto c = w.consequence ? pb::Text::trim(*w.consequence) : ""; !c.empty())
                lines.push_back(ui::Text(QuestionView::consequence(c, zh))
                                    .modifier(mvFont(MvTextStyle::note))
                                    .fontWeight(ui::Weight::regular)
                                    .foregroundStyle(ArtInk(2))
                                    .fixedSize(false, true)
                                    .padding(ui::Edge::top, 8));
            lines.push_back(ui::Text(w.mac_only.value_or(false)
                                         ? (zh ? "只能在提问的那台 Mac 上回答。" : "Only the Mac that asked can answer it.")
                                         : (zh ? "这台 Mac 上没有这个请求，可以在手机上回答。"
                                               : "This request isn't on this Mac; you can answer it on your phone."))
                                .modifier(mvFont(MvTextStyle::note))
                                .fontWeight(ui::Weight::regular)
                                .foregroundColor(MvColor::ink3())
                                .fixedSize(false, true)
                                .padding(ui::Edge::top, 12)
                                .accessibilityIdentifier("request-where"));
            auto& asks = VondAsksModel::shared();
            lines.push_back(ui::view(VondRequestLifecycle{&asks, w.request_id, w.waiting_note}).padding(ui::Edge::top, 8));
            auto menu = QuestionView::requestMenu(w.request_id, w.ask_id, {}, {}, {}, zh);
            menu.back().second = VondRequestLifecycle::dismissAction(asks, w.request_id);
            return fullWidth(ui::VStack(ui::HAlign::leading, 0, std::move(lines)).padding(16))
                .environment(mvLanguage, MvLanguage(zh ? MvLanguage::zh : MvLanguage::en))
                .contentShape(ui::Rectangle())
                .contextMenu(std::move(menu))
                .accessibilityIdentifier("request-waiting");
        }
    }
    // No store to build the live card from: the compact card that opens the question panel.
    const auto& q = *question;
    std::string who = VondAskHost::label(q.agent);
    std::string context = !taskTitle.empty() ? taskTitle : q.knownAskTitle().value_or(q.sessionTitle());
    std::vector<ui::View> head{ui::view(StateGlyph{StateKind::you, 13}).accessibilityHidden(),
                               ui::Text(who + (zh ? " 需要你" : " needs you"))
                                   .modifier(mvFont(MvTextStyle::note))
                                   .fontWeight(ui::Weight::semibold)
                                   .foregroundColor(MvColor::ink2()),
                               ui::Spacer(0)};
    std::vector<ui::View> column{
        ui::HStack(ui::VAlign::center, 6, std::move(head)),
        ui::Text(headline(q, zh)).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink()).lineLimit(3).fixedSize(false, true)};
    if (!context.empty() && context != who)
        column.push_back(ui::Text(context).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3()).lineLimit(1));
    auto id = q.id;
    column.push_back(ui::HStack({ui::Spacer(0),
                                 ui::Button(q.isApproval() ? (zh ? "去批准" : "Review") : (zh ? "去回答" : "Answer"),
                                            [open = openQuestion, id] {
                                                if (open) open(id);
                                            })
                                     .buttonStyle(InkButtonStyle(true))
                                     .accessibilityIdentifier("request-card-open")}));
    return ui::VStack(ui::HAlign::leading, 6, std::move(column))
        .padding(12)
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .background(MvColor::card(), ui::RoundedRectangle(12))
        .overlay(ui::RoundedRectangle(12).strokeBorder(MvColor::hair(), 0.5))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("request-card");
}

}  // namespace mv

// ---- Previews

#include "platform/base/Defaults.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

QuestionModel::Question requestCardSample(bool zh, bool approval) {
    QuestionModel::Question q;
    q.id = approval ? "preview-approval" : "preview-question";
    q.agent = "claude-code";
    q.session = "s1";
    q.needed = "now";
    q.question = zh ? "要先迁移数据库，还是先发布接口？" : "Should I migrate the database first, or ship the endpoint?";
    if (approval) {
        QuestionModel::Approval a;
        a.tool = "Bash";
        a.summary = zh ? "\n  删除构建缓存并重新安装依赖\n" : "\n  Delete the build cache and reinstall dependencies\n";
        q.approval = a;
    }
    return q;
}

struct RequestCardPreview {
    VondRequestCard::Face face;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static QuestionModel store;
        VondRequestCard card;
        card.store = &store;
        card.taskTitle = zh ? "结账页改版" : "Checkout redesign";
        card.asker = Who::claude();
        ui::View v = ui::EmptyView();
        if (face == VondRequestCard::Face::putOff) {
            v = ui::VStack(ui::HAlign::leading, 0,
                           {card.asideRow(requestCardSample(zh, false), QuestionModel::Aside::later, zh), ui::Divider(),
                            card.asideRow(requestCardSample(zh, true), QuestionModel::Aside::morning, zh)});
        } else if (face == VondRequestCard::Face::responded) {
            v = card.respondedRow(requestCardSample(zh, true), zh);
        } else {
            VondAskWaiting w;
            w.kind = "approval";
            w.request_id = "r1";
            w.question = zh ? "允许 Codex 推送到 main 分支吗？" : "Allow Codex to push to the main branch?";
            w.consequence = zh ? "推送会停在这里" : "the push waits here";
            w.waiting_note = "session_stopped";
            w.state = "waiting";
            card.waiting = w;
            card.asker = Who::codex();
            v = ui::view(card);
        }
        return v.background(MvColor::card(), ui::RoundedRectangle(12)).padding(12).background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondRequestCard/waiting on the board", ui::Size{340, 0},
           [] { return ui::view(mv::RequestCardPreview{mv::VondRequestCard::Face::waiting}); });
UI_PREVIEW("VondRequestCard/put off", ui::Size{340, 0},
           [] { return ui::view(mv::RequestCardPreview{mv::VondRequestCard::Face::putOff}); });
UI_PREVIEW("VondRequestCard/responded", ui::Size{340, 0},
           [] { return ui::view(mv::RequestCardPreview{mv::VondRequestCard::Face::responded}); });
