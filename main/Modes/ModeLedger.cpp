#include "main/Modes/ModeLedger.hpp"

#include <algorithm>

#include "MirravelUI/State/StateKind.hpp"
#include "platform/base/Defaults.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

ModeLedger& ModeLedger::shared() {
    static ModeLedger* l = new ModeLedger();
    return *l;
}

void ModeLedger::modeChanged(const std::optional<std::string>& mode, const std::vector<FrontierSession>& sessions,
                             const StateFn& state) {
    bool changed = mode && lastMode && *mode != *lastMode;
    lastMode = mode;
    ++changes;
    if (!changed) return;
    // What every session was doing when the mode changed, for the float's "then" while away.
    Snapshot next{*mode, platform::loop::Clock::current().now(), {}};
    MvLanguage language = UILanguage::isChinese() ? MvLanguage::zh : MvLanguage::en;
    for (auto& s : sessions) {
        auto st = state(s);
        next.entries.push_back({s.id, st, word(st, false, language)});
    }
    snapshot.set(next);
}

std::vector<ModeLedger::Since> ModeLedger::since(const std::vector<FrontierSession>& sessions, const StateFn& state,
                                                 const WaitingFn& waiting) const {
    std::vector<std::pair<int, Since>> ranked;
    const auto& snap = snapshot.get();
    for (auto& s : sessions) {
        if (!snap) {
            ranked.push_back({0, {s, std::nullopt}});
            continue;
        }
        const Entry* recorded = nullptr;
        for (auto& e : snap->entries)
            if (e.id == s.id) {
                recorded = &e;
                break;
            }
        int rank = waiting(s) ? 0 : !recorded ? 3 : recorded->state != state(s) ? 1 : 2;
        ranked.push_back({rank, {s, recorded ? std::optional<std::string>(recorded->word) : std::nullopt}});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Since> out;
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
    auto seen = seenStopped.get();
    for (auto& s : sessions)
        if (state(s) == "stopped" && std::find(seen.begin(), seen.end(), s.id) == seen.end()) seen.push_back(s.id);
    seenStopped.setIfChanged(seen);
    platform::base::Json ids = platform::base::Json::array();
    for (auto& id : seen) ids.push_back(id);
    platform::base::Defaults::standard().set("modeLedgerSeenStopped", platform::base::DefaultsValue::array(ids));
}

std::vector<ModeLedger::Line> ModeLedger::progress(const std::vector<FrontierSession>&, const StateFn&) { return {}; }

bool ModeLedger::saysProgress() {
    return platform::base::Defaults::standard().boolean("zuliSaysProgress").value_or(true);
}

}  // namespace mv
