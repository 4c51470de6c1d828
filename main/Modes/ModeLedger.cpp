#include "main/Modes/ModeLedger.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "MirravelUI/State/StateKind.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Records/VondSessionWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

namespace {
constexpr const char* kSnapshotKey = "modeLedgerSnapshot";
constexpr const char* kSeenKey = "modeLedgerSeenStopped";
MvLanguage nowLanguage() { return UILanguage::isChinese() ? MvLanguage::zh : MvLanguage::en; }
}  // namespace

ModeLedger::ModeLedger() {
    auto& d = pb::Defaults::standard();
    if (auto data = d.data(kSnapshotKey))
        if (auto j = pb::parse(*data)) snapshot.set(decode(*j));
    if (auto list = d.array(kSeenKey))
        if (auto ids = pb::stringArray(*list)) {
            std::vector<std::string> unique;
            for (auto& id : *ids)
                if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
            seenStopped.set(unique);
        }
}

ModeLedger& ModeLedger::shared() {
    static ModeLedger* l = new ModeLedger();
    return *l;
}

Json ModeLedger::encode(const Snapshot& s) {
    Json entries = Json::array();
    for (auto& e : s.entries) entries.push_back(Json{{"id", e.id}, {"state", e.state}, {"word", e.word}});
    return Json{{"mode", s.mode}, {"at", pb::toReference2001(s.at)}, {"entries", entries}};
}

std::optional<ModeLedger::Snapshot> ModeLedger::decode(const Json& j) {
    auto mode = pb::str(j, "mode");
    auto at = pb::number(j, "at");
    const Json* entries = pb::array(j, "entries");
    if (!mode || !at || !std::isfinite(*at) || !entries) return std::nullopt;
    Snapshot s{*mode, pb::fromReference2001(*at), {}};
    for (auto& e : *entries) {
        auto id = pb::str(e, "id"), state = pb::str(e, "state"), word = pb::str(e, "word");
        if (!id || !state || !word) return std::nullopt;
        s.entries.push_back({*id, *state, *word});
    }
    return s;
}

void ModeLedger::modeChanged(const std::optional<std::string>& mode, const std::vector<FrontierSession>& sessions,
                             const StateFn& state) {
    if (!mode) return;
    auto& d = pb::Defaults::standard();
    if (*mode == "build") {
        if (snapshot.get()) {
            snapshot.set(std::nullopt);
            d.remove(kSnapshotKey);
        }
        return;
    }
    if (snapshot.get() && snapshot.get()->mode == *mode) return;
    // What every session was doing when the person left Build, for the rows' "then" while away.
    Snapshot next{*mode, platform::loop::Clock::current().now(), {}};
    for (auto& s : sessions) {
        auto st = state(s);
        next.entries.push_back({s.id, st, word(st, true, nowLanguage())});
    }
    snapshot.set(next);
    d.set(kSnapshotKey, pb::DefaultsValue::data(pb::dump(encode(next))));
}

std::vector<ModeLedger::Since> ModeLedger::since(const std::vector<FrontierSession>& sessions, const StateFn& state,
                                                 const WaitingFn& waiting) const {
    const auto& snap = snapshot.get();
    std::vector<Since> out;
    if (!snap) {
        for (auto& s : sessions) out.push_back({s, std::nullopt});
        return out;
    }
    std::map<std::string, const Entry*> byId;
    for (auto& e : snap->entries) byId.emplace(e.id, &e);
    std::vector<std::pair<int, Since>> ranked;
    for (auto& s : sessions) {
        auto it = byId.find(s.id);
        const Entry* recorded = it == byId.end() ? nullptr : it->second;
        int rank = waiting(s) ? 0 : !recorded ? 3 : recorded->state == state(s) ? 2 : 1;
        ranked.push_back({rank, {s, recorded ? std::optional<std::string>(recorded->word) : std::nullopt}});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [rank, row] : ranked) out.push_back(std::move(row));
    return out;
}

std::string ModeLedger::word(const std::string& state, bool endedIsDone, MvLanguage language) {
    bool zh = language == MvLanguage::zh;
    if (state == "running") return StateKind(StateKind::run).word(language);
    if (state == "waiting") return zh ? "需要你" : "Needs you";
    if (state == "stopped") return zh ? "会话已停止" : "Session stopped";
    if (state == "ended" && endedIsDone) return StateKind(StateKind::done).word(language);
    return zh ? "暂无动态" : "No recent activity";
}

void ModeLedger::noteSeen(const std::vector<FrontierSession>& sessions, const StateFn& state) {
    std::vector<std::string> seen;
    for (auto& s : sessions)
        if (state(s) == "stopped" && std::find(seen.begin(), seen.end(), s.id) == seen.end()) seen.push_back(s.id);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    if (sorted(seen) == sorted(seenStopped.get())) return;
    seenStopped.set(seen);
    Json ids = Json::array();
    for (auto& id : seen) ids.push_back(id);
    pb::Defaults::standard().set(kSeenKey, pb::DefaultsValue::array(ids));
}

std::vector<ModeLedger::Line> ModeLedger::progress(const std::vector<FrontierSession>& sessions, const StateFn& state) {
    std::map<std::string, std::string> current;
    for (auto& s : sessions) current.emplace(s.id, state(s));
    if (!m_lastStates) {
        m_lastStates = std::move(current);
        return {};
    }
    const bool zh = UILanguage::isChinese();
    std::vector<Line> lines;
    std::set<std::string> done;
    for (auto& s : sessions) {
        if (!done.insert(s.id).second) continue;
        auto old = m_lastStates->find(s.id);
        if (old == m_lastStates->end()) continue;
        const std::string& now = current[s.id];
        if (old->second == now) continue;
        std::string label = VondAskHost::label(s.agent.empty() ? std::nullopt : std::optional(s.agent));
        Line::Kind kind;
        std::string text;
        if (old->second == "running" && now == "ended") {
            kind = Line::Kind::done;
            text = label + (zh ? " 做完了「" + s.title + "」" : " finished \u201C" + s.title + "\u201D") +
                   VondSessionWords::tail(s.evidence, zh).value_or("");
        } else if (old->second == "running" && now == "stopped") {
            kind = Line::Kind::stopped;
            text = label + (zh ? " 停在「" + s.title + "」上了" : " stopped on \u201C" + s.title + "\u201D");
            if (auto why = VondSessionWords::knownStop(s.stop, VondSessionWords::clockText, zh)) text += " \u00B7 " + *why;
        } else if (now == "waiting") {
            kind = Line::Kind::needsYou;
            text = label + (zh ? " 需要你：「" + s.title + "」" : " needs you: \u201C" + s.title + "\u201D");
        } else {
            continue;
        }
        ++m_progressSeq;
        const char* name = kind == Line::Kind::done ? "done" : kind == Line::Kind::stopped ? "stopped" : "needsYou";
        lines.push_back({text, s.id, kind, "session:" + s.id + ":" + name + ":" + std::to_string(m_progressSeq)});
    }
    m_lastStates = std::move(current);
    return lines;
}

bool ModeLedger::saysProgress() {
    return platform::base::Defaults::standard().boolean("zuliSaysProgress").value_or(true);
}

}  // namespace mv
