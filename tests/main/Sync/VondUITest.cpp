#include <gtest/gtest.h>

#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/base/Calendar.hpp"

namespace mv {
namespace {

TEST(VondUI, TimesOfTheBoard) {
    UILanguage::Override en(false);
    const MvCalendar utc(platform::base::TimeZone::utc());
    const double now = 1797304615.0;  // 2026-12-15T03:16:55Z
    EXPECT_EQ(VondUI::time("2026-12-15T01:05:00Z", now, utc), "01:05");
    EXPECT_EQ(VondUI::time("2026-12-14T23:40:00.500Z", now, utc),
              MvTime::day(now - 86400, now, utc, MvLanguage::en) + " \u00B7 23:40");
    EXPECT_EQ(VondUI::dayAndTime("2026-12-15T01:05:00Z", now, utc),
              MvTime::day(now, now, utc, MvLanguage::en) + " \u00B7 01:05");
    EXPECT_EQ(VondUI::dayAndTime(std::nullopt, now, utc), "");
    EXPECT_EQ(VondUI::time("yesterday", now, utc), "");
}

TEST(VondUI, StateAndAlertWords) {
    struct Case { std::optional<std::string> word; StateKind state; };
    const std::vector<Case> cases = {
        {"you", StateKind::you},         {"agents", StateKind::run},        {"outside", StateKind::wait},
        {"done", StateKind::done},       {"merged", StateKind::merged},     {"withdrawn", StateKind::withdrawn},
        {"failed", StateKind::fail},     {"enough", StateKind::enough},     {"Agents", StateKind::pause},
        {std::nullopt, StateKind::pause}, {"", StateKind::pause},
    };
    for (const auto& c : cases) EXPECT_EQ(VondUI::state(c.word), c.state) << c.word.value_or("(none)");
    EXPECT_EQ(VondUI::alert("lost"), StateKind::lost);
    EXPECT_EQ(VondUI::alert("not_picked_up"), StateKind::unpicked);
    EXPECT_EQ(VondUI::alert("Lost"), std::nullopt);
}

}  // namespace
}  // namespace mv
