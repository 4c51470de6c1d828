// The share cards: their PNG sizes, the file name, saving and sharing with the counters, and the one window.
#include <gtest/gtest.h>

#include <unistd.h>

#include "main/Return/ShareCardArt.hpp"
#include "main/Return/ShareCardSheet.hpp"
#include "main/Return/ShareCardWindow.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/SavePanel.hpp"
#include "platform/appkit/SharingServicePicker.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace ui = platform::ui;
namespace pb = platform::base;
namespace ak = platform::appkit;

namespace {

// Width and height of a PNG from its header.
std::pair<uint32_t, uint32_t> pngSize(const std::string& b) {
    auto be = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
    };
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    return {be(16), be(20)};
}

int64_t count(const char* key) { return ZuliChecks::snapshot(pb::Defaults::standard())[key]; }

ShiftRecord sample() {
    auto r = mv::testkit::shiftAt("s", 1772546400, 125);   // 2026-03-03 14:00 UTC
    r.counts = HandoverCounts{3, 1, 0};
    return r;
}

}  // namespace

TEST(ShareCardArt, RendersAtThreeTimesItsSize) {
    UILanguage::Override english(false);
    auto portrait = ShareCardArt::png(sample(), true, ShareFormat::portrait);
    auto story = ShareCardArt::png(sample(), false, ShareFormat::story);
    ASSERT_TRUE(portrait && story);
    EXPECT_EQ(pngSize(*portrait), (std::pair<uint32_t, uint32_t>{1080, 1440}));
    EXPECT_EQ(pngSize(*story), (std::pair<uint32_t, uint32_t>{1080, 1920}));
    // No start: no away line; no counts: a dash in each column; another mode: the Build face.
    auto bare = mv::testkit::shiftAt("b", 1772546400);
    bare.mode = "focus";
    ui::Host host(ui::view(ShareCardArt{bare, false, ShareFormat::portrait}));
    host.layout({360, 480});
    EXPECT_FALSE(host.find(ui::byId("card-away")));
    EXPECT_EQ(host.find(ui::byId("card-numbers")).texts(), (std::vector<std::string>{"–", "Done", "–", "Stopped", "–", "Need you"}));
    auto face = host.find(ui::byKind("ZuliFace"));
    ASSERT_TRUE(face);
    EXPECT_TRUE(host.find(ui::byKind("ZuliFaceForExport"))) << "the card shows the face cut as it is exported";
}

TEST(ShareCardArt, LargeCountsKeepToTheirColumnsAndTheFaceStaysOnTheCard) {
    struct Case {
        const char* name;
        HandoverCounts counts;
        std::vector<std::string> shown;
    } cases[] = {
        {"five digits", {12345, 99999, 7}, {"12345", "99999", "7"}},
        {"past the cap and below zero", {100000, INT64_MAX, -4}, {"99,999+", "99,999+", "0"}},
    };
    for (bool zh : {false, true})
        for (ShareFormat format : {ShareFormat::portrait, ShareFormat::story})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (zh ? " zh" : " en"));
                UILanguage::Override language(zh);
                auto r = sample();
                r.counts = c.counts;
                ui::Host host(ui::view(ShareCardArt{r, false, format}));
                ui::Size size = format.size();
                host.layout(size);
                std::vector<ui::Found> numbers;
                for (auto& f : host.findAll(ui::byId("card-count")))
                    if (!f.isHidden()) numbers.push_back(f);
                ASSERT_EQ(numbers.size(), 3u);
                const double third = (size.width - 40) / 3;
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_EQ(numbers[i].text(), c.shown[i]);
                    EXPECT_FALSE(numbers[i].isTruncated());
                    auto f = numbers[i].frame();
                    EXPECT_GE(f.x, 20 + i * third - 0.5);
                    EXPECT_LE(f.x + f.width, 20 + (i + 1) * third + 0.5);
                    EXPECT_EQ(numbers[i].font().describe(), numbers[0].font().describe()) << "level with the others";
                }
                auto face = host.find(ui::byId("card-face")).frame();
                EXPECT_GE(face.y, 0);
                EXPECT_GT(face.height, 0);
            }
    ASSERT_TRUE(ShareCardArt::png([] { auto r = sample(); r.counts = HandoverCounts{INT64_MAX, INT64_MAX, INT64_MAX}; return r; }(),
                                  false, ShareFormat::portrait));
}

TEST(ShareCardSheet, TheFileNameIsTheReturnDateOnce) {
    pb::Env::Override zone("TZ", std::string("UTC"));
    EXPECT_EQ((ShareCardSheet{sample(), false}.fileName()), "Mirravel-2026-03-03.png");
    pb::Env::Override east("TZ", std::string("Pacific/Kiritimati"));   // UTC+14: already the 4th there
    EXPECT_EQ((ShareCardSheet{sample(), false}.fileName()), "Mirravel-2026-03-04.png");
}

TEST(ShareCardSheet, SavingAndSharingAsAPersonDoes) {
    UILanguage::Override english(false);
    mv::testkit::PeerWorld world;
    platform::loop::ManualClock clock;
    pb::Defaults::standard().remove(ZuliChecks::kDefaultsKey);
    ak::SavePanel::reset();
    ak::SharingServicePicker::reset();
    ui::Host host(ui::view(ShareCardSheet{sample(), false}));
    host.layout({400, 0});
    ASSERT_TRUE(host.find(ui::byId("share-shape")));
    EXPECT_EQ(host.find(ui::byId("share-preview")).label(), "Away 2 hr 5 min · 3 done · 1 stopped · 0 need you");
    // Cancelled: nothing.
    ak::SavePanel::scriptCancel();
    ASSERT_TRUE(host.tap(ui::byId("share-save")));
    EXPECT_EQ(count("card_saved"), 0);
    EXPECT_EQ(ak::SavePanel::shown().back().allowedContentTypes, std::vector<std::string>{"public.png"});
    // A folder that cannot be written: the error line, nothing counted.
    ak::SavePanel::scriptSaveInFolder(world.root() + "/no/such/folder");
    ASSERT_TRUE(host.tap(ui::byId("share-save")));
    EXPECT_TRUE(host.find(ui::byText("Couldn't make the card.")));
    EXPECT_EQ(count("card_saved"), 0);
    // Then a good one: saved, counted once, the line gone.
    pb::makeDirs(world.root() + "/Pictures", 0700);
    ak::SavePanel::scriptSaveInFolder(world.root() + "/Pictures");
    ASSERT_TRUE(host.tap(ui::byId("share-save")));
    std::string saved = world.root() + "/Pictures/" + (ShareCardSheet{sample(), false}.fileName());
    EXPECT_EQ(pngSize(*pb::readFile(saved)).first, 1080u);
    EXPECT_FALSE(host.find(ui::byText("Couldn't make the card.")));
    EXPECT_EQ(count("card_saved"), 1);
    // A name already held: the panel asks. Not agreed, the person's file stays and nothing counts; agreed over a
    // link, the link itself gives way to the card and what it pointed at is left as it was.
    pb::writeAtomic(saved, "the person's own picture", 0600);
    ak::SavePanel::scriptSaveInFolder(world.root() + "/Pictures");
    ASSERT_TRUE(host.tap(ui::byId("share-save")));
    EXPECT_TRUE(ak::SavePanel::shown().back().askedToReplace);
    EXPECT_EQ(*pb::readFile(saved), "the person's own picture");
    EXPECT_EQ(count("card_saved"), 1);
    std::string target = world.root() + "/elsewhere.png";
    pb::writeAtomic(target, "not to be touched", 0600);
    pb::remove(saved);
    ASSERT_EQ(::symlink(target.c_str(), saved.c_str()), 0);
    ak::SavePanel::scriptSaveInFolder(world.root() + "/Pictures", true);
    ASSERT_TRUE(host.tap(ui::byId("share-save")));
    EXPECT_FALSE(pb::lstat(saved).isSymlink);
    EXPECT_EQ(pngSize(*pb::readFile(saved)).first, 1080u);
    EXPECT_EQ(*pb::readFile(target), "not to be touched");
    EXPECT_EQ(count("card_saved"), 2);

    // Share: the card goes to this user's private temporary folder, the picker opens under the button.
    std::string temp = pb::Places::userTemp();
    std::string staged = temp + "/" + (ShareCardSheet{sample(), false}.fileName());
    pb::writeAtomic(staged, "an older card", 0600);
    ASSERT_TRUE(host.tap(ui::byId("share-share")));
    ASSERT_EQ(ak::SharingServicePicker::shown().size(), 1u);
    EXPECT_EQ(ak::SharingServicePicker::shown()[0].items, std::vector<std::string>{staged});
    EXPECT_EQ(ak::SharingServicePicker::shown()[0].edge, ak::RectEdge::minY);
    EXPECT_EQ(pngSize(*pb::readFile(staged)).first, 1080u) << "the older card of that name gave way";
    EXPECT_EQ(*pb::mode(staged) & 0777, 0600u);
    ak::SharingServicePicker::answer(std::nullopt);
    clock.advance(0);
    EXPECT_EQ(count("card_shared"), 0) << "closed without a choice";
    ASSERT_TRUE(host.tap(ui::byId("share-share")));
    ak::SharingServicePicker::answer("Mail");
    clock.advance(0);
    EXPECT_EQ(count("card_shared"), 1);
    // The story shape.
    ASSERT_TRUE(host.find(ui::byId("share-shape")));
    ak::SavePanel::reset();
    ak::SharingServicePicker::reset();
}

TEST(ShareCardWindow, OneWindowForEveryCard) {
    UILanguage::Override english(false);
    mv::testkit::PeerWorld world;
    platform::loop::ManualClock clock;
    pb::Defaults::standard().remove(ZuliChecks::kDefaultsKey);
    auto& windows = ShareCardWindow::shared();
    windows.show(sample(), false);
    auto* first = windows.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Make a card");
    EXPECT_TRUE(first->isVisible());
    auto other = sample();
    other.counts = HandoverCounts{9, 0, 0};
    windows.show(other, true);
    EXPECT_EQ(windows.window(), first) << "the same window, a fresh sheet";
    EXPECT_EQ(count("card_made"), 2);
    first->close();
}
