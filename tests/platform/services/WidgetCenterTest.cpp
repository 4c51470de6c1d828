#include <gtest/gtest.h>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/WidgetCenter.hpp"

namespace s = platform::services;
namespace b = platform::base;

TEST(WidgetCenter, EveryReloadIsCountedAndReachesTheHostLog) {
    auto dir = b::Places::userTemp() + "/widget-host-test";
    b::removeTree(dir);
    b::Env::Override env("MIRRAVEL_WIDGET_HOST_DIR", dir);
    auto& center = s::WidgetCenter::shared();
    center.resetForTesting();
    center.reloadAllTimelines();
    center.reloadAllTimelines();
    EXPECT_EQ(center.reloadRequests(), 2);
    auto log = b::readFile(s::WidgetCenter::reloadLogPath());
    ASSERT_TRUE(log);
    EXPECT_EQ(std::count(log->begin(), log->end(), '\n'), 2);
    EXPECT_EQ(log->rfind("reload ", 0), 0u);
    EXPECT_EQ(b::mode(s::WidgetCenter::reloadLogPath()).value_or(0) & 0777, 0600u);
    b::removeTree(dir);
}

TEST(WidgetCenter, AHostFolderThatCannotBeMadeStillCountsTheRequest) {
    auto blocker = b::Places::userTemp() + "/widget-host-blocker";
    b::writeAtomic(blocker, "a file, not a folder");
    b::Env::Override env("MIRRAVEL_WIDGET_HOST_DIR", blocker + "/inside");
    auto& center = s::WidgetCenter::shared();
    center.resetForTesting();
    center.reloadAllTimelines();
    EXPECT_EQ(center.reloadRequests(), 1);
    b::remove(blocker);
}
