// The question view's body: folds, the asker, the undelivered notice, the sleep choice, a set or a single card,
// the footer; the card actions and drafts; the keys and focus; the menus and the undelivered notice's actions.
#include <algorithm>
#include <map>

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/Controls/MvBoundedList.hpp"
#include "MirravelUI/Question/AnswerField.hpp"
#include "MirravelUI/Question/QuestionCard.hpp"
#include "MirravelUI/Question/QuestionContentKey.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/RequestStatusLine.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondDismissUndo.hpp"
#include "main/Captures/VondRequestLifecycle.hpp"
#include "main/Hosts/AllowRuleOffer.hpp"
#include "main/Captures/QuestionAsker.hpp"
#include "main/Questions/QuestionCard.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/Observation.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/TextView.hpp"

namespace mv {

namespace {

namespace ui = platform::ui;
using platform::base::Text;
using Q = QuestionModel::Question;
using Fold = QuestionModel::Fold;
using Draft = QuestionModel::Draft;

constexpr uint16_t kEscapeCode = 53;

bool qvEscapeInProgress() {
    const auto* e = platform::appkit::Application::shared().currentEvent();
    return e && e->keyCode == kEscapeCode;
}

// The view-local state of one question view and everything that acts on it. Copies share the state, so the
// closures handed to cards and controls hold a copy.
struct QvLocal {
    QvLocal(ui::Context& ctx, QuestionLane* l, bool panel)
        : lane(l),
          inPanel(panel),
          writing(ctx.state<bool>("writing", false)),
          handlingNow(ctx.state<bool>("handlingNow", false)),
          focused(ctx.state<bool>("focused", false)),
          activeID(ctx.state<std::optional<std::string>>("activeID")),
          scrollTarget(ctx.state<std::optional<std::string>>("scrollTarget")),
          ownWords(ctx.state<std::optional<std::string>>("ownWords")),
          setHeight(ctx.state<double>("setHeight", 0)),
          focusRequests(ctx.state<std::map<std::string, int>>("focusRequests")),
          seenAt(ctx.state<std::map<std::string, Seen>>("seenAt")),
          shownAt(ctx.state<double>("shownAt", 0)),
          readTo(ctx.state<std::map<std::string, std::string>>("readTo")),
          onScreen(ctx.env(ui::env::windowOnScreen)),
          optionFind(ctx.state<std::map<std::string, std::string>>("optionFind")),
          responder(ctx.env(ui::env::responderWindow)),
          zh(QuestionView::isChinese(ctx)) {}

    QuestionLane* lane = nullptr;
    bool inPanel = false;
    ui::State<bool> writing, handlingNow, focused;
    ui::State<std::optional<std::string>> activeID, scrollTarget, ownWords;
    ui::State<double> setHeight;
    ui::State<std::map<std::string, int>> focusRequests;
    // When each approval's card came on screen, with the content it showed then: another command under the same
    // id is another request, and its second starts afresh.
    struct Seen {
        std::string content;
        double at = 0;
        bool operator==(const Seen&) const = default;
    };
    ui::State<std::map<std::string, Seen>> seenAt;
    // When the panel last came on screen: a panel shown again starts the second again.
    ui::State<double> shownAt;
    // The content of each approval whose command's end has been on screen.
    ui::State<std::map<std::string, std::string>> readTo;
    bool onScreen = true;
    // The text of each long option list's find field, by question id.
    ui::State<std::map<std::string, std::string>> optionFind;
    std::shared_ptr<ui::ResponderWindow> responder;

    bool zh = false;   // the language of this view's texts

    QuestionModel& store() const { return lane->store; }
    std::string pick(const std::string& c, const std::string& e) const { return zh ? c : e; }
    static double now() { return platform::loop::Clock::current().now(); }
    // The gate before an approval runs on the clock that a change of the wall clock does not move.
    static double steady() { return platform::loop::Clock::current().continuous(); }
    // Everything the card shows of an approval: a change to any of it under the same id is another request.
    static std::string approvalContent(const Q& q) {
        QuestionContentKey::Fields f;
        f.add(q.question).add(q.title).add(q.details).add(q.context).add(q.consequence);
        f.add(static_cast<long long>(q.options.size()));
        for (const auto& o : q.options) f.add(o.id).add(o.label);
        if (q.approval) {
            f.add(q.approval->tool).add(q.approval->summary).add(q.approval->content).add(q.approval->reason);
            const auto& edits = q.approval->edits;
            f.add(static_cast<long long>(edits ? edits->size() : 0));
            if (edits)
                for (const auto& e : *edits) f.add(e.old).add(e.new_);
        }
        return f.take();
    }
    static std::string approvalKey(const Q& q) { return QuestionContentKey::of(q.id, approvalContent(q)); }
    void markSeen(const Q& q) const {
        std::string content = approvalKey(q);
        auto it = seenAt->find(q.id);
        if (it != seenAt->end() && it->second.content == content) return;
        auto next = seenAt.get();
        next[q.id] = Seen{std::move(content), steady()};
        seenAt.set(std::move(next));
    }

    bool sleeping() const {
        const auto m = mode();
        return m && m->mode == "sleep" && !handlingNow.get();
    }
    std::optional<Q> openQuestion(const std::string& id) const {
        for (const auto& q : store().open.peek())
            if (q.id == id) return q;
        return std::nullopt;
    }

    // ---- Drafts and sending
    // The store's values are read untracked here: the lane signals every change of them that this view shows.
    Draft draftOf(const std::string& id) const {
        const auto& all = store().drafts.peek();
        auto it = all.find(id);
        return it == all.end() ? Draft{} : it->second;
    }
    Draft draftOf(const Q& q) const { return draftOf(q.id); }
    // For the cards' bindings: follows the lane's face, so a card kept by value still shows a draft changed
    // from elsewhere, and another lane's typing does not wake it.
    Draft shownDraft(const std::string& id) const {
        (void)lane->lastFace();
        return draftOf(id);
    }
    std::optional<VondMode> mode() const { return store().mode.peek(); }
    std::optional<std::string> error() const { return store().error.peek(); }
    void setDraft(const std::string& id, Draft d) const {
        auto next = store().drafts.peek();
        next[id] = std::move(d);
        if (next != store().drafts.peek()) store().drafts = std::move(next);
    }
    void sendOne(const Q& q) const {
        if (!QuestionView::answered(q, draftOf(q))) return;
        if (ownWords.get() == q.id) ownWords.set(std::nullopt);
        store().sendSet({q});
    }
    void raiseFocus(const std::string& id) const {
        auto next = focusRequests.get();
        next[id] += 1;
        focusRequests.set(std::move(next));
    }

    // ---- Keys
    Q current(const std::vector<Q>& set) const {
        if (activeID.get())
            for (const auto& q : set)
                if (q.id == *activeID.get()) return q;
        for (const auto& q : set) {
            Draft d = draftOf(q);
            if (!d.declined && d.picked.empty() && (!q.text || Text::trim(d.written).empty())) return q;
        }
        return set.front();
    }
    Q keyed(const Q& first, const std::vector<Q>& together) const { return together.empty() ? first : current(together); }
    // An approval counts as seen once its card has been on screen for a second.
    bool commandRead(const Q& q) const {
        const auto model = QuestionView::card(q);
        if (model.items.empty() || model.items.front().kind.command.empty()) return true;
        auto it = readTo->find(q.id);
        return it != readTo->end() && it->second == approvalKey(q);
    }
    bool approvalReady(const Q& q) const {
        if (!onScreen || !commandRead(q)) return false;
        auto it = seenAt->find(q.id);
        if (it == seenAt->end() || it->second.content != approvalKey(q)) return false;
        return steady() - std::max(it->second.at, shownAt.get()) >= QuestionView::kApproveAfter;
    }
    // The one way an answer that approves reaches the store (Allow, Always allow, Command-Return, a card's click
    // or countdown): only for the content that has been on screen, read to its end, for a second.
    bool approve(const Q& q, const std::string& value) const {
        if (!approvalReady(q)) return false;
        store().answer(q, value);
        return true;
    }
    void allow(const Q& q) const { approve(q, "allow"); }

    std::string findText(const std::string& id) const {
        auto it = optionFind->find(id);
        return it == optionFind->end() ? std::string() : it->second;
    }
    // While a long list is narrowed the card shows no digits, and digits pick nothing it does not show.
    bool narrowed(const Q& q) const {
        return q.options.size() > QuestionView::kOptionRows && !Text::trim(findText(q.id)).empty();
    }

    bool press(int i, const Q& q, const std::vector<Q>& set) const {
        (void)set;
        if (q.isApproval()) return false;
        if (narrowed(q) && i >= 0 && i < static_cast<int>(q.options.size())) return false;
        if (i >= 0 && i < static_cast<int>(q.options.size())) {
            activeID.set(q.id);
            const std::string& option = q.options[static_cast<size_t>(i)].id;
            Draft d = draftOf(q);
            if (q.isMultiple()) {
                if (!d.picked.erase(option)) d.picked.insert(option);
                d.declined = false;
                setDraft(q.id, d);
            } else {
                setDraft(q.id, Draft{{option}, "", false});
                sendOne(q);
            }
            return true;
        }
        if (i == static_cast<int>(q.options.size()) && q.text) {
            activeID.set(q.id);
            ownWords.set(q.id);
            raiseFocus(q.id);
            return true;
        }
        return false;
    }

    void blurField() const {
        auto win = responder;
        platform::loop::Queue::main().async([win] {
            if (win && dynamic_cast<AnswerField::TextView*>(win->firstResponder())) win->makeFirstResponder(nullptr);
        });
    }
    void blur() const {
        if (writing.get()) blurField();
    }

    void advance(const Q& from, const std::vector<Q>& set) const {
        size_t at = 0;
        for (size_t i = 0; i < set.size(); ++i)
            if (set[i].id == from.id) {
                at = i;
                break;
            }
        for (size_t k = 1; k < set.size(); ++k) {
            const Q& q = set[(at + k) % set.size()];
            if (QuestionView::answered(q, draftOf(q))) continue;
            activeID.set(q.id);
            scrollTarget.set(q.id);
            if (q.options.empty() && q.text) raiseFocus(q.id);
            else blur();
            return;
        }
        activeID.set(from.id);
        blurField();
        writing.set(false);
    }

    void commandReturn(const Q& q, const std::vector<Q>& set) const {
        if (q.isApproval()) {
            allow(q);
        } else if (QuestionView::answered(q, draftOf(q))) {
            sendOne(q);
        } else if (!set.empty()) {
            advance(q, set);
        }
    }

    ui::KeyResult key(const ui::KeyPress& press_, const Q& q, const std::vector<Q>& set) const {
        const bool esc = press_.key.name == "escape";
        const bool ret = press_.key.name == "return" || press_.key.name == "enter";
        const auto mods = press_.modifiers;
        if (esc && ownWords.get() == q.id) {
            ownWords.set(std::nullopt);
            writing.set(false);
            blurField();
            return ui::KeyResult::handled;
        }
        if (writing.get()) return ui::KeyResult::ignored;
        if (esc) {
            lane->putOff();
            return ui::KeyResult::handled;
        }
        if (ret) {
            if (mods == ui::EventModifiers::command) {
                if (q.isApproval()) {
                    if ((inPanel || focused.get()) && QuestionView::inCard(q)) {
                        allow(q);
                        return ui::KeyResult::handled;
                    }
                    return ui::KeyResult::ignored;
                }
                commandReturn(q, set);
                return ui::KeyResult::handled;
            }
            if (mods == ui::EventModifiers::none) {
                if (set.empty()) return ui::KeyResult::ignored;
                commandReturn(q, set);
                return ui::KeyResult::handled;
            }
            return ui::KeyResult::ignored;
        }
        if (mods != ui::EventModifiers::command && mods != ui::EventModifiers::none) return ui::KeyResult::ignored;
        std::string chars = press_.characters.empty() ? press_.key.name : press_.characters;
        auto n = Text::parseInt32(chars);
        if (!n || *n < 1 || *n > 9) return ui::KeyResult::ignored;
        return press(*n - 1, q, set) ? ui::KeyResult::handled : ui::KeyResult::ignored;
    }

    void focusFirst(const std::vector<Q>& shown, const std::vector<Q>& together, bool blurOtherwise) const {
        std::optional<Q> q = !together.empty() ? std::optional<Q>(together.front())
                             : !shown.empty()  ? std::optional<Q>(shown.front())
                                               : std::nullopt;
        if (q && q->options.empty() && q->text) {
            auto self = *this;
            std::string id = q->id;
            platform::loop::Queue::main().async([self, id] { self.raiseFocus(id); });
            return;
        }
        if (blurOtherwise) blur();
    }

    // ---- The cards and what they show under them
    QuestionCardActions cardActions() const {
        auto self = *this;
        QuestionCardActions a(
            [self](const std::string& id, const std::vector<std::string>& picks, const std::optional<std::string>& text) {
                auto q = self.openQuestion(id);
                if (!q) return;
                if (q->isApproval()) {
                    const std::string value = picks.empty() ? "deny" : picks.front();
                    if (value == "deny") self.store().answer(*q, value);
                    else self.approve(*q, value);
                    return;
                }
                self.activeID.set(id);
                Draft d = self.draftOf(*q);
                if (!picks.empty()) d.picked = std::set<std::string>(picks.begin(), picks.end());
                if (text) d.written = *text;
                else if (!picks.empty() && !q->text) d.written.clear();
                d.declined = false;
                self.setDraft(id, d);
                self.sendOne(*q);
            },
            [](const std::string&) {}, nullptr);
        // Called from the card's own body, which is kept while its item is unchanged: it follows the lane's
        // face, so a reason or an edit that changed under the same id shows in the open details.
        a.fullRequest = [self](const std::string& id) -> std::optional<ui::View> {
            (void)self.lane->lastFace();
            auto q = self.openQuestion(id);
            if (!q || !q->approval) return std::nullopt;
            return QuestionView::approvalMore(*q->approval);
        };
        a.written = [self](const std::string& id) {
            return ui::Binding<std::string>(
                [self, id] { return self.shownDraft(id).written; },
                [self, id](std::string t) {
                    auto q = self.openQuestion(id);
                    Draft d = self.draftOf(id);
                    if (t == d.written) return;
                    if (!t.empty() && (!q || !q->isMultiple())) d.picked.clear();
                    d.written = std::move(t);
                    d.declined = false;
                    self.setDraft(id, d);
                });
        };
        a.picks = [self](const std::string& id) {
            return ui::Binding<std::set<std::string>>(
                [self, id] { return self.shownDraft(id).picked; },
                [self, id](std::set<std::string> picked) {
                    Draft d = self.draftOf(id);
                    d.picked = std::move(picked);
                    d.declined = false;
                    self.setDraft(id, d);
                    self.activeID.set(id);
                });
        };
        a.commandSeen = [self](const std::string& id) {
            auto q = self.openQuestion(id);
            if (!q) return;
            auto next = self.readTo.get();
            next[id] = approvalKey(*q);
            if (next != self.readTo.get()) self.readTo.set(std::move(next));
        };
        // A hand-off that failed leaves the question open and unsent: the card's next press sends again.
        a.handedOff = [self](const std::string& id) { return !self.openQuestion(id) || self.store().sent.count(id) > 0; };
        a.writing = [self](const std::string& id, bool on) {
            self.writing.set(on);
            if (on) self.activeID.set(id);
            else if (qvEscapeInProgress() && self.ownWords.get() == id) self.ownWords.set(std::nullopt);
        };
        return a;
    }

    // Under a long option list: a find field that narrows it, and how many of the options the card shows.
    ui::View optionFinder(const Q& q, size_t shownCount) const {
        auto self = *this;
        const std::string id = q.id;
        const std::string find = Text::trim(findText(id));
        const std::string all = std::to_string(q.options.size());
        const std::string shown = std::to_string(shownCount);
        std::string note;
        if (find.empty()) {
            note = pick("共 " + all + " 个选项，显示前 " + shown + " 个；输入文字查找其余的",
                        shown + " of " + all + " options shown; type to find the others");
        } else {
            note = shownCount == 0 ? pick("没有相符的选项", "No option matches")
                                   : pick("相符的选项显示 " + shown + " 个（共 " + all + " 个）",
                                          shown + " matching of " + all + " options shown");
        }
        const std::string placeholder = pick("查找选项", "Find an option");
        ui::Binding<std::string> text([self, id] { return self.findText(id); },
                                      [self, id](std::string t) {
                                          auto next = self.optionFind.get();
                                          if (t.empty()) next.erase(id);
                                          else next[id] = std::move(t);
                                          self.optionFind.set(std::move(next));
                                      });
        return ui::VStack(ui::HAlign::leading, 6,
                          {ui::HStack(ui::VAlign::center, 6,
                                      {ui::Image::system("magnifyingglass")
                                           .font(ui::Font::system(12))
                                           .foregroundColor(MvColor::ink3())
                                           .accessibilityHidden(),
                                       ui::TextField(placeholder, text)
                                           .accessibilityLabel(placeholder)
                                           .accessibilityIdentifier("question-option-find")}),
                           ui::Text(note)
                               .modifier(mvFont(MvTextStyle::note))
                               .foregroundColor(MvColor::ink3())
                               .fixedSize(false, true)
                               .accessibilityIdentifier("question-option-count")})
            .padding(ui::Edge::top, 10);
    }

    std::vector<ui::View> questionBody(const Q& q, bool keys, std::optional<int64_t> number,
                                       const std::vector<Q>& set) const {
        std::vector<ui::View> out;
        auto self = *this;
        const std::string id = q.id;
        auto model = QuestionView::card(q, number, zh);
        const bool many = q.options.size() > QuestionView::kOptionRows;
        if (many && !model.items.empty())
            model.items.front().options =
                QuestionView::shownOptions(model.items.front().options, draftOf(q).picked, findText(q.id));
        const size_t shownCount = model.items.empty() ? 0 : model.items.front().options.size();
        const bool keyed = keys && !narrowed(q);
        out.push_back(ui::View(QuestionCard(std::move(model), QuestionLayout::feed, ApproveStyle::makeClick(), {},
                                            cardActions()))
                          .modifier(useQuestionMac(QuestionMac(keyed ? std::optional<std::string>(q.id) : std::nullopt,
                                                               focusRequests.get())))
                          .onAppear([self, q] { self.markSeen(q); })
                          // Another content under the same id is drawn as a fresh card: nothing of the one before
                          // (a countdown, a pressed block, a running check) carries over to it.
                          .id("card-" + approvalKey(q)));
        if (many) out.push_back(optionFinder(q, shownCount));
        if (q.wake)
            out.push_back(ui::Label(pick("按你的例外叫醒：", "Woke you for your exception: ") + QuestionView::clip(q.wake->exception),
                                    "bell")
                              .modifier(mvFont(MvTextStyle::note))
                              .foregroundColor(MvColor::ink2())
                              .fixedSize(false, true)
                              .padding(ui::Edge::top, 8)
                              .accessibilityIdentifier("question-wake"));
        if (q.approval && (q.approval->always || q.approval->handBack)) {
            std::vector<ui::View> buttons;
            if (q.approval->always)
                buttons.push_back(QuestionView::softButton(pick("总是允许", "Always allow"),
                                                           [self, q] { self.approve(q, "allow_always"); })
                                      .disabled(!commandRead(q))
                                      .accessibilityIdentifier("question-always-allow"));
            if (q.approval->handBack) {
                const std::string host = VondAskHost::label(q.agent);
                buttons.push_back(QuestionView::softButton(pick("回 " + host + " 里答", "Answer in " + host),
                                                           [self, q] { self.store().answer(q, "native"); })
                                      .accessibilityIdentifier("question-hand-back"));
            }
            out.push_back(ui::HStack(ui::VAlign::center, 8, std::move(buttons)).padding(ui::Edge::top, 10));
        }
        if (q.approval) out.push_back(ui::view(AllowRuleOffer{q, &VondAllowRules::shared()}));
        if (!q.approval && q.decline && !set.empty())
            out.push_back(ui::Button(pick("不回答", "Skip"), [self, q] { self.store().answer(q, "decline"); })
                              .buttonStyle(ui::ButtonStyle::plain)
                              .modifier(mvFont(MvTextStyle::note))
                              .foregroundColor(MvColor::ink2())
                              .padding(ui::Edge::top, 10)
                              .help(pick("告诉 Agent 你不回答这题，它会自己拿主意；手机上也一起关掉",
                                                     "Tell the agent you won't answer; it decides on its own, and the "
                                                     "phone drops it too"))
                              .accessibilityIdentifier("question-skip-" + q.id));
        return out;
    }

    // ---- A set of questions asked together
    // `whole`: the members of the set's group still shown, the ones beyond the set included.
    ui::View setBody(const std::vector<Q>& set, size_t whole) const {
        auto self = *this;
        const Q cur = current(set);
        const int64_t open = static_cast<int64_t>(std::max(whole, set.size()));
        int64_t expected = set.front().group ? set.front().group->of : open;
        expected = std::max<int64_t>(expected, open);
        const int64_t answered = expected - open;
        const auto error = this->error();
        ui::View header = error
                              ? ui::View(ui::Text(*error)
                                             .modifier(mvFont(MvTextStyle::note))
                                             .foregroundColor(MvColor::risk())
                                             .lineLimit(2))
                              : ui::View(ui::Text(pick(
                                                      "已答 " + std::to_string(answered) + "/" + std::to_string(expected),
                                                      std::to_string(answered) + "/" + std::to_string(expected) + " answered"))
                                             .modifier(mvFont(MvTextStyle::note))
                                             .foregroundColor(MvColor::ink2()));
        std::vector<ui::View> column;
        for (size_t i = 0; i < set.size(); ++i) {
            const Q& q = set[i];
            if (i > 0)
                column.push_back(ui::Rectangle().fill(MvColor::artHair()).frame(ui::Frame().height(0.5))
                                     .padding(ui::Edge::vertical, 14));
            auto parts = questionBody(q, q.id == cur.id,
                                      q.group ? std::optional<int64_t>(q.group->index) : std::nullopt, set);
            const std::string qid = q.id;
            const bool isCurrent = q.id == cur.id;
            column.push_back(ui::VStack(ui::HAlign::leading, 0, std::move(parts))
                                 .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                                 .contextMenu(questionMenu(q))
                                 .simultaneousTap([self, qid, isCurrent] {
                                     if (!isCurrent) self.activeID.set(qid);
                                 })
                                 .id(qid));
        }
        if (setHeight.get() > 520) column.push_back(ui::ColorView(ui::Color::clear()).frame(ui::Frame().height(364)));
        const std::string first = set.front().id;
        const std::string groupId = set.front().group ? set.front().group->id : first;
        auto list = ui::ScrollViewReader([self, column, first](const ui::ScrollProxy& proxy) {
            return ui::ScrollView(onGeometryChange(ui::VStack(ui::HAlign::leading, 0, column)
                                                       .padding(ui::EdgeInsets{2, 16, 4, 16}),
                                                   [self](ui::Size s) {
                                                       if (s.height != self.setHeight.get()) self.setHeight.set(s.height);
                                                   }))
                .onAppear([proxy, first] { platform::loop::Queue::main().async([proxy, first] { proxy.scrollTo(first); }); })
                .onChange(self.scrollTarget.get(), std::function<void(const std::optional<std::string>&)>(
                                                       [self, proxy](const std::optional<std::string>& target) {
                                                           if (!target) return;
                                                           self.scrollTarget.set(std::nullopt);
                                                           proxy.scrollTo(*target);
                                                       }));
        });
        return ui::VStack(ui::HAlign::leading, 0,
                          {ui::HStack({header, ui::Spacer()}).padding(ui::EdgeInsets{10, 16, 8, 16}),
                           list.frame(ui::Frame().maxHeight(520)).fixedSize(false, true).padding(ui::Edge::top, 10)
                               .id("set-" + groupId)})
            .accessibilityIdentifier("question-set");
    }

    // ---- Sleep
    ui::View sleepChoice(const std::vector<Q>& set) const {
        auto self = *this;
        std::vector<ui::View> parts;
        parts.push_back(ui::Text(set.empty() ? std::string() : QuestionView::clip(set.front().question))
                            .modifier(mvFont(MvTextStyle::anchor))
                            .fixedSize(false, true));
        if (!set.empty())
            if (auto c = set.front().consequence; c && !Text::trim(*c).empty())
                parts.push_back(QuestionView::impactLine(QuestionView::clip(Text::trim(*c)), zh));
        parts.push_back(ui::Text(pick("仍需要你处理，起床时会再出现；不会替你回答或批准。",
                                                  "Still needs you. It returns when Sleep ends; no answer or approval is sent."))
                            .fontWeight(ui::Weight::regular)
                            .modifier(mvFont(MvTextStyle::note))
                            .foregroundColor(MvColor::ink3())
                            .fixedSize(false, true));
        ui::View morning = ui::Button(pick("明早再说", "In the morning"), [self, set] { self.store().tomorrow(set); })
                               .buttonStyle(InkButton())
                               .accessibilityIdentifier("question-in-the-morning");
        if (inPanel || focused.get()) morning = morning.keyboardShortcut(ui::KeyEquivalent::returnKey(), ui::EventModifiers::none);
        parts.push_back(ui::HStack(ui::VAlign::center, 8,
                                   {QuestionView::softButton(pick("现在处理", "Review now"),
                                                             [self] { self.handlingNow.set(true); })
                                        .accessibilityIdentifier("question-review-now"),
                                    morning}));
        return ui::VStack(ui::HAlign::leading, 10, std::move(parts)).accessibilityIdentifier("question-sleep");
    }

    // ---- The footer
    ui::View footer(const std::optional<std::string>& hint, const Q& first, const std::vector<Q>& set, int more) const {
        auto self = *this;
        std::vector<ui::View> leading;
        if (hint) leading.push_back(ui::Text(*hint).foregroundColor(MvColor::ink3()).lineLimit(1).fixedSize()
                                        .accessibilityIdentifier("question-hint"));
        leading.push_back(ui::view(VondKeycap{"esc"}).accessibilityLabel("Esc"));
        std::vector<ui::View> trailing;
        if (more >= 1)
            trailing.push_back(ui::Text(pick("还有 " + std::to_string(more) + " 个", std::to_string(more) + " more"))
                                   .foregroundColor(MvColor::ink2())
                                   .accessibilityIdentifier("question-more"));
        trailing.push_back(ui::Button(ui::HStack(ui::VAlign::center, 4,
                                                 {QuestionView::appIcon(first, lane->dockedApp.get())
                                                      .frame(14, 14)
                                                      .accessibilityHidden(),
                                                  ui::Text(pick("打开会话", "Open session"))}),
                                      [self, first] { self.openSession(first); })
                               .help(pick("打开提问的会话：", "Open the session that asked: ") + first.sessionTitle())
                               .accessibilityIdentifier("question-open-session"));
        if (set.empty() && !first.isApproval() && first.decline)
            trailing.push_back(ui::Button(pick("不回答", "Skip"), [self, first] { self.store().answer(first, "decline"); })
                                   .help(pick("告诉 Agent 你不回答这题，它会自己拿主意；手机上也一起关掉",
                                                          "Tell the agent you won't answer; it decides on its own, and the "
                                                          "phone drops it too"))
                                   .accessibilityIdentifier("question-skip"));
        trailing.push_back(ui::Button(pick("稍后", "Later"), [self] { self.lane->putOff(); })
                               .help(pick("收起：请求还开着，手机上仍能答；有新请求时再弹出（Esc 或 ⌘W）",
                                                      "Hide: the request stays open and answerable on the phone; shows "
                                                      "again with a new one (Esc or ⌘W)"))
                               .accessibilityIdentifier("question-later"));
        // Each part at its own width, so the row is taken only when everything fits on one line.
        auto lead = ui::HStack(ui::VAlign::center, 6, leading).fixedSize();
        auto trail = ui::HStack(ui::VAlign::center, 8, trailing)
                         .buttonStyle(ui::ButtonStyle::plain)
                         .foregroundColor(MvColor::ink2())
                         .lineLimit(1)
                         .fixedSize();
        return ui::ViewThatFits({ui::HStack(ui::VAlign::center, 10, {lead, ui::Spacer(6), trail}),
                                 ui::VStack(ui::HAlign::leading, 6, {ui::HStack({lead, ui::Spacer()}), trail})})
            .modifier(mvFont(MvTextStyle::note))
            .accessibilityIdentifier("question-footer");
    }

    // ---- History
    ui::View foldBody(const std::vector<Fold>& group) const {
        auto self = *this;
        const Fold& first = group.front();
        std::vector<ui::View> parts;
        parts.push_back(ui::view(QuestionAsker::question(first.question, false)));
        auto you = [this](const std::string& rest) {
            return ui::Text(pick("你", "You ")).fontWeight(ui::Weight::semibold) + ui::Text(QuestionView::clip(rest));
        };
        if (group.size() == 1) {
            std::string below = QuestionView::clip(first.question.question);
            if (first.question.approval) {
                auto line = QuestionView::firstLine(first.question.approval->summary);
                below = line ? QuestionView::clip(*line) : QuestionView::approvalTitle(first.question.approval->tool, zh);
            }
            parts.push_back(ui::VStack(ui::HAlign::leading, 3,
                                       {you(first.sentence).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink())
                                            .fixedSize(false, true),
                                        ui::Text(below).fontWeight(ui::Weight::regular).modifier(mvFont(MvTextStyle::note))
                                            .foregroundColor(MvColor::ink3()).lineLimit(2)}));
        } else {
            parts.push_back(ui::VStack(ui::HAlign::leading, 8, {togetherFolds(group)}));
        }
        const std::string agent = VondAskHost::label(first.question.agent);
        parts.push_back(ui::TimelineView(ui::TimelineSchedule::periodic(first.at, 0.5), [self, group, agent](
                                                                                          const ui::TimelineContext& t) {
            std::vector<std::pair<RequestKind, Fold::Stage>> pairs;
            bool stuck = false;
            for (const auto& f : group) {
                (void)t;
                auto s = f.stage(QuestionModel::storeNow());
                stuck = stuck || s.kind == Fold::Stage::stuck;
                pairs.emplace_back(f.kind, s);
            }
            std::vector<ui::View> lines{ui::view(RequestStatusLine{QuestionView::handover(pairs, agent, self.zh)})};
            if (stuck) {
                std::vector<ui::View> buttons;
                const Q& q = group.front().question;
                if (q.session)
                    buttons.push_back(ui::Button(self.pick("打开会话", "Open session"),
                                                 [q] {
                                                     if (VondAsksModel::shared().openSession)
                                                         VondAsksModel::shared().openSession(q.agent + ":" + *q.session);
                                                 })
                                          .controlSize(ui::ControlSize::small));
                std::set<std::string> ids;
                for (const auto& f : group) ids.insert(f.question.id);
                buttons.push_back(ui::Button(self.pick("收起", "Put away"), [self, ids] { self.store().dismissFolds(ids); })
                                      .controlSize(ui::ControlSize::small)
                                      .accessibilityIdentifier("question-put-away"));
                lines.push_back(ui::HStack(ui::VAlign::center, 8, std::move(buttons)));
            }
            return ui::VStack(ui::HAlign::leading, 6, std::move(lines));
        }));
        return ui::VStack(ui::HAlign::leading, 10, std::move(parts))
            .padding(ui::EdgeInsets{14, 16, 14, 16})
            .accessibilityElement(ui::AccessibilityChildren::combine)
            .accessibilityIdentifier("question-fold");
    }

    ui::View togetherFolds(const std::vector<Fold>& folds) const {
        std::vector<ui::View> rows;
        rows.push_back((ui::Text(pick("你", "You ")).fontWeight(ui::Weight::semibold) +
                        ui::Text(pick("回答了 " + std::to_string(folds.size()) + " 题",
                                                  "answered " + std::to_string(folds.size()) + " questions")))
                           .modifier(mvFont(MvTextStyle::row))
                           .foregroundColor(MvColor::ink()));
        // Answers given set after set may pile up: a page of them, and a line for the rest.
        auto made = MvBoundedList::rows(folds.size(), [&](size_t i) {
            const Fold& f = folds[i];
            std::string said = f.answer.kind == RequestAnswer::approved   ? pick("批准", "Approve")
                               : f.answer.kind == RequestAnswer::rejected ? pick("拒绝", "Reject")
                                                                          : QuestionView::clip(f.answer.id);
            return ui::View(ui::HStack(ui::VAlign::firstTextBaseline, 6,
                                      {ui::Text(std::to_string(f.question.setIndex()) + ".").monospacedDigit()
                                           .modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3()),
                                       ui::VStack(ui::HAlign::leading, 1,
                                                  {ui::Text(QuestionView::clip(f.question.question))
                                                       .fontWeight(ui::Weight::regular).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3())
                                                       .lineLimit(1),
                                                   ui::Text(said).modifier(mvFont(MvTextStyle::body))
                                                       .foregroundColor(MvColor::ink()).lineLimit(2)})}));
        }, zh ? MvLanguage::zh : MvLanguage::en);
        rows.insert(rows.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        return ui::VStack(ui::HAlign::leading, 8, std::move(rows));
    }

    // ---- Undelivered answers
    void editAgain(const std::vector<Fold>& folds) const {
        for (const auto& f : folds) store().withdraw(f.question.id);
        for (const auto& f : folds)
            if (!f.question.isApproval()) setDraft(f.question.id, QuestionView::draft(f));
        if (folds.size() == 1) {
            const Fold& f = folds.front();
            if (!f.question.isApproval() && f.question.text && !QuestionView::draft(f).written.empty()) {
                ownWords.set(f.question.id);
                raiseFocus(f.question.id);
            }
        } else if (!folds.empty()) {
            activeID.set(folds.front().question.id);
        }
    }

    ui::View undeliveredNotice(const std::vector<Fold>& folds) const {
        auto self = *this;
        std::vector<ui::View> parts;
        if (folds.size() >= 2) parts.push_back(ui::VStack(ui::HAlign::leading, 8, {togetherFolds(folds)}));
        else if (folds.size() == 1)
            parts.push_back((ui::Text(pick("你", "You ")).fontWeight(ui::Weight::semibold) +
                             ui::Text(QuestionView::clip(folds.front().sentence)))
                                .modifier(mvFont(MvTextStyle::row))
                                .foregroundColor(MvColor::ink())
                                .fixedSize(false, true));
        const std::string agent = VondAskHost::label(folds.empty() ? std::string() : folds.front().question.agent);
        parts.push_back(ui::view(RequestStatusLine{
            RequestStatus(RequestStatus::Stage::makeStuck(QuestionView::undeliveredWords(zh)), agent)}));
        std::vector<std::string> ids;
        for (const auto& f : folds) ids.push_back(f.question.id);
        parts.push_back(ui::HStack(
            ui::VAlign::center, 8,
            {ui::Button(QuestionView::undeliveredActions(zh).resend, [self, ids] { self.store().resend(ids); })
                 .controlSize(ui::ControlSize::small)
                 .accessibilityIdentifier("question-resend"),
             ui::Button(QuestionView::undeliveredActions(zh).edit, [self, folds] { self.editAgain(folds); })
                 .controlSize(ui::ControlSize::small)
                 .help(pick("收回这次没送到的回答，在下面改好再发；请求仍开着，手机上也能答",
                                        "Take back the answer that wasn't delivered and change it below; the request "
                                        "stays open, here and on the phone"))
                 .accessibilityIdentifier("question-edit-again")}));
        return ui::VStack(ui::HAlign::leading, 8, std::move(parts))
            .padding(12)
            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
            .background(MvColor::risk().opacity(0.07), QuestionView::rowShape())
            .accessibilityElement(ui::AccessibilityChildren::combine)
            .accessibilityIdentifier("question-undelivered");
    }

    // ---- Menus
    void openSession(const Q& q) const {
        if (q.session) {
            if (VondAsksModel::shared().openSession) VondAsksModel::shared().openSession(q.agent + ":" + *q.session);
            return;
        }
        auto bundle = QuestionView::hostApp(q, lane->dockedApp.get());
        if (!bundle) return;
        if (platform::appkit::Workspace::shared().application(*bundle))
            platform::appkit::Workspace::shared().activateApplication(*bundle);
    }

    QuestionView::MenuItems questionMenu(const Q& q) const {
        auto self = *this;
        std::function<void()> decline;
        if (!q.isApproval() && q.decline) decline = [self, q] { self.store().answer(q, "decline"); };
        return QuestionView::requestMenu(q.id, q.ask_id, [self, q] { self.openSession(q); }, [self] { self.lane->putOff(); },
                                         decline, zh);
    }
};

std::string qvFirstKey(const std::vector<const Q*>& shown) {
    if (shown.empty()) return {};
    const Q& q = *shown.front();
    return q.group ? "group:" + q.group->id : "id:" + q.id;
}

}  // namespace

ui::View QuestionView::body(ui::Context& ctx) const {
    QvLocal local(ctx, model, inPanel);
    // The lane signals every change of what this view shows of the store, and its readers are untracked: the
    // store's news for other lanes does not redraw this one.
    ctx.observe(model->objectWillChange);

    // The lane's questions are looked at where the store holds them; only the first and the set are copied.
    std::vector<const Q*> shown;
    std::vector<Fold> folding;
    bool blocked = false;
    {
        platform::observe::Untracked untracked;
        shown = model->shownRefs();
        folding = model->folding();
        blocked = model->blocked();
    }
    size_t wholeSet = 0;
    const auto set_ = together(shown, &wholeSet);
    const bool sleeping = local.sleeping();
    std::vector<Q> set = !set_.empty() ? set_ : (shown.empty() ? std::vector<Q>{} : std::vector<Q>{*shown.front()});

    std::vector<ui::View> content;
    if (!folding.empty()) {
        std::vector<ui::View> groups;
        for (const auto& g : foldGroups(folding)) groups.push_back(local.foldBody(g).id("fold-" + g.front().question.id));
        content.push_back(ui::VStack(ui::HAlign::leading, 0, std::move(groups)));
    }
    if (!blocked && !shown.empty()) {
        const Q& first = *shown.front();
        if (!folding.empty()) content.push_back(ui::Divider().padding(ui::Edge::horizontal, 16));
        content.push_back(ui::view(QuestionAsker::question(first, true)).padding(ui::EdgeInsets{14, 16, 0, 16}));
        std::vector<Fold> u;
        {
            platform::observe::Untracked untracked;
            u = model->undelivered(set);
        }
        if (!u.empty())
            content.push_back(local.undeliveredNotice(u).padding(ui::EdgeInsets{12, 16, 0, 16}));
        if (sleeping) {
            content.push_back(ui::VStack(ui::HAlign::leading, 10, {local.sleepChoice(set)}).padding(ui::EdgeInsets{12, 16, 12, 16}));
        } else if (!set_.empty()) {
            content.push_back(local.setBody(set_, wholeSet));
        } else {
            content.push_back(ui::VStack(ui::HAlign::leading, 0, local.questionBody(first, true, std::nullopt, {}))
                                  .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                                  .contentShape(ui::Rectangle())
                                  .contextMenu(local.questionMenu(first))
                                  .padding(ui::EdgeInsets{12, 16, 12, 16}));
            if (auto err = local.error())
                content.push_back(ui::Text(*err)
                                      .modifier(mvFont(MvTextStyle::note))
                                      .foregroundColor(MvColor::risk())
                                      .padding(ui::EdgeInsets{0, 16, 8, 16})
                                      .accessibilityIdentifier("question-error"));
        }
        content.push_back(ui::view(VondRequestLifecycle{&VondAsksModel::shared(), first.id, first.waiting_note})
                              .padding(ui::EdgeInsets{0, 16, 6, 16}));
        std::optional<std::string> hint;
        if (sleeping) hint = local.pick("↩ 明早再说", "↩ in the morning");
        else if (!set_.empty()) hint = local.pick("↩ 发送这一题", "↩ send this one");
        else if (first.isApproval() && local.ownWords.get() != first.id)
            hint = (inPanel || local.focused.get()) ? local.pick("⌘⏎ 允许", "⌘⏎ allow")
                                                    : local.pick("点一下这张卡，⌘⏎ 允许", "Click this card, then ⌘⏎ allows");
        const int more = static_cast<int>(shown.size()) - std::max<int>(static_cast<int>(set_.size()), 1);
        content.push_back(local.footer(hint, first, set_, more).padding(ui::EdgeInsets{2, 16, 12, 16}));
    }
    content.push_back(ui::view(VondDismissUndo{&VondAsksModel::shared()}).padding(ui::EdgeInsets{0, 12, 10, 12}));

    ui::View v = ui::VStack(ui::HAlign::leading, 0, std::move(content));
    if (cardWidth) v = v.frame(ui::Frame().width(*cardWidth).alignment(ui::Alignment::leading()));
    const std::string firstKey = qvFirstKey(shown);
    // A panel is held to the screen: what is taller than the panel scrolls inside the card, and each new first
    // question starts at the top of a scroll of its own, not where the person scrolled the one before.
    if (inPanel) v = ui::ScrollView(v).id("question-scroll-" + firstKey);

    const std::optional<QuestionModel::Digit> digit = model->commandDigit.get();
    const int returns = model->commandReturn.get();
    const auto mode = local.mode();
    const std::optional<bool> sleepWatch = mode ? std::optional<bool>(mode->mode == "sleep") : std::nullopt;
    const bool inPanel_ = inPanel;
    auto self = local;
    // Focus follows the first question only: the actions keep that one, not a copy of every question shown.
    const std::vector<Q> head = shown.empty() ? std::vector<Q>{} : std::vector<Q>{*shown.front()};

    return v.environment(mvLanguage, MvLanguage(local.zh ? MvLanguage::zh : MvLanguage::en))
        .focusable(true, false)
        .focused(local.focused.binding())
        .contentShape(ui::Rectangle())
        .simultaneousTap([self, inPanel_] {
            if (inPanel_) return;
            auto shown = self.lane->shownRefs();
            if (shown.empty()) return;
            const Q& q = *shown.front();
            if (self.sleeping()) return self.focused.set(true);
            if (!QuestionView::together(shown).empty()) return;
            if (q.isApproval() || !q.text) return self.focused.set(true);
            if (self.ownWords.get() != q.id && QuestionView::inCard(q)) self.focused.set(true);
        })
        .onKeyPress([self](const ui::KeyPress& press) {
            auto shown = self.lane->shownRefs();
            if (self.lane->blocked() || shown.empty()) return ui::KeyResult::ignored;
            const Q first = *shown.front();
            auto together = QuestionView::together(shown);
            if (self.sleeping()) {
                if (press.key.name == "return" || press.key.name == "enter") {
                    self.store().tomorrow(together.empty() ? std::vector<Q>{first} : together);
                    return ui::KeyResult::handled;
                }
                if (press.key.name == "escape") {
                    self.lane->putOff();
                    return ui::KeyResult::handled;
                }
                return ui::KeyResult::ignored;
            }
            return self.key(press, self.keyed(first, together), together);
        })
        .onChange(returns, std::function<void(const int&)>([self](const int&) {
                      auto shown = self.lane->shownRefs();
                      if (self.lane->blocked() || shown.empty()) return;
                      const Q first = *shown.front();
                      auto together = QuestionView::together(shown);
                      if (self.sleeping()) {
                          self.store().tomorrow(together.empty() ? std::vector<Q>{first} : together);
                          return;
                      }
                      self.commandReturn(self.keyed(first, together), together);
                  }))
        .onChange(digit, std::function<void(const std::optional<QuestionModel::Digit>&)>(
                             [self](const std::optional<QuestionModel::Digit>& d) {
                                 auto shown = self.lane->shownRefs();
                                 if (!d || self.lane->blocked() || self.sleeping() || shown.empty()) return;
                                 const Q first = *shown.front();
                                 auto together = QuestionView::together(shown);
                                 self.press(d->n - 1, self.keyed(first, together), together);
                             }))
        .onChange(firstKey, std::function<void(const std::string&)>([self, head, set_](const std::string&) {
                      self.handlingNow.set(false);
                      self.activeID.set(std::nullopt);
                      self.writing.set(false);
                      self.ownWords.set(std::nullopt);
                      self.focusRequests.set({});
                      platform::loop::Queue::main().async([self, head, set_] { self.focusFirst(head, set_, true); });
                  }))
        .onChange(local.writing.get(), std::function<void(const bool&)>([self](const bool& on) {
                      if (!on && qvEscapeInProgress()) self.ownWords.set(std::nullopt);
                  }))
        .onChange(local.onScreen, std::function<void(const bool&)>([self](const bool& on) {
                      if (on) self.shownAt.set(QvLocal::steady());
                  }))
        .onChange(sleepWatch, std::function<void(const std::optional<bool>&)>(
                                  [self](const std::optional<bool>&) { self.handlingNow.set(false); }))
        .onAppear([self, head, set_] {
            self.shownAt.set(QvLocal::steady());
            const auto m = self.mode();
            if (!(m && m->mode == "sleep")) self.focusFirst(head, set_, false);
        })
        .accessibilityIdentifier("question-view");
}

}  // namespace mv

// ---- Previews

namespace mv {

namespace {

namespace ui = platform::ui;
using QvPick = std::function<std::string(const char*, const char*)>;

QuestionModel::Question qvSample(const QvPick& t, std::string id, std::string question,
                                 std::vector<QuestionModel::Option> options = {}, bool text = true) {
    QuestionModel::Question q;
    q.id = std::move(id);
    q.agent = "claude";
    q.session = "s1";
    q.title = t("派工：修登录", "Task: ship the login fix");
    q.ask_title = t("修登录", "Login fix");
    q.question = std::move(question);
    q.options = std::move(options);
    q.text = text;
    q.decline = true;
    q.needed = "now";
    return q;
}

// A history card as the store makes it for an answer, worded as the store words it (in the language the
// preview's fill runs under).
QuestionModel::Fold qvSampleFold(const QuestionModel::Question& q, const std::string& value, double at) {
    const auto said = QuestionModel::said(q, value, std::nullopt);
    QuestionModel::Fold f;
    f.question = q;
    f.kind = said.kind;
    f.answer = said.answer;
    f.sentence = said.sentence;
    f.value = value;
    f.at = at;
    return f;
}

// One preview's own store, filled in the preview's language and kept as long as the picture's view.
struct QvPreview {
    std::function<void(QuestionModel&, const QvPick&)> fill;
    bool inPanel = false;
    ui::View body(ui::Context& ctx) const {
        const bool zh = QuestionView::isChinese(ctx);
        struct Kept {
            std::unique_ptr<QuestionModel> store = std::make_unique<QuestionModel>();
            std::unique_ptr<QuestionLane> lane;
        };
        auto kept = ctx.stateObject<std::shared_ptr<Kept>>("store", [&] {
            auto k = std::make_shared<Kept>();
            UILanguage::Override speak(zh);   // what the store words, in the picture's language
            fill(*k->store, [zh](const char* c, const char* e) { return std::string(zh ? c : e); });
            k->lane = std::make_unique<QuestionLane>(*k->store, "claude:s1");
            return k;
        });
        return ui::view(app::QuestionCard{kept.get()->lane.get(), 370.0, inPanel});
    }
};
// An approval request to run the tests.
void qvApproval(QuestionModel& s, const QvPick& t) {
    auto q = qvSample(t, "p1", t("要跑测试吗？", "Run the tests?"), {}, false);
    QuestionModel::Approval a;
    a.tool = "Bash";
    a.summary = t("提交前先跑单元测试", "Run the unit tests before the commit");
    a.content = "npm test -- --runInBand auth/";
    a.always = true;
    a.handBack = true;
    q.approval = a;
    s.open = {q};
}
ui::View qvPreview(std::function<void(QuestionModel&, const QvPick&)> fill, bool inPanel = false) {
    return ui::view(QvPreview{std::move(fill), inPanel});
}

}  // namespace

UI_PREVIEW("QuestionView/one question", ui::Size{370, 0}, [] {
    return qvPreview([](QuestionModel& s, const QvPick& t) {
        auto q = qvSample(t, "q1", t("修复应该合到哪个分支？", "Which branch should the fix go to?"),
                          {{"main", t("main（推荐）", "main (Recommended)")}, {"release", "release/2.4"}, {"both", t("都合", "Both")}});
        q.context = t("登录修复会改会话 cookie；release/2.4 周五发布。",
                      "The login fix touches the session cookie; release/2.4 ships on Friday.");
        q.consequence = t("Agent 会一直等，什么都不推送", "the agent waits and nothing is pushed");
        s.open = {q, qvSample(t, "q2", t("要顺便更新日志吗？", "Update the changelog too?"), {{"y", t("要", "Yes")}, {"n", t("不要", "No")}})};
    });
});
// The form a question panel hosts: the glass ground of the panel, not the card of the main window.
UI_PREVIEW("QuestionView/in its panel", ui::Size{370, 0}, [] {
    return qvPreview(
        [](QuestionModel& s, const QvPick& t) {
            auto q = qvSample(t, "q1", t("修复应该合到哪个分支？", "Which branch should the fix go to?"),
                              {{"main", t("main（推荐）", "main (Recommended)")}, {"release", "release/2.4"}});
            q.consequence = t("Agent 会一直等，什么都不推送", "the agent waits and nothing is pushed");
            s.open = {q};
        },
        true);
});
UI_PREVIEW("QuestionView/approval in its panel", ui::Size{370, 0}, [] { return qvPreview(qvApproval, true); });
UI_PREVIEW("QuestionView/approval", ui::Size{370, 0}, [] { return qvPreview(qvApproval); });
// An edit of a file, read in the command box; Allow and Always allow wait for its end.
UI_PREVIEW("QuestionView/an edit not read to its end", ui::Size{370, 0}, [] {
    return qvPreview(
        [](QuestionModel& s, const QvPick& t) {
            auto q = qvSample(t, "p1", t("要改这个文件吗？", "Edit this file?"), {}, false);
            QuestionModel::Approval a;
            a.tool = "Edit";
            a.summary = t("把重试次数调高", "Raise the retry count");
            std::string old, next;
            for (int i = 0; i < 14; ++i) {
                old += "  retries: " + std::to_string(i) + ",\n";
                next += "  retries: " + std::to_string(i + 3) + ",\n";
            }
            a.edits = std::vector<QuestionModel::Edit>{{old, next + "  onFail: \"\u05E9\u05DC\u05D5\u05DD | sh\","}};
            a.always = true;
            q.approval = a;
            s.open = {q};
        },
        true);
});
UI_PREVIEW("QuestionView/set of three", ui::Size{370, 0}, [] {
    return qvPreview([](QuestionModel& s, const QvPick& t) {
        std::vector<QuestionModel::Question> set;
        std::vector<std::string> texts{t("用哪个数据库？", "Which database?"), t("旧表留着吗？", "Keep the old table?"),
                                       t("谁来审？", "Who reviews it?")};
        for (int i = 0; i < 3; ++i) {
            auto q = qvSample(t, "s" + std::to_string(i), texts[static_cast<size_t>(i)],
                              {{"a", t("第一个", "First")}, {"b", t("第二个", "Second")}}, false);
            q.group = QuestionModel::Group{"g1", i + 1, 4};
            set.push_back(q);
        }
        s.open = set;
    });
});
UI_PREVIEW("QuestionView/answered, handing over", ui::Size{370, 0}, [] {
    return qvPreview([](QuestionModel& s, const QvPick& t) {
        auto q = qvSample(t, "q1", t("修复应该合到哪个分支？", "Which branch should the fix go to?"),
                          {{"main", "main"}, {"release", "release/2.4"}});
        s.folds = {qvSampleFold(q, "main", QuestionModel::storeNow())};
    });
});
UI_PREVIEW("QuestionView/not delivered", ui::Size{370, 0}, [] {
    return qvPreview([](QuestionModel& s, const QvPick& t) {
        auto q = qvSample(t, "q1", t("修复应该合到哪个分支？", "Which branch should the fix go to?"),
                          {{"main", "main"}, {"release", "release/2.4"}});
        s.open = {q};
        s.undelivered = {{q.id, qvSampleFold(q, "release", QuestionModel::storeNow() - 20)}};
    });
});
UI_PREVIEW("QuestionView/a long option list", ui::Size{370, 0}, [] {
    return qvPreview([](QuestionModel& s, const QvPick& t) {
        std::vector<QuestionModel::Option> options;
        for (int i = 1; i <= 45; ++i) options.push_back({"r" + std::to_string(i), t("区域 ", "Region ") + std::to_string(i)});
        s.open = {qvSample(t, "q1", t("部署到哪个区域？", "Which region should it deploy to?"), options, false)};
    });
});
UI_PREVIEW("QuestionView/sleep", ui::Size{370, 0}, [] {
    return qvPreview([](QuestionModel& s, const QvPick& t) {
        auto q = qvSample(t, "q1", t("今晚就部署修复吗？", "Deploy the fix tonight?"), {{"y", t("部署", "Yes")}, {"n", t("不", "No")}});
        q.consequence = t("部署会等到早上", "the deploy waits until morning");
        s.mode = VondMode{"sleep"};
        s.open = {q};
    });
});

}  // namespace mv
