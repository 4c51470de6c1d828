#include "MirravelUI/TaskRow/TaskRowModel.hpp"

#include <array>

#include "MirravelUI/State/MvTime.hpp"

namespace mv {

TaskRowModel TaskRowModel::make(std::string id, std::string title, StateKind state, std::string summary,
                                std::optional<std::string> emphasis, std::optional<StateKind> alert,
                                std::string time, std::vector<Who> sessions, std::optional<double> runningSince,
                                std::optional<std::string> machine, bool readOnly,
                                std::optional<StateKind> avatarBadge, bool liveClock) {
    TaskRowModel m;
    m.id = std::move(id);
    m.title = std::move(title);
    m.state = state;
    m.summary = std::move(summary);
    m.emphasis = std::move(emphasis);
    m.alert = alert;
    m.time = std::move(time);
    m.sessions = std::move(sessions);
    m.runningSince = runningSince;
    // A chip with no primary mark counts as this Mac's own: it is not drawn on a row.
    if (machine) m.machine = MacChipModel(std::move(*machine), "desktopcomputer", 0, true);
    m.readOnly = readOnly;
    m.avatarBadge = avatarBadge;
    m.liveClock = liveClock;
    return m;
}

StateKind TaskRowModel::effectiveBadge() const {
    if (state == StateKind::you) return StateKind::you;
    return avatarBadge.value_or(state);
}

std::optional<double> TaskRowModel::elapsedSince() const {
    if (state != StateKind::run) return std::nullopt;
    return runningSince;
}

std::string TaskRowModel::clock(double since, double now) { return MvTime::elapsedClock(since, now); }

std::string TaskRowModel::accessibilityLabel(MvLanguage lang) const {
    return accessibilityLabel(lang, MvTime::currentMoment());
}

std::string TaskRowModel::accessibilityLabel(MvLanguage lang, double now) const {
    std::string word = state.word(lang);
    const std::array<std::string, 6> spokenAlready{"问你", "等你审批", "需要你", "Asking you", "Waiting for your approval",
                                                   word};
    bool selfSpoken = false;
    for (const auto& p : spokenAlready)
        if (summary.compare(0, p.size(), p) == 0) selfSpoken = true;
    std::string statePart;
    if (selfSpoken || stateUnknown) statePart = summary;
    else statePart = summary.empty() ? word : word + lang.pick("：", ": ") + summary;

    std::vector<std::string> parts{title, statePart};
    if (role) parts.push_back(*role);
    if (state == StateKind::run && runningSince) parts.push_back(Elapsed::words(*runningSince, now, lang));
    if (alert) parts.push_back(alert->word(lang));
    if (readOnly) parts.push_back(lang.pick("只能看", "View only"));
    if (!time.empty()) parts.push_back(time);
    if (machine) parts.push_back(machine->accessibilityLabel(lang));
    if (!sessions.empty()) {
        std::string names;
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (i) names += lang.pick("、", ", ");
            names += sessions[i].name(lang);
        }
        parts.push_back(names);
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += lang.pick("，", ", ");
        out += parts[i];
    }
    return out;
}

}  // namespace mv

namespace {
void taskRowHashMix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
std::size_t taskRowHashOf(const std::string& v) { return std::hash<std::string>{}(v); }
std::size_t taskRowHashOf(double v) { return std::hash<double>{}(v); }
std::size_t taskRowHashOf(mv::StateKind v) { return std::size_t(mv::StateKind::Value(v)); }
std::size_t taskRowHashOf(const mv::Who& v) { return std::hash<mv::Who>{}(v); }
std::size_t taskRowHashOf(const mv::MacChipModel& v) { return std::hash<mv::MacChipModel>{}(v); }
template <class T>
void taskRowHashOptional(std::size_t& h, const std::optional<T>& v) {
    taskRowHashMix(h, v ? 1 : 0);
    if (v) taskRowHashMix(h, taskRowHashOf(*v));
}
template <class T>
void taskRowHashList(std::size_t& h, const std::vector<T>& v) {
    taskRowHashMix(h, v.size());
    for (const auto& x : v) taskRowHashMix(h, taskRowHashOf(x));
}
}  // namespace

std::size_t std::hash<mv::TaskRowModel>::operator()(const mv::TaskRowModel& m) const {
    std::size_t h = 0;
    taskRowHashMix(h, taskRowHashOf(m.id));
    taskRowHashMix(h, taskRowHashOf(m.title));
    taskRowHashMix(h, taskRowHashOf(m.state));
    taskRowHashMix(h, taskRowHashOf(m.summary));
    taskRowHashOptional(h, m.emphasis);
    taskRowHashOptional(h, m.alert);
    taskRowHashMix(h, taskRowHashOf(m.time));
    taskRowHashList(h, m.sessions);
    taskRowHashOptional(h, m.model);
    taskRowHashOptional(h, m.runningSince);
    taskRowHashOptional(h, m.machine);
    taskRowHashMix(h, m.readOnly);
    taskRowHashOptional(h, m.avatarBadge);
    taskRowHashMix(h, m.liveClock);
    taskRowHashMix(h, m.live);
    taskRowHashList(h, m.stream);
    taskRowHashOptional(h, m.role);
    taskRowHashMix(h, m.nested);
    taskRowHashMix(h, m.quoted);
    taskRowHashMix(h, m.stateUnknown);
    return h;
}
