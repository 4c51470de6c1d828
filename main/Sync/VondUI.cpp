#include "main/Sync/VondUI.hpp"

#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv::VondUI {

MvLanguage language() { return UILanguage::isChinese() ? MvLanguage::zh : MvLanguage::en; }

namespace {
std::string dayAndTimeIn(const std::optional<std::string>& iso, double now, const MvCalendar& calendar, MvLanguage lang) {
    if (!iso) return {};
    auto t = ISO::parse(*iso);
    if (!t) return {};
    return MvTime::day(*t, now, calendar, lang) + " \u00B7 " + MvTime::clock(*t, calendar);
}
}  // namespace

std::string dayAndTime(const std::optional<std::string>& iso, double now, const MvCalendar& calendar) {
    return dayAndTimeIn(iso, now, calendar, language());
}

std::string dayAndTime(const std::optional<std::string>& iso) {
    return dayAndTime(iso, MvTime::currentMoment(), MvCalendar::current());
}

std::string time(const std::optional<std::string>& iso, double now, const MvCalendar& calendar) {
    return time(iso, now, calendar, language());
}

std::string time(const std::optional<std::string>& iso) {
    return time(iso, MvTime::currentMoment(), MvCalendar::current());
}

std::string time(const std::optional<std::string>& iso, double now, const MvCalendar& calendar, MvLanguage lang) {
    if (!iso) return {};
    auto t = ISO::parse(*iso);
    if (!t) return {};
    if (calendar.isSameDay(*t, now)) return MvTime::clock(*t, calendar);
    return dayAndTimeIn(iso, now, calendar, lang);
}

std::string time(const std::optional<std::string>& iso, MvLanguage lang) {
    return time(iso, MvTime::currentMoment(), MvCalendar::current(), lang);
}

StateKind state(const std::optional<std::string>& word) {
    if (!word) return StateKind::pause;
    const std::string& w = *word;
    if (w == "you") return StateKind::you;
    if (w == "agents") return StateKind::run;
    if (w == "outside") return StateKind::wait;
    if (w == "done") return StateKind::done;
    if (w == "merged") return StateKind::merged;
    if (w == "withdrawn") return StateKind::withdrawn;
    if (w == "failed") return StateKind::fail;
    if (w == "enough") return StateKind::enough;
    return StateKind::pause;
}

std::optional<StateKind> alert(const std::string& word) {
    if (word == "lost") return StateKind::lost;
    if (word == "not_picked_up") return StateKind::unpicked;
    return std::nullopt;
}

}  // namespace mv::VondUI
