// The widget host in this process, on the manual clock: when it draws, and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glimpet/WidgetHost.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/FileWatch.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/WidgetCenter.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
using mv::VondGlance;
using mv::WidgetHost;

namespace {

// A PNG's width and height from its header.
std::pair<int, int> pngSize(const std::string& path) {
    auto bytes = b::readFile(path);
    if (!bytes || bytes->size() < 24 || bytes->compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        return int((unsigned char)(*bytes)[at]) << 24 | int((unsigned char)(*bytes)[at + 1]) << 16 |
               int((unsigned char)(*bytes)[at + 2]) << 8 | int((unsigned char)(*bytes)[at + 3]);
    };
    return {be(16), be(20)};
}

struct WidgetHostTestWorld {
    loop::ManualClock clock;
    std::string file = *VondGlance::url();
    std::string container = b::dirName(file);
    std::string out = b::Places::userTemp() + "/widget-host-test/vond.png";
    std::vector<std::string> lines;
    WidgetHost host{{out, container, [this](const std::string& l) { lines.push_back(l); }}};

    WidgetHostTestWorld() {
        b::removeTree(container);
        b::removeTree(b::dirName(out));
        b::makeDirs(b::dirName(out), 0700);
    }
    ~WidgetHostTestWorld() {
        b::removeTree(container);
        b::removeTree(b::dirName(out));
    }
    void write(std::optional<int> needs) const {
        b::makeDirs(container, 0700);
        ASSERT_TRUE(b::writeAtomic(file, VondGlance{"present", needs, clock.now(), std::nullopt, std::nullopt}.encode(), 0600));
    }
    // The application's request, as the host hears it: through the folder watch, on the run loop.
    void askForReload(int times = 1) {
        for (int i = 0; i < times; ++i) platform::services::WidgetCenter::shared().reloadAllTimelines(container);
        settle();
    }
    // Every event already raised in the container has reached the host once a later one reached a watch of
    // our own (both folders' events are queued by the time the mark is closed).
    void settle() {
        bool seen = false;
        auto sentinel = loop::FileWatch::folder(container, [&](const loop::FileEvent& e) { seen |= e.name == "settled"; });
        b::writeAtomic(container + "/settled", "", 0600);
        ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return seen; }, 10));
        loop::RunLoop::main().runOnce(0.05);
        b::remove(container + "/settled");
    }
    const std::string& last() const { return lines.back(); }
};

}  // namespace

TEST(WidgetHost, DrawsAtStartAgainAtTheReloadDateAndAtOnceWhenAsked) {
    WidgetHostTestWorld w;
    w.write(4);
    ASSERT_TRUE(w.host.start());
    EXPECT_TRUE(w.host.watching());
    EXPECT_EQ(w.host.drawings(), 1);
    EXPECT_EQ(w.last(), "drew " + w.out + " you 4");
    EXPECT_EQ(w.host.reloadDate(), w.clock.now() + 900);
    EXPECT_EQ(pngSize(w.out), (std::pair{170, 170}));
    EXPECT_EQ(pngSize(WidgetHost::doubleSizePath(w.out)), (std::pair{340, 340}));

    // A new file alone changes nothing until the timeline's reload date.
    w.clock.advance(800);
    w.write(0);
    w.clock.advance(99);
    EXPECT_EQ(w.host.drawings(), 1);
    w.clock.advance(1);
    EXPECT_EQ(w.host.drawings(), 2);
    EXPECT_EQ(w.last(), "drew " + w.out + " done 0");
    EXPECT_EQ(w.host.reloadDate(), w.clock.now() + 900);

    // The application's request: drawn at once, and the next timeline counts from then.
    w.clock.advance(100);
    w.write(2);
    w.askForReload();
    w.clock.advance(0);
    EXPECT_EQ(w.host.drawings(), 3);
    EXPECT_EQ(w.last(), "drew " + w.out + " you 2");
    EXPECT_EQ(w.host.reloadDate(), w.clock.now() + 900);
    w.clock.advance(800);
    EXPECT_EQ(w.host.drawings(), 3);

    // Unrefreshed, the glance turns unavailable at the first drawing 900 s or more after it was made.
    w.clock.advance(100);
    EXPECT_EQ(w.host.drawings(), 4);
    EXPECT_EQ(w.last(), "drew " + w.out + " wait —");
}

TEST(WidgetHost, ABurstOfRequestsIsOneDrawingAtTheEndOfTheGap) {
    WidgetHostTestWorld w;
    w.write(1);
    ASSERT_TRUE(w.host.start());
    w.write(7);
    w.askForReload(100);
    EXPECT_EQ(w.host.drawings(), 1);
    w.clock.advance(0.1);
    EXPECT_EQ(w.host.drawings(), 1);
    w.clock.advance(0.11);
    EXPECT_EQ(w.host.drawings(), 2);
    EXPECT_EQ(w.last(), "drew " + w.out + " you 7");
    w.clock.advance(5);
    EXPECT_EQ(w.host.drawings(), 2);
    // A request long after the last drawing is drawn at once.
    w.askForReload();
    w.clock.advance(0);
    EXPECT_EQ(w.host.drawings(), 3);
}

TEST(WidgetHost, AContainerRemovedAndMadeAgainIsWatchedAgain) {
    WidgetHostTestWorld w;
    w.write(1);
    ASSERT_TRUE(w.host.start());
    b::removeTree(w.container);
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return !w.host.watching(); }, 10));
    w.write(3);
    w.clock.advance(2);
    EXPECT_TRUE(w.host.watching());
    w.clock.advance(0.2);
    EXPECT_EQ(w.host.drawings(), 2);
    EXPECT_EQ(w.last(), "drew " + w.out + " you 3");
    w.write(5);
    w.askForReload();
    w.clock.advance(0.2);
    EXPECT_EQ(w.host.drawings(), 3);
    EXPECT_EQ(w.last(), "drew " + w.out + " you 5");
}

TEST(WidgetHost, APictureThatCannotBeWrittenIsReported) {
    loop::ManualClock clock;
    auto blocker = b::Places::userTemp() + "/widget-host-blocker";
    ASSERT_TRUE(b::writeAtomic(blocker, "a file, not a folder"));
    std::vector<std::string> lines;
    WidgetHost host({blocker + "/vond.png", std::nullopt, [&](const std::string& l) { lines.push_back(l); }});
    EXPECT_FALSE(host.start());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "could not draw " + blocker + "/vond.png wait —");
    // Without a container there is nothing to watch; the timeline still reloads on its own.
    EXPECT_FALSE(host.watching());
    clock.advance(900);
    EXPECT_EQ(host.drawings(), 2);
    b::remove(blocker);
}

TEST(WidgetHost, DoubleSizePathSitsBesideThePicture) {
    struct Case {
        const char* out;
        const char* twin;
    } cases[] = {
        {"/a/vond.png", "/a/vond@2x.png"}, {"vond.png", "vond@2x.png"},     {"/a.b/vond", "/a.b/vond@2x"},
        {"/a/.png", "/a/.png@2x"},         {"/a/v.1.png", "/a/v.1@2x.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(WidgetHost::doubleSizePath(c.out), c.twin) << c.out;
}
