#pragma once
// The board's time and state words.
#include <optional>
#include <string>

#include "MirravelUI/State/MvTime.hpp"
#include "MirravelUI/State/StateKind.hpp"

namespace mv::VondUI {

// The day and the clock time of an ISO-8601 instant ("Yesterday · 23:40"); "" when absent or unparsable.
std::string dayAndTime(const std::optional<std::string>& iso);
std::string dayAndTime(const std::optional<std::string>& iso, double now, const MvCalendar& calendar);
// Only the clock time when the instant is today, otherwise dayAndTime; "" when absent or unparsable.
std::string time(const std::optional<std::string>& iso);
std::string time(const std::optional<std::string>& iso, double now, const MvCalendar& calendar);
// The same in the language of the view that draws it.
std::string time(const std::optional<std::string>& iso, MvLanguage language);
std::string time(const std::optional<std::string>& iso, double now, const MvCalendar& calendar, MvLanguage language);
// The board's state word ("you", "agents", …), compared exactly; anything else is pause.
StateKind state(const std::optional<std::string>& word);
// "lost" and "not_picked_up"; anything else is none.
std::optional<StateKind> alert(const std::string& word);

// The interface language as the library's language value.
MvLanguage language();

}  // namespace mv::VondUI
