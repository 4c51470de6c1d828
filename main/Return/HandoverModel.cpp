#include "main/Return/HandoverModel.hpp"

#include <algorithm>
#include <cmath>

#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Sync/ISO.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace pb = platform::base;
namespace lp = platform::loop;

struct HandoverModel::Attempt {
    std::string id;
    bool frozen = false;
    std::optional<double> expectedTo;
    bool cancelled = false;
    lp::Task wait;
};

namespace {
bool absent(const std::string& mode) { return mode == "wild" || mode == "sleep"; }
std::string iso(double t) { return pb::isoUTC(t); }
}  // namespace

HandoverModel& HandoverModel::shared() {
    static auto* h = new HandoverModel(nullptr, pb::Defaults::standard());
    return *h;
}

HandoverModel::HandoverModel(std::shared_ptr<ShiftLog> log, pb::Defaults& defaults)
    : m_log(log ? std::move(log) : std::make_shared<ShiftLog>(&pb::Defaults::standard())),
      m_defaults(defaults),
      m_self(std::make_shared<HandoverModel*>(this)) {
    openSession = [](const std::string& key) {
        if (VondAsksModel::shared().openSession) VondAsksModel::shared().openSession(key);
    };
    call = [](const std::string& m, const pb::Json& p, std::function<void(VondContent::Result)> d) {
        VondContent::call(m, p, std::move(d));
    };
    now = [] { return lp::Clock::current().now(); };
    std::weak_ptr<HandoverModel*> weak = m_self;
    m_logChanges = m_log->objectWillChange.sink([weak] {
        if (auto s = weak.lock()) (*s)->objectWillChange.send();
    });
}

HandoverModel::~HandoverModel() {
    for (auto& [id, a] : m_attempts) a->cancelled = true;
}

std::optional<ShiftRecord> HandoverModel::current() const {
    auto id = currentID.get();
    if (!id) return std::nullopt;
    return m_log->record(*id);
}

// ---- the shell's events

void HandoverModel::modeChanged(const std::optional<VondMode>& mode, const std::optional<VondMode>& previous,
                                bool personHere) {
    if (!mode || !previous || mode->mode == previous->mode) return;
    if (mode->mode != "build") {
        if (previous->mode == "build") {
            currentID.set(std::nullopt);
            shownAt.set(std::nullopt);
        }
        return;
    }
    if (!absent(previous->mode)) return;
    double back = now();
    if (auto s = mode->since ? ISO::parse(*mode->since) : std::nullopt) back = *s;
    std::optional<double> start = previous->since ? ISO::parse(*previous->since) : std::nullopt;
    if (auto c = current(); c && std::fabs(c->returnedAt - back) < kSameReturn) {
        std::string was = previous->mode;
        m_log->update(c->id, [&](ShiftRecord& r) {
            r.mode = was;
            if (start) r.leftAt = r.leftAt ? std::min(*start, *r.leftAt) : *start;
        });
        load(c->id, true, back);
        return;
    }
    ShiftRecord r;
    r.id = pb::Uuid::make();
    r.leftAt = start;
    r.returnedAt = back;
    r.mode = previous->mode;
    open(std::move(r), personHere, back);
}

void HandoverModel::cameBack(double since, double at, const std::optional<VondMode>& mode) {
    if (auto c = current(); c && !(since > c->returnedAt)) return;
    bool inMode = mode && absent(mode->mode);
    std::optional<double> modeStart = inMode && mode->since ? ISO::parse(*mode->since) : std::nullopt;
    ShiftRecord r;
    r.id = pb::Uuid::make();
    r.leftAt = modeStart ? std::min(since, *modeStart) : since;
    r.returnedAt = at;
    r.mode = inMode ? mode->mode : "away";
    open(std::move(r), true, std::nullopt);
}

void HandoverModel::open(ShiftRecord record, bool seen, std::optional<double> frozenTo) {
    m_log->append(record);
    currentID.set(record.id);
    shownAt.set(now());
    ZuliChecks::bump(ZuliChecks::Name::handoverShown, m_defaults);
    if (seen) onShown(record);
    load(record.id, frozenTo.has_value(), frozenTo);
}

// ---- loads

void HandoverModel::load(const std::string& id, bool frozen, std::optional<double> expectedTo) {
    if (auto it = m_attempts.find(id); it != m_attempts.end()) {
        it->second->cancelled = true;
        it->second->wait.cancel();
    }
    failed.modify([&](auto& s) { s.erase(id); });
    loading.modify([&](auto& s) { s.insert(id); });
    auto a = std::make_shared<Attempt>();
    a->id = id;
    a->frozen = frozen;
    a->expectedTo = expectedTo;
    m_attempts[id] = a;
    // Started from the main queue, as a task of its own.
    std::weak_ptr<HandoverModel*> weak = m_self;
    a->wait = lp::Task::soon([weak, a] {
        if (auto s = weak.lock(); s && !a->cancelled) (*s)->attempt(a, 0);
    });
}

void HandoverModel::attempt(std::shared_ptr<Attempt> a, size_t index) {
    std::weak_ptr<HandoverModel*> weak = m_self;
    auto finish = [weak, a](bool) {
        auto s = weak.lock();
        if (!s) return;
        HandoverModel& m = **s;
        m.loading.modify([&](auto& set) { set.erase(a->id); });
        if (auto it = m.m_attempts.find(a->id); it != m.m_attempts.end() && it->second == a) m.m_attempts.erase(it);
    };
    read(a->id, a->frozen, a->expectedTo, [a] { return !a->cancelled; }, [weak, a, index, finish](bool answer) {
        auto s = weak.lock();
        if (!s || a->cancelled) return;
        HandoverModel& m = **s;
        size_t attempts = 1 + m.retryDelays.size();
        if (answer) return finish(true);
        if (index + 1 >= attempts) {
            auto r = m.m_log->record(a->id);
            if (!r || !r->counts) m.failed.modify([&](auto& set) { set.insert(a->id); });
            return finish(false);
        }
        double wait = m.retryDelays[index];
        a->wait = lp::Task::sleep(wait, [weak, a, index](bool finished) {
            auto s = weak.lock();
            if (!s || !finished || a->cancelled) return;
            (*s)->attempt(a, index + 1);
        });
    });
}

void HandoverModel::read(const std::string& id, bool frozen, std::optional<double> expectedTo,
                         std::function<bool()> live, std::function<void(bool)> answer) {
    auto shift = m_log->record(id);
    if (!shift) return answer(true);
    std::weak_ptr<HandoverModel*> weak = m_self;
    auto stored = [weak, id, expectedTo, live, answer](const std::string& sitrepId) {
        auto s = weak.lock();
        if (!s) return;
        (*s)->call("sitrep", pb::Json{{"id", sitrepId}}, [weak, id, sitrepId, expectedTo, live, answer](VondContent::Result r) {
            auto s = weak.lock();
            if (!s) return;
            if (!r.ok()) return answer(false);
            VondSitrep::read<std::optional<VondSitrep>>(
                (*s)->worker, std::move(*r.data), "sitrep", [](const pb::Json& d) { return VondSitrep::decode(d); },
                [weak, id, sitrepId, expectedTo, live, answer](std::optional<VondSitrep> sitrep) {
                    auto s = weak.lock();
                    if (!s) return;
                    // A load replaced meanwhile adopts nothing: the newer one's answer stands.
                    if (!live()) return answer(false);
                    answer(sitrep && (*s)->adoptFrozen(std::move(*sitrep), id, sitrepId, expectedTo));
                },
                std::nullopt);
        });
    };
    if (shift->sitrepId) return stored(*shift->sitrepId);
    if (frozen) {
        call("returnBriefing", pb::Json::object(), [weak, id, stored, answer](VondContent::Result r) {
            auto s = weak.lock();
            if (!s) return;
            if (!r.ok() || !r.data->is_object()) return answer(false);
            if (auto sid = pb::str(*r.data, "sitrep_id")) return stored(*sid);
            auto shift = (*s)->m_log->record(id);
            if (shift && !shift->counts) (*s)->adoptWindow(std::move(*r.data), id);
            answer(false);
        });
        return;
    }
    double start = shift->leftAt ? *shift->leftAt : shift->returnedAt - kLookBack;
    start = std::max(start, shift->returnedAt - kLookBackLimit);
    call("briefing", pb::Json{{"since", iso(start)}, {"until", iso(shift->returnedAt)}},
         [weak, id, answer](VondContent::Result r) {
             auto s = weak.lock();
             if (!s) return;
             if (!r.ok()) return answer(false);
             if (r.data->is_object()) (*s)->adoptWindow(std::move(*r.data), id);
             auto after = (*s)->m_log->record(id);
             answer(after && after->counts.has_value());
         });
}

bool HandoverModel::adoptFrozen(std::optional<VondSitrep> sitrep, const std::string& id, const std::optional<std::string>& asked,
                                std::optional<double> expectedTo) {
    if (!sitrep) return false;
    // Only the sitrep asked for: another one would freeze the shift with a wrong id for good.
    if (asked && sitrep->id != *asked) return false;
    if (expectedTo) {
        if (auto to = ISO::parse(sitrep->window.to); to && std::fabs(*to - *expectedTo) > kStoredTolerance) return false;
    }
    m_frozen.insert(id);
    failed.modify([&](auto& s) { s.erase(id); });
    bodies.modify([&](auto& b) { b.insert_or_assign(id, *sitrep); });
    setCounts(id, [&](ShiftRecord& r) {
        r.sitrepId = sitrep->id;
        if (sitrep->counts) r.counts = HandoverCounts{sitrep->counts->done, sitrep->counts->stopped, sitrep->counts->needs_you};
        if (sitrep->away && sitrep->away->left_at)
            if (auto l = ISO::parse(*sitrep->away->left_at)) r.leftAt = *l;
        if (sitrep->counts_detail && sitrep->counts_detail->stopped)
            for (auto& e : *sitrep->counts_detail->stopped)
                if (e.reason) {
                    r.stop = HandoverStop{e.reason, e.until ? ISO::parse(*e.until) : std::nullopt};
                    break;
                }
    });
    return true;
}

void HandoverModel::adoptWindow(pb::Json w, const std::string& id) {
    if (m_frozen.count(id)) return;
    auto shift = m_log->record(id);
    if (!shift) return;
    auto c = counts(pb::member(w, "counts"));
    auto st = stop(pb::member(w, "counts_detail"));
    setCounts(id, [&](ShiftRecord& r) {
        if (c) r.counts = c;
        if (st) r.stop = st;
    });
    shift = m_log->record(id);
    if (!shift) return;
    // The live body is built and read off the main thread when the window is large; of two windows read for
    // the same shift only the later one lands, and none after the shift froze.
    std::string read = pb::Uuid::make();
    m_bodyRead[id] = read;
    std::string fallbackAt = iso(shift->returnedAt);
    std::string fallbackFrom = iso(shift->leftAt ? *shift->leftAt : shift->returnedAt);
    std::string mode = shift->mode;
    std::weak_ptr<HandoverModel*> weak = m_self;
    VondSitrep::read<std::optional<VondSitrep>>(
        worker, std::move(w), "briefing",
        [id, fallbackAt, fallbackFrom, mode](const pb::Json& w) {
            pb::Json body = w;
            body["id"] = "live:" + id;
            const pb::Json* until = pb::member(w, "until");
            const pb::Json* since = pb::member(w, "since");
            body["at"] = until ? *until : pb::Json(fallbackAt);
            pb::Json window = pb::Json::object();
            window["from"] = since ? *since : pb::Json(fallbackFrom);
            window["to"] = until ? *until : pb::Json(fallbackAt);
            window["mode"] = mode == "away" ? pb::Json(nullptr) : pb::Json(mode);
            body["window"] = window;
            body["sleep"] = mode == "sleep";
            return VondSitrep::decode(body);
        },
        [weak, id, read](std::optional<VondSitrep> live) {
            auto s = weak.lock();
            if (!s) return;
            HandoverModel& m = **s;
            auto it = m.m_bodyRead.find(id);
            if (it == m.m_bodyRead.end() || it->second != read) return;
            m.m_bodyRead.erase(it);
            if (!live || m.m_frozen.count(id)) return;
            m.bodies.modify([&](auto& b) { b.insert_or_assign(id, std::move(*live)); });
        },
        std::nullopt);
}

void HandoverModel::setCounts(const std::string& id, const std::function<void(ShiftRecord&)>& change) {
    auto before = m_log->record(id);
    std::optional<std::string> headBefore = before ? std::optional(HandoverWords::head(*before)) : std::nullopt;
    m_log->update(id, change);
    if (currentID.get() != std::optional(id) || !headBefore) return;
    auto after = m_log->record(id);
    if (!after) return;
    std::string headAfter = HandoverWords::head(*after);
    if (headAfter != *headBefore) onHeadChanged(*headBefore, headAfter);
}

// ---- the cards' calls

void HandoverModel::retry(const std::string& id) {
    failed.modify([&](auto& s) { s.erase(id); });
    auto r = m_log->record(id);
    load(id, r && r->sitrepId, std::nullopt);
}

void HandoverModel::detail(const std::string& id) {
    if (bodies.get().count(id) || m_attempts.count(id)) return;
    auto r = m_log->record(id);
    if (!r) return;
    load(id, r->sitrepId.has_value(), std::nullopt);
}

void HandoverModel::match(const std::vector<VondSitrep>& sitreps) {
    for (auto& s : sitreps) {
        auto to = ISO::parse(s.window.to);
        if (!to) continue;
        for (auto& r : m_log->records.get()) {
            if (r.sitrepId || !(std::fabs(r.returnedAt - *to) < kMatchTolerance)) continue;
            m_log->update(r.id, [&](ShiftRecord& x) {
                x.sitrepId = s.id;
                if (!x.counts && s.counts) x.counts = HandoverCounts{s.counts->done, s.counts->stopped, s.counts->needs_you};
            });
            break;
        }
    }
}

void HandoverModel::goToSession() {
    auto c = current();
    if (!c) return;
    auto key = anchorKey(*c);
    if (!key) return;
    ZuliChecks::bump(ZuliChecks::Name::handoverGoToSession, m_defaults);
    openSession(*key);
    currentID.set(std::nullopt);
    shownAt.set(std::nullopt);
}

std::optional<std::string> HandoverModel::anchorKey(const ShiftRecord& record) const {
    const auto& b = bodies.get();
    auto body = b.find(record.id);
    if (body != b.end())
        if (auto k = body->second.leftSessionKey()) return k;
    if (currentID.get() == std::optional(record.id)) {
        auto a = VondAsksModel::shared().anchor(true);
        if (a && a->away && a->session && a->session->mirror_key && !a->session->mirror_key->empty())
            return VondAskHost::mirrorKey(*a->session->mirror_key);
    }
    if (body != b.end())
        if (auto a = body->second.anchor(); a && a->session && a->session->mirror_key)
            return VondAskHost::mirrorKey(*a->session->mirror_key);
    return std::nullopt;
}

// ---- shared rules

std::optional<HandoverCounts> HandoverModel::counts(const pb::Json* v) {
    if (!v || !v->is_object()) return std::nullopt;
    auto d = pb::strictInt(*v, "done"), s = pb::strictInt(*v, "stopped"), n = pb::strictInt(*v, "needs_you");
    if (!d || !s || !n) return std::nullopt;
    return HandoverCounts{*d, *s, *n};
}

std::optional<HandoverStop> HandoverModel::stop(const pb::Json* v) {
    if (!v || !v->is_object()) return std::nullopt;
    const pb::Json* list = pb::array(*v, "stopped");
    if (!list) return std::nullopt;
    for (auto& e : *list) {
        if (!e.is_object()) return std::nullopt;
    }
    for (auto& e : *list) {
        auto reason = pb::str(e, "reason");
        if (!reason) continue;
        auto until = pb::str(e, "until");
        return HandoverStop{reason, until ? ISO::parse(*until) : std::nullopt};
    }
    return std::nullopt;
}

}  // namespace mv
