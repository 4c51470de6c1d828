#pragma once
// Wording of times in both languages: how long ago, running clocks, clock times, day names and day keys.
// Every function is pure: the present moment, the calendar and the language are arguments with defaults.
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/base/Calendar.hpp"

namespace mv {

using MvCalendar = platform::base::Calendar;

namespace MvTime {

double currentMoment();

// Relative age of a past moment: "Just now", "12 min ago", "3 hr ago", a clock time, "Yesterday 23:40",
// a weekday, a date.
std::string ago(double date, double now, const MvCalendar& calendar, MvLanguage language);
std::string ago(double date, double now);
std::string ago(double date);
// "0:07", "59:59", "1:02:03"; a start in the future gives "0:00".
std::string elapsedClock(double since, double now);
std::string elapsedClock(double since);
// "09:05" in both languages.
std::string clock(double date, const MvCalendar& calendar);
std::string clock(double date);
// "Today", "Yesterday", a weekday, or the date ("Mar 14", "Mar 14, 2024"; "3月14日", "2024年3月14日").
std::string day(double date, double now, const MvCalendar& calendar, MvLanguage language);
std::string day(double date, double now);
std::string day(double date);
// yyyymmdd, so that keys compare as the dates do.
int dayKey(double date, const MvCalendar& calendar);
int dayKey(double date);

}  // namespace MvTime

namespace Elapsed {

// "Running for 1 min", "Running for 1 hr 30 min", "Running for 2 days" (Chinese "已进行 …").
std::string words(double since, double now, MvLanguage language);
std::string words(double since, double now);
std::string words(double since);

}  // namespace Elapsed

}  // namespace mv
