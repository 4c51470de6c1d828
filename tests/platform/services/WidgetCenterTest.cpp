#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/FileWatch.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/WidgetCenter.hpp"

namespace s = platform::services;
namespace b = platform::base;
namespace loop = platform::loop;

namespace {
std::string freshWidgetFolder(const std::string& name) {
    auto dir = b::Places::userTemp() + "/" + name;
    b::removeTree(dir);
    return dir;
}
}  // namespace

// The host hears each request as a close after writing of the mark, in a container that need not exist yet.
TEST(WidgetCenter, EveryReloadIsCountedAndHeardAsACloseOfTheMark) {
    auto container = freshWidgetFolder("widget-center-group");
    auto& center = s::WidgetCenter::shared();
    center.resetForTesting();
    center.reloadAllTimelines(container);
    EXPECT_EQ(center.reloadRequests(), 1);
    EXPECT_EQ(b::mode(container).value_or(0) & 0777, 0700u);
    EXPECT_EQ(b::mode(s::WidgetCenter::reloadMarkPath(container)).value_or(0) & 0777, 0600u);
    EXPECT_EQ(s::WidgetCenter::reloadMarkPath(container), container + "/.reload");

    int heard = 0;
    auto watch = loop::FileWatch::folder(container, [&](const loop::FileEvent& e) {
        if (e.name == s::WidgetCenter::reloadMarkName && e.closedWrite()) ++heard;
    });
    ASSERT_TRUE(watch.isActive());
    center.reloadAllTimelines(container);
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return heard == 1; }, 10));
    center.reloadAllTimelines(container);
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return heard == 2; }, 10));
    EXPECT_EQ(center.reloadRequests(), 3);
    b::removeTree(container);
}

// What stands at the mark in place of a file is neither followed nor waited on; the request still counts.
TEST(WidgetCenter, AMarkThatIsNoFileOrAContainerThatCannotBeMadeStillCountsTheRequest) {
    auto root = freshWidgetFolder("widget-center-odd");
    ASSERT_TRUE(b::makeDirs(root + "/link/group", 0700));
    ASSERT_TRUE(b::makeDirs(root + "/fifo/group", 0700));
    ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (root + "/link/group/.reload").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/fifo/group/.reload").c_str(), 0600), 0);
    ASSERT_TRUE(b::writeAtomic(root + "/blocker", "a file, not a folder"));
    auto& center = s::WidgetCenter::shared();
    center.resetForTesting();
    center.reloadAllTimelines(root + "/link/group");
    center.reloadAllTimelines(root + "/fifo/group");
    center.reloadAllTimelines(root + "/blocker/group");
    EXPECT_EQ(center.reloadRequests(), 3);
    EXPECT_FALSE(b::exists(root + "/elsewhere"));
    b::removeTree(root);
}
