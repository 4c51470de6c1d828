#include "main/Board/VondAsksModel.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_set>

#include "main/Board/BoardCoding.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;
using board::Json;

namespace {

constexpr const char* kSeenKey = "asks.seen";
const char* const kSubtaskViews[] = {"inbox", "today", "upcoming", "anytime", "later", "logbook"};

std::string boardFile() { return pb::joinPath(KernelPaths::runDir(), "asks.json"); }

double boardNow() { return loop::Clock::current().now(); }

const loop::Queue& boardSeenWrites() {
    static const auto* queue = new loop::Queue(loop::Queue::serial("app.mirravel.asks-seen", loop::Qos::utility));
    return *queue;
}

VondAsksModel::SeenMarks boardLoadSeen(const pb::Defaults& defaults) {
    VondAsksModel::SeenMarks marks;
    auto dict = defaults.dictionary(kSeenKey);
    if (!dict || !dict->is_object()) return {};
    for (auto it = dict->begin(); it != dict->end(); ++it) {
        if (!it.value().is_string()) return {};   // not a dictionary of strings to strings
        marks[it.key()] = it.value().get<std::string>();
    }
    return marks;
}

std::string boardFailureText(const std::optional<std::string>& code) {
    const bool zh = UILanguage::isChinese();
    if (code == "no_route")
        return zh ? "这项功能的服务还没准备好。请稍后重试。" : "The service for this action isn't ready yet. Try again later.";
    if (code == "ask_closed" || code == "ask_merged")
        return zh ? "这个任务已经结束，请先刷新。" : "This task has ended. Refresh first.";
    if (code == "idea_resolved")
        return zh ? "这条已经处置过了，请看它现在的去向。" : "This was already handled. Check where it went.";
    if (code == "not_joined")
        return zh ? "请先用手机扫码，让这台 Mac 加入账号。" : "Scan with your phone to add this Mac to your account first.";
    if (code == "request_mac_waiting")
        return zh ? "Mac 还在等这件，请回答它，或选不回答。" : "The Mac is still waiting on this one. Answer it, or choose Skip.";
    if (code == "request_transition") return zh ? "这件已经不在等了。" : "This request is no longer waiting.";
    if (code == "request_not_found") return zh ? "找不到这个请求。" : "This request wasn't found.";
    if (code == "request_dismiss_final" || code == "request_not_dismissed")
        return zh ? "已经撤销不了了。" : "It can no longer be undone.";
    return zh ? "没收到操作结果，请刷新后确认；尚未显示为成功。"
              : "No result received. Refresh to check; success hasn't been confirmed.";
}

std::string boardAccountChangedText() {
    return UILanguage::isChinese() ? "账号已改变，请查看当前任务后再操作。"
                                   : "The account changed. Check your current tasks before continuing.";
}

std::string boardStandaloneFailure(bool zh) {
    return zh ? "你单独留下的子任务还没同步过来，请稍后重试。"
              : "Your separate subtasks haven't synced yet. Try again shortly.";
}

bool boardVisible(const VondAsk& a) {
    return !a.quiet && a.origin != "agent" && a.stateWord() != "withdrawn";
}

}  // namespace

// One load of the person's own steps: its number, the account it began under, and where it is.
struct VondAsksModel::Load {
    int64_t number = 0;
    std::string revision;
    bool chinese = false;
    size_t view = 0;
    std::optional<std::string> cursor;
    std::set<std::string> cursorsSeen;   // of the current view
    double deadline = 0;                 // on the loop clock's continuous time, for the whole load
    std::map<std::string, VondAskSubtask> found;
    std::function<void()> done;
};

VondAsksModel& VondAsksModel::shared() {
    static VondAsksModel* model = new VondAsksModel(pb::Defaults::standard());   // lives for the process
    return *model;
}

VondAsksModel::VondAsksModel(pb::Defaults& defaults)
    : m_defaults(defaults), m_document(std::make_unique<pb::JsonDocument>()), m_self(std::make_shared<VondAsksModel*>(this)) {
    clock.set(boardNow());
    m_startedAt = boardNow();
    m_seen.set(boardLoadSeen(defaults));
}

VondAsksModel::~VondAsksModel() { m_self.reset(); }

void VondAsksModel::start() {
    if (!m_timer.isValid()) m_startedAt = boardNow();
    poll();
    if (m_timer.isValid()) return;
    std::weak_ptr<VondAsksModel*> weak = m_self;
    m_timer = loop::Timer::repeating(1.0, loop::TimerModes::common, [weak] {
        if (auto self = weak.lock()) (*self)->poll();
    });
    m_timer.setTolerance(0.1);   // shares a wake-up with other timers due within a tenth of its interval
}

void VondAsksModel::poll() { pollFile(false, nullptr); }

void VondAsksModel::setLoadError(bool on) {
    if (loadError.get() != on) loadError.set(on);
}

void VondAsksModel::advanceClock() {
    const auto& s = snapshot.get();
    if (!s) return;
    const double c = clockMillis(), n = boardNow() * 1000.0;
    auto passed = [&](double deadline) { return c <= deadline && deadline < n; };
    bool due = passed(s->at + kStaleAfterMillis);
    if (s->needs_you && s->needs_you->at) due = due || passed(*s->needs_you->at + kWaitingStaleAfterMillis);
    if (due) clock.set(boardNow());
}

namespace {
// The same board but for when it and its summary were written.
bool sameButStamps(const VondAsksSnapshot& current, VondAsksSnapshot& next) {
    if (current.needs_you.has_value() != next.needs_you.has_value()) return false;
    const double at = next.at;
    const std::optional<double> waitingAt = next.needs_you ? next.needs_you->at : std::nullopt;
    next.at = current.at;
    if (next.needs_you) next.needs_you->at = current.needs_you->at;
    const bool same = current == next;
    next.at = at;
    if (next.needs_you) next.needs_you->at = waitingAt;
    return same;
}
}  // namespace

void VondAsksModel::publish(std::shared_ptr<const VondAsksSnapshot> next) {
    snapshot.set(std::move(next));
    setLoadError(false);
    clock.set(boardNow());
}

// One reading of the board file, made on the main thread or a worker: what was read, when, and what it decoded to.
struct VondAsksModel::Reading {
    pb::FileRead read;   // its bytes moved to `bytes`
    std::shared_ptr<const std::string> bytes;
    double readAt = 0;
    bool same = false;   // the bytes the published snapshot came from
    bool asked = false;  // read again on purpose (after a command): published even when nothing in it changed
    std::optional<VondAsksSnapshot> next;
};

VondAsksModel::Reading VondAsksModel::readBoard(const std::string& path, std::shared_ptr<const std::string> published,
                                                bool decodeSame, pb::JsonDocument& document) {
    Reading r;
    // Only a regular file of a sane size is read, checked on the open file itself: a pipe renamed into place
    // after the stat would otherwise block the reader.
    r.read = pb::readStamped(path, kMaxFileBytes);
    r.readAt = loop::SystemClock::shared().now();
    if (!r.read.ok()) return r;
    r.bytes = std::make_shared<const std::string>(std::move(r.read.bytes));
    r.same = published && *r.bytes == *published && !decodeSame;
    r.asked = decodeSame;
    if (!r.same && document.parse(*r.bytes)) r.next = VondAsksSnapshot::decode(document.root());
    return r;
}

// `force`: decode even when the bytes are those already published. `patched`: a snapshot with a task refreshed by
// a command's reply; it is published instead when the file has not changed, so one turn publishes once.
void VondAsksModel::pollFile(bool force, std::shared_ptr<const VondAsksSnapshot> patched) {
    // The snapshot, its error and the clock change in one step: views redraw once, after all three.
    platform::observe::Batch step;
    advanceClock();
    checkHelper();

    const std::string path = boardFile();
    const pb::FileInfo info = pb::stat(path);
    const FileStamp stamp = pb::stampOf(info);
    if (!force && m_bytes && info.isRegular && m_trusted == stamp) {
        setLoadError(false);   // the very file the snapshot came from
        return;
    }
    // A file that failed once is not read again until it is another file (a large broken one would cost its
    // whole read and parse every second).
    if (m_failed && info.exists && m_failed == stamp) {
        setLoadError(true);
        if (patched) snapshot.set(std::move(patched));
        return;
    }
    if (!force && !patched && info.isRegular && info.size > kDecodedInPlace) {
        if (m_decoding) return;   // its result comes first; the poll after it looks again
        const uint64_t number = ++m_readings;
        m_decoding = number;
        std::weak_ptr<VondAsksModel*> weak = m_self;
        loop::Queue::global(loop::Qos::utility).async([weak, number, path, published = m_bytes] {
            pb::JsonDocument document;
            auto reading = std::make_shared<Reading>(readBoard(path, published, false, document));
            loop::Queue::main().async([weak, number, reading] {
                auto self = weak.lock();
                if (!self || (*self)->m_decoding != number) return;   // a reading made since stands
                (*self)->m_decoding.reset();
                platform::observe::Batch step;
                (*self)->apply(std::move(*reading), nullptr);
            });
        });
        return;
    }
    m_decoding.reset();   // this reading is newer than any under way
    // Decided before the call: the arguments' order of evaluation is the compiler's, and the move may come first.
    const bool decodeSame = force && !patched;
    apply(readBoard(path, m_bytes, decodeSame, *m_document), std::move(patched));
}

void VondAsksModel::apply(Reading r, std::shared_ptr<const VondAsksSnapshot> patched) {
    // Trust the file's stamp from now on only when it was written a little while before it was read: a second
    // write within the file system's time granularity could keep the stamp of the first.
    const bool settled = r.readAt - static_cast<double>(r.read.stamp.mtimeNs) / 1e9 > 0.05 &&
                         r.readAt - static_cast<double>(r.read.stamp.ctimeNs) / 1e9 > 0.05;
    const std::optional<FileStamp> version = settled && r.read.stamp.exists ? std::optional(r.read.stamp) : std::nullopt;
    auto failed = [&] {
        m_failed = version;
        setLoadError(true);
        if (patched) snapshot.set(std::move(patched));
    };
    if (!r.read.ok()) return failed();
    if (r.same) {
        m_trusted = version;
        m_failed.reset();
        if (patched) snapshot.set(std::move(patched));
        setLoadError(false);
        return;
    }
    if (!r.next || r.next->version != 1) return failed();
    m_failed.reset();
    const auto& current = snapshot.get();
    // Written again with nothing new in it (the same board in other bytes): the views have nothing new to show.
    if (current && !patched && !r.asked && *current == *r.next) {
        m_bytes = std::move(r.bytes);
        m_trusted = version;
        setLoadError(false);
        return;
    }
    const std::optional<std::string> before = current ? current->account_revision : std::nullopt;
    if (r.next->account_revision != before || !r.next->asks) {
        ++m_standaloneRequest;   // a load under way ends without result
        if (!standalone.get().empty()) standalone.set({});
    }
    m_bytes = std::move(r.bytes);
    m_trusted = version;
    // Only the stamps moved (the service wrote the same board later): what the views show of it is its age, which
    // they read through the clock, so only the views that read the clock run again. Subscribers hear it all.
    if (current && !patched && !r.asked && sameButStamps(*current, *r.next) && clock.peek() != boardNow()) {
        snapshot.setKeepingReaders(std::make_shared<const VondAsksSnapshot>(std::move(*r.next)));
        setLoadError(false);
        clock.set(boardNow());
        return;
    }
    publish(std::make_shared<const VondAsksSnapshot>(std::move(*r.next)));
}

// Only the status file's time is read: a service that stopped writing it is gone, whatever it last said.
void VondAsksModel::checkHelper() {
    const pb::FileInfo info = pb::stat(pb::joinPath(KernelPaths::runDir(), "status.json"));
    const double since = info.exists ? info.mtime() : m_startedAt;
    const bool silent = boardNow() - since > kHelperSilentAfter;
    if (helperUnavailable.get() != silent) helperUnavailable.set(silent);
}

bool VondAsksModel::stale() const {
    if (loadError.get()) return true;
    const auto& s = snapshot.get();
    if (!s) return true;
    if (s->status != "ok") return true;
    const double age = clockMillis() - s->at;
    return age > kStaleAfterMillis || age < -kFutureSlackMillis;
}

std::optional<int64_t> VondAsksModel::waitingCount() const {
    if (loadError.get()) return std::nullopt;
    const auto& s = snapshot.get();
    if (!s || !s->needs_you) return std::nullopt;
    if (s->needs_you->at) {
        const double age = clockMillis() - *s->needs_you->at;
        if (age > kWaitingStaleAfterMillis || age < -kFutureSlackMillis) return std::nullopt;
    }
    const int64_t total = s->needs_you->total;
    if (total < 0 || total > kMostWaiting) return std::nullopt;
    return total;
}

// Commands.

void VondAsksModel::perform(const std::string& command, const Json& args, std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    const bool askMode = command == "ask";
    if (!askMode) {
        if (busy.get()) return done(false);
        busy.set(true);
        message.set(std::nullopt);
    }
    if (!args.is_object() || !pb::allFinite(args)) {
        if (!askMode) busy.set(false);
        return done(false);
    }
    std::weak_ptr<VondAsksModel*> weak = m_self;
    BridgeCLI::run({"vond-call", command, pb::dump(args)}, kCommandTimeLimit,
                   [weak, command, args, askMode, done = std::move(done)](BridgeCLI::Result result) {
                       auto self = weak.lock();
                       if (!self) return;
                       (*self)->finishCommand(command, args, askMode, result.json, done);
                   });
}

void VondAsksModel::finishCommand(const std::string& command, const Json& args, bool askMode,
                                  const std::optional<Json>& reply, std::function<void(bool)> done) {
    poll();
    const Json* object = reply && reply->is_object() ? &*reply : nullptr;

    // Only two known revisions that differ tell an account change; a board that could not be read says nothing.
    if (object) {
        auto revision = pb::str(*object, "account_revision");
        const auto& s = snapshot.get();
        if (revision && s && s->account_revision && *revision != *s->account_revision) {
            if (askMode) return done(false);
            message.set(boardAccountChangedText());
            busy.set(false);
            return done(false);
        }
    }

    if (object && pb::str(*object, "status") == "ok") {
        std::shared_ptr<const VondAsksSnapshot> patched;
        if (const Json* data = pb::object(*object, "data"); data && pb::has(*data, "ask")) {
            const auto& s = snapshot.get();
            if (auto task = board::decodeJson<VondAsk>((*data)["ask"]); task && s && s->asks) {
                auto copy = std::make_shared<VondAsksSnapshot>(*s);
                for (auto& a : copy->asks->asks) {
                    if (a.ask_id != task->ask_id) continue;
                    a = std::move(*task);
                    patched = std::move(copy);
                    break;
                }
            }
        }
        pollFile(true, std::move(patched));

        auto finish = [weak = std::weak_ptr<VondAsksModel*>(m_self), askMode, done] {
            auto self = weak.lock();
            if (!self) return;
            if (!askMode) (*self)->busy.set(false);
            done(true);
        };
        const bool reloadSteps = command == "completeSubtask" ||
                                 ((command == "resolveFinding" || command == "resolveIdea") &&
                                  pb::str(args, "action") == "later");
        if (reloadSteps) return loadStandalone(std::move(finish));
        return finish();
    }

    if (askMode) return done(false);
    std::optional<std::string> code;
    if (object)
        if (const Json* error = pb::object(*object, "error")) code = pb::str(*error, "code");
    message.set(boardFailureText(code));
    busy.set(false);
    done(false);
}

void VondAsksModel::dismiss(const std::string& requestId, std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    std::optional<std::string> askId;
    if (auto w = waiting(requestId)) askId = w->ask_id;
    std::weak_ptr<VondAsksModel*> weak = m_self;
    perform("dismissRequest", Json{{"request_id", requestId}}, [weak, requestId, askId, done](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        VondAsksModel& m = **self;
        if (ok) {
            m.dismissal.set(Dismissal{pb::Uuid::make(), requestId, askId, false, std::nullopt});
        } else if (m.message.get()) {
            m.dismissal.set(Dismissal{pb::Uuid::make(), requestId, askId, false, m.message.get()});
            m.message.set(std::nullopt);
        }
        done(ok);
    });
}

void VondAsksModel::undoDismissal(std::function<void()> done) {
    if (!done) done = [] {};
    auto current = dismissal.get();
    // A failed record only tells why; there is nothing of it to take back.
    if (!current || current->failed || current->undoing) return done();
    Dismissal undoing = *current;
    undoing.undoing = true;
    dismissal.set(undoing);
    std::weak_ptr<VondAsksModel*> weak = m_self;
    perform("undoDismissRequest", Json{{"request_id", current->requestId}}, [weak, record = *current, done](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        VondAsksModel& m = **self;
        if (ok) {
            m.dismissal.set(std::nullopt);
        } else {
            const bool zh = UILanguage::isChinese();
            std::string why = m.message.get() ? *m.message.get() : (zh ? "请稍后重试。" : "Try again later.");
            m.dismissal.set(Dismissal{pb::Uuid::make(), record.requestId, record.askId, false,
                                      (zh ? "没能撤销：" : "Couldn't undo: ") + why});
            m.message.set(std::nullopt);
        }
        done();
    });
}

void VondAsksModel::endDismissal(const std::string& id) {
    const auto& d = dismissal.get();
    if (d && d->id == id && !d->undoing) dismissal.set(std::nullopt);
}

// Views.

const std::vector<VondAsk>& VondAsksModel::asks() const {
    const auto& s = snapshot.get();
    if (m_visibleFor != s) {
        m_visible.clear();
        if (s && s->asks)
            for (const auto& a : s->asks->asks)
                if (boardVisible(a)) m_visible.push_back(a);
        m_visibleFor = s;
    }
    return m_visible;
}

const std::vector<VondAsk>& VondAsksModel::filtered() const {
    const auto& all = asks();
    if (area.get() == "all") return all;
    if (m_filteredFor != snapshot.get() || m_filteredArea != area.get()) {
        m_filtered.clear();
        for (const auto& a : all) {
            const std::string& id = a.area ? a.area->area_id : std::string("other");
            if (id == area.get()) m_filtered.push_back(a);
        }
        m_filteredFor = snapshot.get();
        m_filteredArea = area.get();
    }
    return m_filtered;
}

std::optional<VondAsk> VondAsksModel::ask(const std::string& askId) const {
    for (const auto& a : asks())
        if (a.ask_id == askId) return a;
    return std::nullopt;
}

std::optional<VondAsk> VondAsksModel::askFor(const std::string& sessionKey) const {
    if (stale()) return std::nullopt;
    const std::string key = VondAskHost::mirrorKey(sessionKey);
    const VondAsk* found = nullptr;
    for (const auto& a : asks()) {
        const bool matches = std::any_of(a.who.begin(), a.who.end(), [&](const VondAskWho& w) {
            return w.session.verified.value_or(false) && VondAskHost::mirrorKey(w.session.mirror_key) == key;
        });
        if (!matches) continue;
        if (found) return std::nullopt;   // more than one
        found = &a;
    }
    if (!found) return std::nullopt;
    return *found;
}

std::optional<VondAskWaiting> VondAsksModel::waiting(const std::string& requestId) const {
    if (!waitingCount()) return std::nullopt;
    const auto& s = snapshot.get();
    if (!s || !s->needs_you) return std::nullopt;
    for (const auto& r : s->needs_you->requests)
        if (r.request_id && *r.request_id == requestId) return r;
    return std::nullopt;
}

std::string VondAsksModel::needsYouLabel() const { return needsYouLabel(UILanguage::isChinese()); }

std::string VondAsksModel::needsYouLabel(bool zh) const {
    auto count = waitingCount();
    if (!count) return zh ? "状态待更新" : "Status unavailable";
    if (*count == 0) return zh ? "暂无待处理事项" : "No pending requests";
    return zh ? "需要你 " + std::to_string(*count) + " 件" : "Needs you · " + std::to_string(*count);
}

bool VondAsksModel::signedOut() const {
    const auto& s = snapshot.get();
    return s && s->error && s->error->code == "bad_token" && !s->error->retryable.value_or(false);
}

std::optional<VondGlance::Counts> VondAsksModel::glanceCounts() const {
    if (stale()) return std::nullopt;
    const auto& s = snapshot.get();
    if (!s || !s->asks) return std::nullopt;
    const double dayStart = pb::Calendar::current().startOfDay(clock.get());
    VondGlance::Counts c;
    for (const auto& a : s->asks->asks) {
        if (a.quiet || a.origin == "agent") continue;
        const std::string& word = a.stateWord();
        if (word == "agents") ++c.in_progress;
        if (word == "done") {
            auto changed = ISO::parse(a.changed_at);   // unreadable counts as long ago
            if (changed && *changed >= dayStart) ++c.done_today;
        }
        if (word == "failed" || !a.alerts.empty()) ++c.needs_attention;
    }
    c.in_progress = std::min(c.in_progress, 999);
    c.done_today = std::min(c.done_today, 999);
    c.needs_attention = std::min(c.needs_attention, 999);
    return c;
}

std::optional<VondAnchor> VondAsksModel::anchor(bool away) const {
    const auto& s = snapshot.get();
    if (!s || !s->asks) return std::nullopt;
    const VondAsksList& list = *s->asks;
    const std::optional<VondAskFocus> focus = list.focus && list.focus->ask_id ? list.focus : std::nullopt;
    const std::optional<VondAskFocus>& left = list.left;

    auto titleOf = [&](const std::string& id) -> std::optional<std::string> {
        for (const auto& a : list.asks)
            if (a.ask_id == id) return a.title;
        if (focus && focus->ask_id == id) return focus->title;
        return std::nullopt;
    };
    auto time = [](const std::optional<std::string>& iso) -> std::optional<double> {
        return iso ? ISO::parse(*iso) : std::nullopt;
    };

    if (away && left && left->ask_id) {
        auto title = titleOf(*left->ask_id);
        if (!title) title = left->title;
        if (title) {
            const bool sameTask = focus && focus->ask_id == left->ask_id;
            VondAnchor a;
            a.askId = *left->ask_id;
            a.title = *title;
            a.away = true;
            a.leftAt = time(left->at);
            a.saidAt = left->said_at ? time(left->said_at) : (sameTask ? time(focus->said_at) : std::nullopt);
            if (sameTask) a.session = focus->session;
            return a;
        }
    }
    if (focus) {
        auto title = titleOf(*focus->ask_id);
        if (!title) return std::nullopt;
        VondAnchor a;
        a.askId = *focus->ask_id;
        a.title = *title;
        a.saidAt = time(focus->said_at);
        a.session = focus->session;
        return a;
    }
    return std::nullopt;
}

void VondAsksModel::updateQuestions(const std::vector<QuestionModel::Question>& open) {
    const auto& s = snapshot.get();
    const VondAsksList* list = s && s->asks ? &*s->asks : nullptr;
    std::vector<QuestionModel::Question> attached;
    attached.reserve(open.size());
    for (const auto& q : open) {
        QuestionModel::Question out = q;
        // The task: the pending request's own, else the question's, else the one its session works on.
        std::optional<std::string> askId;
        const VondAskWaiting* request = nullptr;
        if (s && s->needs_you)
            for (const auto& r : s->needs_you->requests)
                if (r.request_id && *r.request_id == q.id) {
                    request = &r;
                    break;
                }
        if (request) {
            askId = request->ask_id;
        } else if (q.ask_id) {
            askId = q.ask_id;
        } else {
            const std::string host = q.agent == "claude-code" ? std::string("claude") : q.agent;
            if (auto task = askFor(host + ":" + q.session.value_or(""))) askId = task->ask_id;
        }
        std::optional<std::string> title;
        if (askId) {
            const VondAsk* task = nullptr;
            if (list)
                for (const auto& a : list->asks)
                    if (a.ask_id == *askId) {
                        task = &a;
                        break;
                    }
            if (task) title = task->title;
            else if (q.ask_id == askId) title = q.ask_title;
        }
        out.ask_id = std::move(askId);
        out.ask_title = std::move(title);
        attached.push_back(std::move(out));
    }
    questions.set(std::move(attached));
}

void VondAsksModel::remember(const std::vector<VondAsk>& tasks) {
    const auto& s = snapshot.get();
    const std::vector<VondAsk>* board = s && s->asks ? &s->asks->asks : nullptr;
    // One pass over the board: how many marks belong to its tasks (fewer than there are marks: some task has
    // gone), and whether every visible task is seen as it is now.
    auto look = [&](const SeenMarks& marks, size_t& known, bool& allSeen) {
        known = 0;
        allSeen = true;
        for (const auto& a : *board) {
            auto it = marks.find(a.ask_id);
            if (it != marks.end()) ++known;
            if (allSeen && boardVisible(a) && (it == marks.end() || it->second != a.changed_at)) allSeen = false;
        }
    };
    size_t known = 0;
    bool allSeen = true;
    // Nothing new: nothing is copied or written (the window remembers on every focus change).
    const auto& before = m_seen.peek();
    const bool changes = std::any_of(tasks.begin(), tasks.end(), [&](const VondAsk& t) {
        auto it = before.find(t.ask_id);
        return it == before.end() || it->second != t.changed_at;
    });
    if (!changes) {
        if (!board) return;
        look(before, known, allSeen);
        if (known == before.size()) return;
    }
    m_seen.modify([&](SeenMarks& marks) {
        for (const auto& t : tasks) marks.insert_or_assign(t.ask_id, t.changed_at);
        if (!board) return;
        look(marks, known, allSeen);
        // Only the tasks the board still knows keep a mark, so the stored value stays bounded.
        if (known == marks.size()) return;
        std::unordered_set<std::string_view> ids;
        ids.reserve(board->size());
        for (const auto& a : *board) ids.insert(a.ask_id);
        std::erase_if(marks, [&](const auto& m) { return !ids.count(m.first); });
    });
    const auto& marks = m_seen.peek();
    // In no particular order: the file is written with its keys sorted.
    Json stored = Json::object();
    stored.get_ref<Json::object_t&>().reserve(marks.size());
    for (const auto& [id, stamp] : marks) stored[id] = stamp;
    m_defaults.setDictionary(kSeenKey, std::move(stored));

    // Every visible task seen: the service hears when.
    if (marks.empty() || !allSeen) return;
    const Json seenFile = {{"since", pb::isoUTC(boardNow())}};
    // Written and synced off the main thread, in the order asked (a sync can take tens of milliseconds).
    boardSeenWrites().async([path = pb::joinPath(KernelPaths::runDir(), "asks-seen.json"), bytes = pb::dump(seenFile)] {
        pb::writeAtomic(path, bytes);   // failures ignored
    });
}

void VondAsksModel::settleSeenFileForTesting() { boardSeenWrites().sync([] {}); }

// The person's own steps.

void VondAsksModel::loadStandalone(std::function<void()> done) {
    if (!done) done = [] {};
    poll();
    const auto& s = snapshot.get();
    if (!s || !s->account_revision) {
        standalone.set({});
        return done();
    }
    auto load = std::make_shared<Load>();
    load->number = ++m_standaloneRequest;
    load->revision = *s->account_revision;
    load->chinese = UILanguage::isChinese();
    load->deadline = loop::Clock::current().continuous() + kStandaloneTimeLimit;
    load->done = std::move(done);
    loadPage(std::move(load));
}

void VondAsksModel::endLoad(const std::shared_ptr<Load>& load) {
    if (auto done = std::move(load->done)) done();
}

void VondAsksModel::loadPage(std::shared_ptr<Load> load) {
    if (load->view == std::size(kSubtaskViews)) {
        std::vector<VondAskSubtask> list;
        list.reserve(load->found.size());
        for (auto& [id, step] : load->found) list.push_back(std::move(step));
        VondAskSubtask::sortByTitle(list);
        standalone.set(std::move(list));
        return endLoad(load);
    }
    Json params = {{"view", kSubtaskViews[load->view]},
                   {"owner", "human"},
                   {"limit", 100},
                   {"tz", pb::TimeZone::current().identifier()},
                   {"lang", load->chinese ? "zh" : "en"}};
    if (load->cursor) params["cursor"] = *load->cursor;

    // The pages share the load's one time limit: a confirmed command waits for this load, so a page that never
    // comes, or a service that hands out pages for ever, would otherwise keep `busy` for good.
    const double left = load->deadline - loop::Clock::current().continuous();
    if (left <= 0) {
        pb::Log::line("board", "own steps: the load ran out of time");
        if (load->number == m_standaloneRequest) message.set(boardStandaloneFailure(load->chinese));
        return endLoad(load);
    }
    std::weak_ptr<VondAsksModel*> weak = m_self;
    VondContent::callCancellable("listSubtasks", params, std::min(kCommandTimeLimit, left), [weak, load](VondContent::Result result) {
        auto self = weak.lock();
        if (!self) return;
        VondAsksModel& m = **self;
        auto current = [&] {
            const auto& s = m.snapshot.get();
            return load->number == m.m_standaloneRequest && s && s->account_revision == load->revision;
        };
        if (!result.ok()) {
            if (current()) m.message.set(boardStandaloneFailure(load->chinese));
            return m.endLoad(load);
        }
        m.poll();
        if (!current()) return m.endLoad(load);   // a newer load or another account took over

        auto next = pb::str(*result.data, "next_cursor");
        if (!pb::member(*result.data, "subtasks")) return m.takePage(load, std::nullopt, std::move(next));
        Json list = std::move((*result.data)["subtasks"]);
        auto decode = [](const Json& list) -> std::optional<std::vector<VondAskSubtask>> {
            pb::JsonDocument doc;
            if (!doc.parse(pb::dump(list))) return std::nullopt;
            return pb::JsonViewRecord::decodeList<VondAskSubtask>(doc.root(), board::decoder<VondAskSubtask>);
        };
        if (!list.is_array() || list.size() <= kPageDecodedInPlace) return m.takePage(load, decode(list), std::move(next));
        // A long page is written out, read and decoded on a worker; the load goes on from the main thread.
        loop::Queue::global(loop::Qos::userInitiated).async([weak, load, decode, next, list = std::move(list)] {
            auto page = std::make_shared<std::optional<std::vector<VondAskSubtask>>>(decode(list));
            loop::Queue::main().async([weak, load, next, page] {
                auto self = weak.lock();
                if (!self) return;
                VondAsksModel& m = **self;
                const auto& s = m.snapshot.get();
                if (!(load->number == m.m_standaloneRequest && s && s->account_revision == load->revision))
                    return m.endLoad(load);
                m.takePage(load, std::move(*page), next);
            });
        });
    });
}

void VondAsksModel::takePage(const std::shared_ptr<Load>& load, std::optional<std::vector<VondAskSubtask>> page,
                             std::optional<std::string> next) {
    if (!page) {
        message.set(boardStandaloneFailure(load->chinese));
        return endLoad(load);
    }
    for (auto& step : *page) {
        if (step.ask_id) continue;
        if (load->found.size() >= kMostOwnSteps && !load->found.count(step.subtask_id)) {
            // A service that lists steps without end: the reload keeps what it has and ends now.
            pb::Log::line("board", "own steps: more than " + std::to_string(kMostOwnSteps) + "; the rest are left out");
            load->view = std::size(kSubtaskViews);
            return loadPage(load);
        }
        load->found.insert_or_assign(step.subtask_id, std::move(step));
    }
    if (next) {
        if (load->cursorsSeen.insert(*next).second) {
            load->cursor = *next;
            return loadPage(load);
        }
        // The service handed out a cursor again: keep what this view gave so far and go on.
        pb::Log::line("board", std::string("own steps: the view \"") + kSubtaskViews[load->view] +
                                   "\" repeated a cursor; its paging stops here");
    }
    ++load->view;
    load->cursor.reset();
    load->cursorsSeen.clear();
    loadPage(load);
}

}  // namespace mv
