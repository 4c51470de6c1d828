// The question view's pure pieces: the card of one question, sets and fold groups, the hand-over status, the
// request menu, the approval details, and the small views the body is made of.
#include <algorithm>
#include <cctype>

#include "MirravelUI/State/MvVisibleText.hpp"
#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondRequestLifecycle.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Questions/AgentWindow.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace ui = platform::ui;
using platform::base::Text;

namespace {

std::optional<std::string> qvTrimmed(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    std::string t = Text::trim(*s);
    if (t.empty()) return std::nullopt;
    return t;
}
std::optional<std::string> qvClipped(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return QuestionView::clip(*s);
}
// Another program's words on the card: cut to a readable size, every hidden character shown.
std::string qvShown(const std::string& s) { return MvVisibleText::escaped(QuestionView::clip(s)); }
std::optional<std::string> qvShown(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return qvShown(*s);
}

// The edits of an approval as lines of one text: each old line after "- ", each new one after "+ ", so the
// whole of every edit is read in the command box before it can be allowed.
std::string qvEditLines(const std::vector<QuestionModel::Edit>& edits, bool zh) {
    std::string out;
    auto lines = [&out](const std::string& text, const char* mark) {
        size_t at = 0;
        while (true) {
            const size_t nl = text.find('\n', at);
            out += mark;
            out.append(text, at, nl == std::string::npos ? std::string::npos : nl - at);
            out += '\n';
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        if (edits.size() > 1) {
            const std::string n = std::to_string(i + 1), all = std::to_string(edits.size());
            out += zh ? "第 " + n + " 处改动，共 " + all + " 处\n" : "Edit " + n + " of " + all + "\n";
        }
        lines(edits[i].old, "- ");
        lines(edits[i].new_, "+ ");
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// "No longer needed": enabled while the board lists the request as waiting and dismissable and is not busy.
std::function<void()> qvDismissAction(const std::optional<std::string>& requestId) {
    return VondRequestLifecycle::dismissAction(VondAsksModel::shared(), requestId);
}

}  // namespace

ui::Shape QuestionView::cardShape() { return ui::RoundedRectangle(20); }
ui::Shape QuestionView::rowShape() { return ui::RoundedRectangle(14); }
ui::Shape QuestionView::insetShape() { return ui::RoundedRectangle(10); }

QuestionCardModel QuestionView::card(const Question& q, std::optional<int64_t> number, std::optional<bool> zh) {
    QuestionItem item;
    item.id = q.id;
    item.needed = q.needed == "later" ? QuestionNeed::later : QuestionNeed::now;
    // The context when there is one (trimmed, maybe to nothing), else the details.
    item.context = qvShown(q.context ? qvTrimmed(q.context) : qvTrimmed(q.details));
    item.consequence = qvShown(qvTrimmed(q.consequence));
    if (!q.approval) {
        item.kind = QuestionItem::Kind(QuestionItem::Kind::choice);
        item.title = qvShown(number ? std::to_string(*number) + ". " + q.question : q.question);
        for (const auto& o : q.options) {
            auto [label, flagged] = recommended(o.label);
            item.options.push_back(QuestionOption{o.id, qvShown(label), flagged});
        }
        item.multiple = q.isMultiple();
        item.allowsText = q.text;
    } else {
        const auto& a = *q.approval;
        item.title = MvVisibleText::escaped(approvalTitle(a.tool, zh), true);
        // What is approved is the command itself: its content whenever there is one, with the agent's summary
        // beside it as the agent's description; only without a content does the summary stand in its place.
        // The edits of a file are what is approved too: they follow it, whole.
        auto content = qvTrimmed(a.content);
        auto summary = qvTrimmed(a.summary);
        const std::string edits = a.edits ? qvEditLines(*a.edits, zh.value_or(UILanguage::isChinese())) : std::string();
        std::string command = content ? *content : summary ? *summary : a.tool.value_or("");
        if (!edits.empty()) command = content ? *content + "\n" + edits : edits;
        // The command whole, never cut: its box lays out only what is near the screen, and Allow waits until the
        // person has had its end on screen.
        item.kind = QuestionItem::Kind::makeApproval(command, qvShown(content || !edits.empty() ? summary : std::nullopt));
    }
    QuestionCardModel model;
    model.id = q.id;
    model.who = Who::agent(q.agent);
    model.session = qvShown(q.sessionTitle());
    model.taskTitle = qvShown(q.knownAskTitle().value_or(""));
    model.impact = item.consequence;
    model.items = {item};
    return model;
}

std::string QuestionView::clip(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;   // not inside a character
    return text.substr(0, cut) + "\u2026";
}

std::vector<QuestionOption> QuestionView::shownOptions(const std::vector<QuestionOption>& options,
                                                      const std::set<std::string>& picked, const std::string& find) {
    if (options.size() <= kOptionRows) return options;
    auto lower = [](std::string t) {
        for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string needle = lower(Text::trim(find));
    std::vector<QuestionOption> out;
    size_t matched = 0;
    for (const auto& o : options) {
        if (picked.count(o.id)) {
            out.push_back(o);
        } else if (matched < kOptionRows && (needle.empty() || lower(o.label).find(needle) != std::string::npos)) {
            out.push_back(o);
            ++matched;
        }
    }
    return out;
}

bool QuestionView::inCard(const Question& q) {
    if (q.isApproval()) return true;
    return !q.options.empty() && !q.isMultiple();
}

QuestionView::Draft QuestionView::draft(const Fold& fold) {
    const std::string& v = fold.value;
    if (v == "decline") return {{}, {}, true};
    if (v == "text") return {{}, fold.message.value_or(""), false};
    if (v.empty() || v == "allow" || v == "allow_always" || v == "deny" || v == "native") return {};
    Draft d;
    size_t start = 0;
    while (start <= v.size()) {
        size_t plus = v.find('+', start);
        std::string piece = v.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (!piece.empty() && std::any_of(fold.question.options.begin(), fold.question.options.end(),
                                          [&](const auto& o) { return o.id == piece; }))
            d.picked.insert(piece);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    d.written = fold.message.value_or("");
    return d;
}

std::vector<QuestionView::Question> QuestionView::together(const std::vector<Question>& shown, size_t* whole) {
    std::vector<const Question*> refs;
    refs.reserve(shown.size());
    for (const auto& q : shown) refs.push_back(&q);
    return together(refs, whole);
}

std::vector<QuestionView::Question> QuestionView::together(const std::vector<const Question*>& shown, size_t* whole) {
    if (whole) *whole = 0;
    if (shown.empty() || !shown.front()->group) return {};
    const std::string& group = shown.front()->group->id;
    // Only the first kSetShown members are copied and ordered (the order is an insertion, quadratic in the set):
    // a group of thousands costs a set of fifty.
    std::vector<Question> set;
    size_t members = 0;
    for (const Question* q : shown) {
        if (q->isApproval() || !q->group || q->group->id != group) continue;
        if (++members <= kSetShown) set.push_back(*q);
    }
    if (whole) *whole = members;
    set = QuestionModel::setOrder(set);
    if (set.size() < 2) return {};
    return set;
}

std::vector<std::vector<QuestionView::Fold>> QuestionView::foldGroups(const std::vector<Fold>& folds) {
    std::vector<std::vector<Fold>> buckets;
    for (const auto& f : folds) {
        bool joined = false;
        if (f.question.group)
            for (auto& b : buckets)
                if (b.front().question.group && b.front().question.group->id == f.question.group->id) {
                    b.push_back(f);
                    joined = true;
                    break;
                }
        if (!joined) buckets.push_back({f});
    }
    for (auto& b : buckets) b = QuestionModel::foldOrder(b);
    return buckets;
}

RequestStatus QuestionView::handover(const std::vector<std::pair<RequestKind, Fold::Stage>>& pairs,
                                     const std::string& agent, std::optional<bool> zh) {
    auto pick = [c = zh.value_or(UILanguage::isChinese())](const std::string& z, const std::string& e) { return c ? z : e; };
    using S = Fold::Stage;
    using E = Fold::Ending;
    using RS = RequestStatus::Stage;
    std::vector<RequestStatus> statuses;
    for (const auto& [kind, stage] : pairs) {
        (void)kind;
        RS s = RS::handing;
        switch (stage.kind) {
            case S::handing: s = RS::handing; break;
            case S::handedOver: s = RS::answered; break;
            case S::delivered: s = RS::delivered; break;
            case S::stuck:
                s = RS::makeStuck(pick("还未确认送达，请打开会话查看",
                                                   "Delivery is unconfirmed. Open the session to check"));
                break;
            case S::ended:
                switch (stage.ending) {
                    case E::elsewhere: s = RS::makeEnded(pick("已在手机上答复", "Answered on your phone"), false); break;
                    case E::handedBack:
                        s = RS::makeEnded(pick("已交回 " + agent, "Handed back to " + agent), false);
                        break;
                    case E::expired: s = RS::expired; break;
                    case E::withdrawn: s = RS::withdrawn; break;
                    case E::failed:
                        s = RS::makeEnded(pick("没送到，请打开会话查看", "Not delivered. Open the session to check"), true);
                        break;
                }
                break;
        }
        statuses.emplace_back(s, agent);
    }
    if (auto merged = RequestStatus::together(statuses)) return *merged;
    return RequestStatus(RS::handing, agent);
}

QuestionView::MenuItems QuestionView::requestMenu(const std::optional<std::string>& requestId,
                                                  const std::optional<std::string>& askId,
                                                  std::function<void()> openSession, std::function<void()> later,
                                                  std::function<void()> decline, std::optional<bool> zh) {
    auto pick = [c = zh.value_or(UILanguage::isChinese())](const char* z, const char* e) { return std::string(c ? z : e); };
    (void)askId;   // the items depend on the request id alone
    MenuItems items;
    items.emplace_back(pick("打开会话", "Open session"), std::move(openSession));
    items.emplace_back(pick("稍后", "Later"), std::move(later));
    items.emplace_back(pick("不回答", "Skip"), std::move(decline));
    items.emplace_back(pick("不需要了", "No longer needed"), qvDismissAction(requestId));
    return items;
}

std::optional<ui::View> QuestionView::approvalMore(const QuestionModel::Approval& a) {
    auto summary = qvTrimmed(a.summary);
    std::optional<std::string> command = summary ? qvClipped(qvTrimmed(a.content)) : std::nullopt;
    // The edits are shown whole in the command box, where Allow waits for their end; not again here, cut.
    auto reason = qvTrimmed(a.reason);
    if (reason && summary && *summary == *reason) reason.reset();
    if (reason) reason = MvVisibleText::escaped(clip(*reason));
    if (command) command = MvVisibleText::escaped(*command);
    if (!command && !reason) return std::nullopt;
    std::vector<ui::View> parts;
    if (command) parts.push_back(codeBox(*command, 140).accessibilityIdentifier("approval-command-full"));
    if (reason)
        parts.push_back(ui::Text(*reason)
                            .modifier(mvFont(MvTextStyle::body))
                            .foregroundColor(MvColor::ink2())
                            .fixedSize(false, true)
                            .accessibilityIdentifier("approval-reason"));
    return ui::VStack(ui::HAlign::leading, 10, std::move(parts));
}

std::string QuestionView::undeliveredWords(bool zh) {
    return zh ? "没送到：Mac 没收到这个回答，请求仍在等你"
              : "Not delivered: the Mac didn't receive this answer; the request is still waiting";
}

const std::string& QuestionView::undeliveredWords() {
    static const std::string words = undeliveredWords(UILanguage::isChinese());
    return words;
}

QuestionView::UndeliveredActions QuestionView::undeliveredActions(bool zh) {
    return zh ? UndeliveredActions{"重发", "重新编辑"} : UndeliveredActions{"Resend", "Edit again"};
}

const QuestionView::UndeliveredActions& QuestionView::undeliveredActions() {
    static const UndeliveredActions actions = undeliveredActions(UILanguage::isChinese());
    return actions;
}

ui::View QuestionView::codeBox(const std::string& text, double maxHeight) {
    return ui::ScrollView(ui::Text(text)
                              .font(ui::Font::system(11.5, ui::Weight::regular, ui::Design::monospaced))
                              .foregroundColor(MvColor::ink())
                              .textSelection(true)
                              .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                              .padding(ui::EdgeInsets{10, 12, 10, 12}))
        .frame(ui::Frame().maxHeight(maxHeight))
        .fixedSize(false, true)
        .background(MvColor::artFill(), insetShape());
}

ui::View QuestionView::softButton(const std::string& title, std::function<void()> action) {
    return ui::Button(ui::Text(title)
                          .modifier(mvFont(MvTextStyle::body))
                          .foregroundColor(MvColor::ink())
                          .padding(ui::Edge::horizontal, 12)
                          .frame(ui::Frame().minHeight(30))
                          .background(MvColor::artFill(), ui::Capsule())
                          .contentShape(ui::Capsule()),
                      std::move(action))
        .buttonStyle(ui::ButtonStyle::plain);
}

ui::View QuestionView::impactLine(const std::string& text, std::optional<bool> zh) {
    return ui::Text(consequence(text, zh))
        .fontWeight(ui::Weight::regular)
        .modifier(mvFont(MvTextStyle::note))
        .foregroundStyle(MvColor::artInk(2))
        .fixedSize(false, true)
        .accessibilityIdentifier("question-consequence");
}

std::optional<std::string> QuestionView::hostApp(const Question& q, const std::optional<std::string>& dockedApp) {
    if (dockedApp) return dockedApp;
    auto apps = AgentWindow::apps(q.agent, q.surface).first;
    if (apps.empty()) return std::nullopt;
    return apps.front();
}

ui::View QuestionView::appIcon(const Question& q, const std::optional<std::string>& dockedApp) {
    if (auto bundle = hostApp(q, dockedApp); bundle && AppShellHooks::appIcon)
        if (auto path = AppShellHooks::appIcon(*bundle)) {
            auto icon = ui::Image::fromFile(*path);
            if (icon.exists()) return icon.resizable();
        }
    return ui::Image::system("terminal").foregroundColor(MvColor::ink2());
}

}  // namespace mv
