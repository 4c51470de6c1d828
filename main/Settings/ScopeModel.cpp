#include "main/Settings/ScopeModel.hpp"

#include <algorithm>
#include <cmath>

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
namespace pl = platform::loop;

namespace {

bool scopeFileExists() { return pb::exists(pb::joinPath(KernelPaths::supportDir(), "scope.json")); }


// An array holding only strings, in order; none when it is not one.
std::optional<std::vector<std::string>> scopeStringList(const pb::Json* v) {
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *v) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::set<std::string>> scopeStringSet(const pb::Json* v) {
    auto list = scopeStringList(v);
    if (!list) return std::nullopt;
    return std::set<std::string>(list->begin(), list->end());
}

bool scopeUsableObject(const std::optional<pb::Json>& j) { return j && j->is_object() && !j->empty(); }

}  // namespace

const std::vector<std::string>& ScopeModel::knownApps() {
    static const std::vector<std::string> apps{"claude", "codex", "cursor"};
    return apps;
}

ScopeModel::ScopeModel() : ScopeModel(MacConfigModel::shared()) {}

ScopeModel::ScopeModel(MacConfigModel& config) : m_config(config), m_self(std::make_shared<ScopeModel*>(this)) {
    m_apps.set({knownApps().begin(), knownApps().end()});
    std::weak_ptr<ScopeModel*> weak = m_self;
    m_configWatch = config.mirrorDays.publisher().dropFirst().removeDuplicates().sink([weak](const int64_t& n) {
        if (auto self = weak.lock(); self && *self) (*self)->followMirrorDays(n);
    });
}

ScopeModel::~ScopeModel() {
    *m_self = nullptr;
    m_configWatch.cancel();
}

void ScopeModel::setDays(int64_t d) {
    if (d == m_days.peek()) return;
    m_days.set(d);
    if (!m_quiet) remeasure();
}

void ScopeModel::setApps(std::set<std::string> a) {
    if (a == m_apps.peek()) return;
    m_apps.set(std::move(a));
    if (!m_quiet) remeasure();
}

void ScopeModel::setExcluded(std::set<std::string> e) {
    if (e == m_excluded.peek()) return;
    m_excluded.set(std::move(e));
    if (!m_quiet) remeasure();
}

ScopeModel::Saved ScopeModel::draft() const { return Saved{days(), apps(), excluded()}; }

bool ScopeModel::dirty() const {
    const auto& s = saved.get();
    return !s || draft() != *s;
}

bool ScopeModel::canSave() const { return !apps().empty() && phase.get().is(Phase::Kind::ready) && (dirty() || !saved.get()); }

bool ScopeModel::syncStarted() const {
    const auto k = phase.get().kind;
    if (k == Phase::Kind::ready || k == Phase::Kind::saving) return saved.get().has_value();
    return scopeFileExists();
}

std::vector<int64_t> ScopeModel::dayOptions() const {
    std::set<int64_t> d{7, 14, 30, days()};
    if (const auto& s = saved.get()) d.insert(s->days);
    return {d.begin(), d.end()};
}

int64_t ScopeModel::draftSessions() const {
    int64_t n = 0;
    const auto& ex = excluded();
    for (const auto& r : repos.get())
        // The service's counts are outside data: a negative one adds nothing and the sum saturates.
        if (!ex.contains(r.key) && r.sessions > 0) n = r.sessions > INT64_MAX - n ? INT64_MAX : n + r.sessions;
    return n;
}

std::vector<std::string> ScopeModel::draftArguments() const {
    std::vector<std::string> args{"--days", std::to_string(days()), "--apps"};
    std::string list;
    for (const auto& a : knownApps())
        if (apps().contains(a)) list += (list.empty() ? "" : ",") + a;
    args.push_back(list);
    // Excluded earlier and outside the measured window: still excluded.
    std::set<std::string> keys = excluded();
    if (const auto& s = saved.peek()) {
        std::set<std::string> listed;
        for (const auto& r : repos.peek()) listed.insert(r.key);
        for (const auto& k : s->excluded)
            if (!listed.contains(k)) keys.insert(k);
    }
    // Each key joined to its option, so a folder named like an option stays a folder.
    if (keys.empty()) args.push_back("--exclude=");
    for (const auto& k : keys) args.push_back("--exclude=" + k);
    return args;
}

std::string ScopeModel::Phase::message(bool zh) const {
    if (kind != Kind::failed) return {};
    std::string s;
    switch (reason) {
        case Reason::read: s = zh ? "读不到同步范围。" : "Could not read the sync scope. "; break;
        case Reason::measure: s = zh ? "没能计算。" : "Could not measure. "; break;
        case Reason::save:
        case Reason::none: s = zh ? "没能保存。" : "Could not save. "; break;
    }
    if (explained) s += Failure::explainIn(zh, error);
    return s;
}

void ScopeModel::failed(Phase::Reason reason, bool explained, std::optional<std::string> error) {
    phase.set(Phase{Phase::Kind::failed, reason, std::move(error), explained});
}

void ScopeModel::load() {
    m_loadedOnce.set(true);
    phase.set(Phase{});
    const int64_t g = ++generation;
    auto self = m_self;
    ++m_inFlight;
    BridgeCLI::run({"preview", "--json"}, kCommandLimit, [self, g](BridgeCLI::Result first) {
        if (!*self) return;
        ScopeModel& m = **self;
        --m.m_inFlight;
        if (m.generation != g) return;
        const pb::Json* scope = scopeUsableObject(first.json) ? pb::member(*first.json, "scope") : nullptr;
        if (!scope || !scope->is_object())
            return m.failed(Phase::Reason::read, true, first.error);
        const int64_t d = MacConfigStore::current(pb::Defaults::standard()).mirrorDays;
        auto historyDays = pb::strictInt(*scope, "historyDays");
        if (const pb::Json* h = pb::member(*scope, "historyDays"); h && h->is_boolean()) historyDays.reset();
        auto finish = [self, d, scopeCopy = *scope](const pb::Json& preview) {
            if (!*self) return;
            ScopeModel& mm = **self;
            auto apps = scopeStringSet(pb::member(scopeCopy, "apps"));
            std::set<std::string> excluded;
            if (auto ex = scopeStringSet(pb::member(scopeCopy, "excludeRepos"))) {
                for (const auto& k : *ex)
                    if (!k.empty()) excluded.insert(k);
            }
            Saved draft{d, apps ? *apps : std::set<std::string>(knownApps().begin(), knownApps().end()), excluded};
            std::optional<Saved> savedScope;
            if (scopeFileExists()) savedScope = draft;
            mm.apply(savedScope, draft, preview);
        };
        if ((historyDays && *historyDays == d) || (!historyDays && d == 7)) return finish(*first.json);
        ++m.m_inFlight;
        pb::Json firstAnswer = *first.json;
        BridgeCLI::run({"preview", "--json", "--days", std::to_string(d)}, kCommandLimit,
                       [self, g, finish, firstAnswer](BridgeCLI::Result second) {
                           if (!*self) return;
                           --(*self)->m_inFlight;
                           if ((*self)->generation != g) return;
                           finish(second.json && second.json->is_object() ? *second.json : firstAnswer);
                       });
    });
}

void ScopeModel::apply(std::optional<Saved> s, Saved d, const pb::Json& preview) {
    m_loadedOnce.set(true);
    ++generation;
    saved.set(std::move(s));
    m_quiet = true;
    setDays(d.days);
    setApps(std::move(d.apps));
    setExcluded(std::move(d.excluded));
    m_quiet = false;
    takePreview(preview);
    phase.set(Phase{Phase::Kind::ready, {}});
    measuring.set(false);
}

void ScopeModel::takePreview(const pb::Json& p) {
    std::vector<Repo> list;
    if (const pb::Json* rs = pb::member(p, "repos"); rs && rs->is_array()) {
        for (const auto& e : *rs) {
            if (!e.is_object()) continue;
            auto key = pb::str(e, "repo");
            if (!key) continue;
            Repo r;
            r.key = *key;
            r.label = pb::str(e, "label").value_or(*key);
            r.kind = pb::str(e, "kind").value_or("repo");
            if (const pb::Json* n = pb::member(e, "sessions"); n && !n->is_boolean()) r.sessions = pb::strictInt(*n).value_or(0);
            r.apps = scopeStringList(pb::member(e, "apps")).value_or(std::vector<std::string>{});
            if (const pb::Json* ms = pb::member(e, "lastActiveMs"); ms && ms->is_number() && std::isfinite(ms->get<double>()))
                r.lastActive = ms->get<double>() / 1000.0;
            list.push_back(std::move(r));
        }
    }
    auto integer = [&](const char* key) -> int64_t {
        const pb::Json* n = pb::member(p, key);
        return n && !n->is_boolean() ? pb::strictInt(*n).value_or(0) : 0;
    };
    Totals t;
    t.sessions = integer("sessions");
    if (const pb::Json* by = pb::member(p, "byApp"); by && by->is_object()) {
        bool allInts = true;
        std::map<std::string, int64_t> m;
        for (auto it = by->begin(); it != by->end(); ++it) {
            auto n = it.value().is_boolean() ? std::nullopt : pb::strictInt(it.value());
            if (!n) { allInts = false; break; }
            m[it.key()] = *n;
        }
        if (allInts) t.byApp = std::move(m);
    }
    t.events = integer("events");
    t.bytes = integer("encryptedBytes");
    repos.set(std::move(list));
    totals.set(std::move(t));
}

void ScopeModel::remeasure() {
    const auto k = phase.peek().kind;
    if (k != Phase::Kind::ready && k != Phase::Kind::loading) return;
    if (apps().empty()) return;
    const int64_t g = ++generation;
    measuring.set(true);
    auto self = m_self;
    pl::Queue::main().asyncAfter(kSettle, [self, g] {
        if (!*self || (*self)->generation != g) return;
        std::vector<std::string> args{"preview", "--json"};
        for (auto& a : (*self)->draftArguments()) args.push_back(a);
        ++(*self)->m_inFlight;
        BridgeCLI::run(args, kCommandLimit, [self, g](BridgeCLI::Result r) {
            if (!*self) return;
            ScopeModel& m = **self;
            --m.m_inFlight;
            if (m.generation != g) return;
            m.measuring.set(false);
            if (!r.json || !r.json->is_object()) return m.failed(Phase::Reason::measure, true, r.error);
            m.takePreview(*r.json);
            // A measurement that voided a load in flight finishes it: nothing else is coming.
            if (m.phase.peek().is(Phase::Kind::loading)) m.phase.set(Phase{Phase::Kind::ready, {}});
            if (m.saved.peek() && m.dirty() && m.canSave() && !m.holdsDraft) m.save();
        });
    });
}

void ScopeModel::save(std::function<void()> then) {
    if (!canSave()) return;
    phase.set(Phase{Phase::Kind::saving, {}});
    const int64_t g = ++generation;
    std::vector<std::string> args{"set-scope"};
    for (auto& a : draftArguments()) args.push_back(a);
    const int64_t savedDays = days();
    const Saved wanted = draft();
    auto self = m_self;
    ++m_inFlight;
    BridgeCLI::run(args, kCommandLimit, [self, g, savedDays, wanted, then](BridgeCLI::Result r) {
        if (!*self) return;
        ScopeModel& m = **self;
        --m.m_inFlight;
        if (m.generation != g) return;
        if (r.code != 0 || !r.json || !r.json->is_object()) return m.failed(Phase::Reason::save, true, r.error);
        auto& legacy = pb::Defaults::standard();
        auto written = MacConfigStore::update(legacy, "vond", [savedDays](MacConfigStore::Values& v) { v.mirrorDays = savedDays; });
        if (!written) {
            // The service holds the new scope: so does the model, and the failure says the settings lag.
            m.saved.set(wanted);
            return m.failed(Phase::Reason::save, false);
        }
        m.m_config.applyValues(MacConfigStore::current(legacy));
        m.saved.set(wanted);
        m.phase.set(Phase{Phase::Kind::ready, {}});
        if (then) then();
    });
}

void ScopeModel::toggle(const Repo& repo) {
    auto e = excluded();
    if (e.contains(repo.key)) e.erase(repo.key);
    else e.insert(repo.key);
    setExcluded(std::move(e));
}

void ScopeModel::setAll(bool included) {
    auto e = excluded();
    for (const auto& r : repos.peek()) {
        if (included) e.erase(r.key);
        else e.insert(r.key);
    }
    setExcluded(std::move(e));
}

void ScopeModel::followMirrorDays(int64_t n) {
    if (!m_loadedOnce.peek() || !phase.peek().is(Phase::Kind::ready) || !saved.peek() || n == days()) return;
    const bool wasDirty = dirty();
    auto s = *saved.peek();
    s.days = n;
    saved.set(s);
    if (!wasDirty) setDays(n);
}

}  // namespace mv
