#include "MirravelUI/TaskRow/BriefRow.hpp"

#include "MirravelUI/Controls/MvEmpty.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTime.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<BriefGroup> BriefGroup::fromRawValue(int raw) {
    if (raw < 0 || raw > 5) return std::nullopt;
    return BriefGroup(Value(raw));
}

std::string BriefGroup::title(MvLanguage l) const {
    switch (m_value) {
    case you: return l.pick("需要你", "Needs you");
    case done: return l.pick("有结果", "Results");
    case trouble: return l.pick("需关注", "Needs attention");
    case running: return l.pick("进行中", "In progress");
    case waiting: return l.pick("等待中", "Waiting");
    case quiet: return l.pick("暂无动态", "No recent activity");
    }
    return {};
}

StateKind BriefGroup::glyph() const {
    switch (m_value) {
    case you: return StateKind::you;
    case done: return StateKind::done;
    case trouble: return StateKind::risk;
    case running: return StateKind::run;
    case waiting: return StateKind::wait;
    case quiet: return StateKind::pause;
    }
    return StateKind::pause;
}

std::string BriefRow::accessibilityLabel(MvLanguage l, double now) const {
    std::vector<std::string> parts{taskTitle, state.word(l), who.name(l) + " · " + sentence};
    if (state == StateKind::run && runningSince) parts.push_back(Elapsed::words(*runningSince, now, l));
    if (!time.empty()) parts.push_back(time);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += l.pick("，", ", ");
        out += parts[i];
    }
    return out;
}

std::optional<BriefWindow> BriefWindow::fromRawValue(std::string_view raw) {
    if (raw == "away") return BriefWindow(away);
    if (raw == "day") return BriefWindow(day);
    return std::nullopt;
}

std::string BriefWindow::label(MvLanguage l) const {
    return m_value == away ? l.pick("你离开后", "Since you left") : l.pick("最近 24 小时", "Last 24 hours");
}

std::optional<SitrepGroup> SitrepGroup::fromRawValue(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return SitrepGroup(Value(raw));
}

std::string SitrepGroup::title(MvLanguage l) const {
    switch (m_value) {
    case yours: return l.pick("待你处理", "Needs you");
    case look: return l.pick("请你看看", "Take a look");
    case know: return l.pick("值得知道", "Worth knowing");
    }
    return {};
}

ui::Color SitrepGroup::tint() const { return m_value == yours ? MvColor::you() : MvColor::ink3(); }

SitrepGroup SitrepGroup::of(bool decidedForYou, std::optional<StateKind> state) {
    if (decidedForYou) return look;
    if (!state) return know;
    if (state->isTrouble()) return yours;
    return know;
}

ui::View CalmLine::body(ui::Context&) const { return MvEmpty{MvEmptyKind::calm, text, inset, std::nullopt}; }

}  // namespace mv

namespace {
void briefHashMix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
}  // namespace

std::size_t std::hash<mv::BriefAction>::operator()(const mv::BriefAction& a) const {
    std::size_t h = 0;
    briefHashMix(h, a.kind);
    if (a.kind != mv::BriefAction::options) return h;
    briefHashMix(h, a.titles.size());
    for (const auto& t : a.titles) briefHashMix(h, std::hash<std::string>{}(t));
    briefHashMix(h, a.recommended ? 1 : 0);
    if (a.recommended) briefHashMix(h, std::hash<int>{}(*a.recommended));
    return h;
}

std::size_t std::hash<mv::BriefRow>::operator()(const mv::BriefRow& r) const {
    std::size_t h = 0;
    std::hash<std::string> s;
    for (const std::string* t : {&r.id, &r.taskID, &r.taskTitle}) briefHashMix(h, s(*t));
    briefHashMix(h, r.group.rawValue());
    briefHashMix(h, std::size_t(mv::StateKind::Value(r.state)));
    briefHashMix(h, std::hash<mv::Who>{}(r.who));
    briefHashMix(h, s(r.sentence));
    briefHashMix(h, s(r.time));
    briefHashMix(h, std::hash<mv::BriefAction>{}(r.action));
    briefHashMix(h, r.runningSince ? 1 : 0);
    if (r.runningSince) briefHashMix(h, std::hash<double>{}(*r.runningSince));
    return h;
}
