// The logical media backend on the manual clock: loading to ready or failed, an item's end posted once, a loop
// that never ends until it is let go, and readiness that belongs to the current item.
#include <gtest/gtest.h>

#include "platform/appkit/Media.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace ak = platform::appkit;
namespace b = platform::base;
namespace media = platform::appkit::media::testing;

namespace {

struct MediaTest : ::testing::Test {
    platform::loop::ManualClock clock;
    std::string dir = b::Places::userTemp() + "/media-test";
    std::vector<const void*> ends;
    platform::observe::Cancellable endWatch = platform::observe::NotificationCenter::defaultCenter().addObserver(
        ak::notifications::playerItemDidPlayToEndTime, [this](const auto& n) { ends.push_back(n.object); });
    MediaTest() {
        media::reset();
        b::removeTree(dir);
        b::makeDirs(dir, 0700);
        b::writeAtomic(dir + "/a.mov", "clip a 2000\n");
        b::writeAtomic(dir + "/b.mov", "clip b 500\n");
        b::writeAtomic(dir + "/bad.mov", "\x89PNG not a clip");
    }
    ~MediaTest() override {
        media::reset();
        b::removeTree(dir);
    }
    std::shared_ptr<ak::QueuePlayer> pausing() {
        auto p = ak::QueuePlayer::make();
        p->actionAtItemEnd = ak::QueuePlayer::ActionAtItemEnd::pause;
        return p;
    }
};

}  // namespace

TEST_F(MediaTest, ItemsLoadReadyOrFailedAndAFailedOneNeverShowsNorEnds) {
    auto table = std::vector<std::tuple<std::string, ak::PlayerItem::Status, double>>{
        {"a.mov", ak::PlayerItem::Status::readyToPlay, 2.0},
        {"bad.mov", ak::PlayerItem::Status::failed, 0},
        {"missing.mov", ak::PlayerItem::Status::failed, 0},
        {"", ak::PlayerItem::Status::failed, 0},   // the folder itself: not a regular file
    };
    for (auto& [name, status, seconds] : table) {
        auto item = ak::PlayerItem::make(dir + "/" + name);
        EXPECT_EQ(item->status(), ak::PlayerItem::Status::unknown) << name << ": loads on the main queue";
        auto player = pausing();
        auto layer = ak::PlayerLayer::make(player);
        player->insert(item);
        player->play();
        clock.advance(0);
        EXPECT_EQ(item->status(), status) << name;
        EXPECT_EQ(item->duration(), seconds) << name;
        EXPECT_EQ(layer->isReadyForDisplay(), status == ak::PlayerItem::Status::readyToPlay) << name;
        clock.advance(10);
        EXPECT_EQ(ends.size(), status == ak::PlayerItem::Status::readyToPlay ? 1u : 0u) << name;
        ends.clear();
    }
}

TEST_F(MediaTest, AnItemEndsOnceAtItsDurationAndPausesOnItsLastFrame) {
    auto player = pausing();
    auto item = ak::PlayerItem::make(dir + "/a.mov");
    player->insert(item);
    player->play();
    clock.advance(0);
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
    player->pause();
    clock.advance(5);
    EXPECT_TRUE(ends.empty()) << "a paused item does not run on";
    player->play();
    clock.advance(0.99);
    EXPECT_TRUE(ends.empty());
    clock.advance(0.01);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], item.get());
    EXPECT_EQ(player->rate(), 0) << "paused at the end";
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
    EXPECT_EQ(player->currentItem(), item) << "the last frame stays";
    clock.advance(10);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(MediaTest, ALoopRepeatsWithoutEndUntilLetGoThenPlaysOutItsTurn) {
    auto player = pausing();
    auto looper = ak::PlayerLooper::make(player, ak::PlayerItem::make(dir + "/b.mov"));
    player->play();
    clock.advance(0);
    clock.advance(1.6);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(looper->loopCount(), 3);
    EXPECT_NEAR(player->currentTime(), 0.1, 1e-9);
    looper->disableLooping();
    clock.advance(0.39);
    EXPECT_TRUE(ends.empty());
    clock.advance(0.01);
    EXPECT_EQ(ends.size(), 1u) << "the turn under way ends as any item does";
}

TEST_F(MediaTest, ReadinessBelongsToTheCurrentItemAndGoesWithItsRemoval) {
    media::holdLoads(true);
    auto player = pausing();
    auto layer = ak::PlayerLayer::make(player);
    std::vector<bool> heard;
    auto watch = layer->observeReadyForDisplay([&](bool v) { heard.push_back(v); });
    auto first = ak::PlayerItem::make(dir + "/a.mov");
    player->insert(first);
    EXPECT_FALSE(layer->isReadyForDisplay());
    media::ready(*first);
    EXPECT_TRUE(layer->isReadyForDisplay());

    player->removeAllItems();
    EXPECT_FALSE(layer->isReadyForDisplay()) << "no frame without an item";
    auto second = ak::PlayerItem::make(dir + "/b.mov");
    player->insert(second);
    EXPECT_FALSE(layer->isReadyForDisplay()) << "the new item is not ready on the old one's frame";
    media::ready(*second);
    EXPECT_TRUE(layer->isReadyForDisplay());
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(second->duration(), 0.5);

    watch.cancel();
    player->removeAllItems();
    EXPECT_EQ(heard.size(), 3u) << "a cancelled watch hears nothing";
}

TEST_F(MediaTest, ASeekMovesTheEndWithIt) {
    auto player = pausing();
    player->insert(ak::PlayerItem::make(dir + "/a.mov"));
    player->play();
    clock.advance(0);
    player->seek(1.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.5);
    clock.advance(0.49);
    EXPECT_TRUE(ends.empty());
    clock.advance(0.01);
    EXPECT_EQ(ends.size(), 1u);
    player->seek(9);
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0) << "clamped to its length";
}
