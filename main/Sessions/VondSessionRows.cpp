#include "main/Sessions/VondSessionRows.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvTime.hpp"
#include "MirravelUI/TaskRow/TaskRow.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "MirravelUI/Controls/AppViews.hpp"
#include "main/Captures/VondDrop.hpp"
#include "main/Captures/VondPhoneReply.hpp"
#include "main/Captures/VondWaitLine.hpp"
#include "main/Captures/VondWaitLineRow.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Modes/ModeLedger.hpp"
#include "main/Operations/VondBackgroundRow.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Records/VondSessionWords.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Locale.hpp"
#include "platform/ui/ItemProvider.hpp"

namespace mv {

namespace ui = platform::ui;
namespace pb = platform::base;

ModeLedger& VondSessionRows::theLedger() const { return ledger ? *ledger : ModeLedger::shared(); }
VondMacRoster& VondSessionRows::theRoster() const { return roster ? *roster : VondMacRoster::shared(); }
VondDrop& VondSessionRows::theDrops() const { return drops ? *drops : VondDrop::shared(); }

std::vector<VondBackground> VondSessionRows::unattached(const std::vector<VondBackground>& operations,
                                                        const std::vector<std::string>& sessionIds) {
    std::vector<VondBackground> out;
    for (auto& op : operations) {
        if (!op.running) continue;
        bool attached = op.sessionKey && std::find(sessionIds.begin(), sessionIds.end(), *op.sessionKey) != sessionIds.end();
        if (!attached) out.push_back(op);
    }
    return out;
}

std::string VondSessionRows::shown(const FrontierSession& s) const { return sessions->stateOf(s); }

bool VondSessionRows::away() const {
    if (scope != Scope::byMode) return false;
    const auto& mode = asks->mode.get();
    return mode && mode->mode != "build" && theLedger().snapshot.get().has_value();
}

bool VondSessionRows::waiting(const FrontierSession& s) const {
    const auto& answered = VondAnswers::shared().answered.get();
    for (auto& q : asks->questions.get())
        if (q.session && q.agent + ":" + *q.session == s.id && !answered.count(q.id)) return true;
    return false;
}

std::vector<std::pair<FrontierSession, std::optional<std::string>>> VondSessionRows::rows() const {
    const auto& list = sessions->sessions();
    std::vector<std::pair<FrontierSession, std::optional<std::string>>> out;
    if (away()) {
        for (auto& p : theLedger().since(
                 list, [this](const FrontierSession& s) { return shown(s); },
                 [this](const FrontierSession& s) { return waiting(s); }))
            out.push_back({p.row, p.then});
        return out;
    }
    const auto& seen = theLedger().seenStopped.get();
    for (auto& s : list) {
        if (scope == Scope::byMode) {
            auto st = shown(s);
            bool keep = waiting(s) || st == "running" || st == "waiting" ||
                        (st == "stopped" && std::find(seen.begin(), seen.end(), s.id) == seen.end());
            if (!keep) continue;
        }
        out.push_back({s, std::nullopt});
    }
    return out;
}

std::optional<std::string> VondSessionRows::recordWord(const FrontierSession& s, bool zh) const {
    auto st = shown(s);
    if (st == "stopped" && s.stop) return VondSessionWords::stop(s.stop, VondSessionWords::clockText, zh);
    if (st == "ended")
        if (auto done = VondSessionWords::done(s.evidence, zh)) return done;
    return std::nullopt;
}

std::string VondSessionRows::state(const FrontierSession& s, bool zh) const {
    if (auto w = recordWord(s, zh)) return *w;
    return ModeLedger::word(shown(s), false, zh ? MvLanguage::zh : MvLanguage::en);
}

TaskRowModel VondSessionRows::model(const FrontierSession& s, const std::optional<std::string>& then, bool zh,
                                    double now) const {
    auto st = shown(s);
    bool isWaiting = waiting(s);
    bool isAway = away();
    TaskRowModel m;
    m.id = s.id;
    m.title = s.title;
    m.state = isWaiting ? StateKind::you : st == "running" ? StateKind::run : st == "stopped" ? StateKind::fail : StateKind::pause;
    if (!isAway) {
        if (auto w = recordWord(s, zh)) m.summary = *w;
        else if (s.currentStep) m.summary = *s.currentStep;
        else if (s.step) m.summary = *s.step;
        else m.summary = state(s, zh);
    } else {
        std::string word = state(s, zh);
        if (recordWord(s, zh) && then) m.summary = word + (zh ? " · 走时" : " · Then ") + *then;
        else if (then) m.summary = zh ? "走时" + *then + " → 现在" + word : "Then " + *then + " → now " + word;
        else m.summary = (zh ? "走后新开 · " : "New since · ") + word;
    }
    m.time = MvTime::ago(s.lastActiveMs / 1000.0, now, MvCalendar::current(), zh ? MvLanguage::zh : MvLanguage::en);
    m.sessions = {Who::agent(s.agent)};
    if (m.state == StateKind::run && !isAway && s.since) m.runningSince = *s.since / 1000.0;
    auto& r = theRoster();
    auto index = r.currentIndex();
    auto order = r.order.get();
    if (index && order) m.machine = MacChipModel(r.name(*index).value_or(std::string()), "laptopcomputer", *order, true, *order == 0);
    m.readOnly = false;
    if (isWaiting) m.avatarBadge = StateKind::you;
    m.liveClock = m.runningSince.has_value();
    m.live = m.state == StateKind::run && !isAway;
    if (m.live) m.stream = {m.summary};
    m.stateUnknown = st == "unknown";
    m.model = s.model;
    return m;
}

std::optional<std::string> VondSessionRows::header(bool zh) const {
    if (!away()) return std::nullopt;
    const auto& snap = *theLedger().snapshot.get();
    std::string at = pb::Locale::formatDate(snap.at, pb::Locale::Style::none, pb::Locale::Style::shortStyle,
                                            UILanguage::locale(), pb::TimeZone::current());
    std::string n = std::to_string(snap.entries.size());
    // The English word stays "sessions" for every count.
    return zh ? "走时 " + at + " · " + n + " 个会话" : "When you left, " + at + " · " + n + " sessions";
}

namespace {
// What a body read for its rows, shared by the rows made later as the float scrolls.
struct Listed {
    std::vector<std::pair<FrontierSession, std::optional<std::string>>> rows;
    std::vector<VondBackground> operations;
    std::map<std::string, VondDrop::Receipt> receipts;
    std::optional<std::string> targeted;
};
}  // namespace

ui::View VondSessionRows::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    double now = ctx.now();
    auto hovered = ctx.state<std::optional<std::string>>("hovered", std::nullopt);
    auto listed = rows();
    std::vector<ui::View> column;
    if (auto line = header(zh))
        column.push_back(ui::Text(*line)
                             .modifier(mvFont(MvTextStyle::note))
                             .foregroundColor(MvColor::ink2())
                             .padding(ui::Edge::horizontal, 8)
                             .padding(ui::Edge::bottom, 4)
                             .accessibilityIdentifier("session-rows-header"));
    // Where the person left off, when that is one of these sessions.
    std::optional<std::string> leftOff;
    {
        const auto& mode = asks->mode.get();
        if (auto anchor = asks->anchor(mode && mode->mode != "build"))
            if (anchor->session && anchor->session->mirror_key) leftOff = VondAskHost::mirrorKey(*anchor->session->mirror_key);
    }
    auto* model = sessions;
    auto* drops = &theDrops();
    // Only the rows near the visible part of the float are made; what they show is read here, with the list.
    auto shared = std::make_shared<const Listed>(Listed{std::move(listed), asks->backgrounds.get(), drops->receipts.get(),
                                                        drops->targeted.get()});
    auto row = [self = *this, shared, leftOff, hovered, model, drops, zh, now](int index) -> ui::View {
        const auto& [s, then] = shared->rows[size_t(index)];
        const auto& operations = shared->operations;
        auto id = s.id;
        auto open = [model, id] {
            if (HandoverModel::shared().currentID.get()) ZuliChecks::bump(ZuliChecks::Name::floatRowAfterReturn, pb::Defaults::standard());
            model->open(id);
        };
        std::vector<ui::View> stack{ui::view(SessionRow(self.model(s, then, zh, now), false, false, open))};
        if (leftOff == s.id)
            stack.push_back(ui::Text(zh ? "你上次停在这里" : "Where you left off")
                                .modifier(mvFont(MvTextStyle::note))
                                .foregroundColor(MvColor::ink3())
                                .padding(ui::Edge::leading, 52)
                                .accessibilityIdentifier("session-left-off"));
        // The messages waiting for this session, then the last drop's receipt.
        stack.push_back(ui::view(VondWaitLineRow{s, model, &VondWaitLine::shared(), &MacConfigModel::shared()}));
        const auto& receipts = shared->receipts;
        if (auto r = receipts.find(id); r != receipts.end())
            stack.push_back(ui::Text(r->second.failed ? VondErrorLine::withoutRetry(r->second.text) : r->second.text)
                                .modifier(mvFont(MvTextStyle::note))
                                .foregroundColor(r->second.failed ? MvColor::risk() : MvColor::ink2())
                                .lineLimit(1)
                                .padding(ui::Edge::leading, 52)
                                .accessibilityIdentifier("session-receipt-" + id));
        bool targeted = shared->targeted == id;
        bool lit = hovered.get() == id || targeted;
        std::vector<std::pair<std::string, std::function<void()>>> menu{{zh ? "打开会话" : "Open session", open}};
        // Only a running session that takes typed input can be told to report to the phone; a stale list has none.
        if (self.shown(s) == "running" && VondDrop::target(s))
            menu.push_back({zh ? "做完发我手机" : "Send to my phone when done", [session = s] { VondPhoneReply::send({session}); }});
        std::optional<VondBackground> running;
        for (auto& op : operations)
            if (op.running && op.sessionKey == id) {
                running = op;
                break;
            }
        if (running) {
            auto opId = running->id;
            menu.push_back({"", {}});
            menu.push_back({zh ? "停" : "Stop", [opId] { (void)VondNavigation::stopOperation(opId); }});
        }
        auto title = s.title;
        menu.push_back({"", {}});
        menu.push_back({zh ? "复制会话名" : "Copy session name", [title] {
                            auto& board = platform::appkit::Pasteboard::general();
                            board.clearContents();
                            board.setString(title);
                        }});
        std::vector<ui::View> group{
            ui::VStack(ui::HAlign::leading, 0, std::move(stack))
                .padding(ui::Edge::horizontal, 8)
                .padding(ui::Edge::vertical, 6)
                .background(lit ? MvColor::fill() : ui::Color::clear(), ui::RoundedRectangle(8))
                .overlay(targeted ? ui::RoundedRectangle(8).strokeBorder(MvColor::ink3(), 1.5) : ui::View())
                .onDrop(VondDrop::types(),
                        ui::Binding<bool>([drops, id] { return drops->targeted.get() == id; },
                                          [drops, session = s](bool on) { drops->target(session, on); }),
                        [drops, session = s](const std::vector<ui::ItemProvider>& items, ui::Point) {
                            return drops->drop(items, session);
                        })
                .onHover([hovered, id](bool in) {
                    if (in) hovered.set(id);
                    // Leaving a row that is no longer the hovered one keeps the other lit.
                    else if (hovered.get() == id) hovered.set(std::nullopt);
                })
                .contextMenu(menu)
                .accessibilityIdentifier("session-row-" + id)};
        for (auto& op : operations)
            if (op.running && op.sessionKey == id)
                group.push_back(ui::view(VondBackgroundRow{op, [model](const std::string& key) { model->open(key); }})
                                    .padding(ui::Edge::leading, 60)
                                    .id(op.id));
        return ui::VStack(ui::HAlign::leading, 0, std::move(group)).id(id);
    };
    if (!shared->rows.empty())
        column.push_back(ui::LazyVStack(ui::HAlign::leading, 2, int(shared->rows.size()), std::move(row)));
    const auto& list = shared->rows;
    if (list.empty()) {
        std::string empty = sessions->stale() ? (zh ? "状态待更新" : "Status unavailable")
                            : scope == Scope::byMode && !sessions->sessions().empty() ? (zh ? "暂无动态" : "No recent activity")
                                                                                      : (zh ? "这里还没有会话" : "No sessions here yet");
        column.push_back(ui::Text(empty)
                             .modifier(mvFont(MvTextStyle::note))
                             .foregroundColor(MvColor::ink2())
                             .padding(ui::Edge::horizontal, 8)
                             .accessibilityIdentifier("session-rows-empty"));
    }
    return ui::VStack(ui::HAlign::leading, 2, std::move(column)).accessibilityIdentifier("session-rows");
}

}  // namespace mv

// ---- Previews

#include "main/Sessions/SessionSamples.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct SessionRowsPreviewModels {
    LocalSessionsModel sessions;
    VondAsksModel asks{pb::Defaults::suite("mirravel.preview.sessionRows")};
    ModeLedger ledger;
    VondMacRoster roster;
    SessionRowsPreviewModels(bool zh, bool away) {
        double now = platform::loop::Clock::current().now();
        auto list = SessionSamples::everyState(now * 1000, zh);
        sessions.snapshot.set(FrontierSnapshot{now * 1000, list});
        sessions.now.set(now);
        roster.devices.set({{"vond", zh ? "工作室" : "Studio", true}, {"vond", "Air", false}});
        roster.order.set(0);
        if (away) {
            VondMode m;
            m.mode = "sleep";
            asks.mode.set(m);
            MvLanguage lang = zh ? MvLanguage::zh : MvLanguage::en;
            ledger.snapshot.set(ModeLedger::Snapshot{"sleep", now - 5400,
                                                     {{list[1].id, "running", ModeLedger::word("running", false, lang)},
                                                      {list[2].id, "running", ModeLedger::word("running", false, lang)},
                                                      {list[3].id, "running", ModeLedger::word("running", false, lang)},
                                                      {list[4].id, "ended", ModeLedger::word("ended", false, lang)}}});
        }
    }
};

struct SessionRowsPreview {
    bool away = false;
    VondSessionRows::Scope scope = VondSessionRows::Scope::all;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static SessionRowsPreviewModels enHere(false, false), zhHere(true, false), enAway(false, true), zhAway(true, true);
        auto& m = away ? (zh ? zhAway : enAway) : (zh ? zhHere : enHere);
        return ui::view(VondSessionRows{&m.sessions, &m.asks, away ? VondSessionRows::Scope::byMode : scope, &m.ledger,
                                        &m.roster})
            .padding(ui::Edge::vertical, 8)
            .background(MvColor::paper());
    }
};

// Text dragged over a row that takes input, beside a drop on its way and one refused.
struct SessionRowsDragPreview {
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static SessionRowsPreviewModels en(false, false), cn(true, false);
        static VondDrop enDrops, cnDrops;
        auto& m = zh ? cn : en;
        auto& drops = zh ? cnDrops : enDrops;
        if (drops.receipts.get().empty())
            drops.receipts.set({{"codex:b2", VondDrop::Receipt{zh ? "送出中" : "Sending", false, "preview", std::nullopt,
                                                                zh ? "迁移账单表" : "Migrate the billing tables"}},
                                {"codex:d4", VondDrop::Receipt{zh ? "没送到：最多 10 个文件，每个不超过 100 MB"
                                                                  : "Not delivered: at most 10 files, 100 MB each",
                                                               true, std::nullopt, std::nullopt, ""}}});
        return ui::view(VondSessionRows{&m.sessions, &m.asks, VondSessionRows::Scope::all, &m.ledger, &m.roster, &drops})
            .padding(ui::Edge::vertical, 8)
            .background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondSessionRows/a drag over a row", ui::Size{340, 0}, [] { return ui::view(mv::SessionRowsDragPreview{}); },
           [](ui::Host& h) { h.dragOver(ui::byId("session-row-codex:b2"), {ui::ItemProvider::text("the log above")}); });
UI_PREVIEW("VondSessionRows/every state", ui::Size{340, 0}, [] { return ui::view(mv::SessionRowsPreview{false}); });
UI_PREVIEW("VondSessionRows/while away", ui::Size{340, 0}, [] { return ui::view(mv::SessionRowsPreview{true}); });
UI_PREVIEW("VondSessionRows/empty", ui::Size{340, 0}, [] {
    struct Empty {
        ui::View body(ui::Context&) const {
            static mv::LocalSessionsModel none;
            return ui::view(mv::VondSessionRows{&none, &mv::VondAsksModel::shared(), mv::VondSessionRows::Scope::byMode})
                .padding(ui::Edge::vertical, 8)
                .background(mv::MvColor::paper());
        }
    };
    return ui::view(Empty{});
});
