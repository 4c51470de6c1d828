// The moments and their timing, the companion's speech and log, the answered watch, and what the away cover is
// given: the first name and the face drawn once per mode.
#include <gtest/gtest.h>

#include <cstring>

#include "main/Companion/Buddy.hpp"
#include "main/Companion/Zuli.hpp"
#include "main/Companion/ZuliAnsweredWatch.hpp"
#include "main/Companion/ZuliCover.hpp"
#include "main/Companion/ZuliFaceForExport.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Companion/ZuliTab.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/RunReader.hpp"
#include "main/Records/PersistedState.hpp"
#include "platform/ui/Host.hpp"
#include <cairo.h>
#include "platform/appkit/Image.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"

namespace ak = platform::appkit;
namespace b = platform::base;
using ZuliMoment = mv::ZuliMoments::Moment;

namespace {
struct ZuliMomentsTest : ::testing::Test {
    platform::loop::ManualClock clock;
    mv::ZuliMoments& moments = mv::ZuliMoments::shared();
    ZuliMomentsTest() {
        moments.resetForTesting();
        mv::Zuli::log().clear();
        mv::ZuliCover::rendered().clear();
    }
    ~ZuliMomentsTest() override {
        moments.resetForTesting();
        mv::Zuli::log().clear();
        mv::Zuli::setConsole(nullptr);
    }
};
}  // namespace

TEST_F(ZuliMomentsTest, TakeoversFiveSecondsApartAndAHandoverThatReplacesOne) {
    double t = clock.now();
    ASSERT_TRUE(moments.takeover(t));
    EXPECT_EQ(moments.takeoverOp, std::optional<std::string>("takeover:" + std::to_string(int64_t(t * 1000))));
    EXPECT_FALSE(moments.takeover(t + 4.9)) << "4.9 s later nothing shows";
    EXPECT_TRUE(moments.takeover(t + 5));
    EXPECT_EQ(moments.moment.get(), ZuliMoment::takeover);
    clock.advance(1.8);
    EXPECT_EQ(moments.moment.get(), ZuliMoment::none) << "a takeover shows 1.8 s";

    moments.takeover(t + 20);
    clock.advance(1);
    moments.show(ZuliMoment::handover, 10);
    clock.advance(1);
    EXPECT_EQ(moments.moment.get(), ZuliMoment::handover) << "the takeover's hide does nothing to it";
    clock.advance(8.9);
    EXPECT_EQ(moments.moment.get(), ZuliMoment::handover);
    clock.advance(0.1);
    EXPECT_EQ(moments.moment.get(), ZuliMoment::none);
}

TEST_F(ZuliMomentsTest, ThePersonIsHereByTheNewestOfFiveInputsAndChimesByTheirSetting) {
    ak::testing::Stage desk;
    using T = ak::EventType;
    for (auto t : {T::leftMouseDown, T::rightMouseDown, T::keyDown, T::scrollWheel, T::mouseMoved})
        ak::testing::setSecondsSinceLastEvent(t, 300);
    EXPECT_FALSE(mv::ZuliMoments::personHere(120));
    ak::testing::setSecondsSinceLastEvent(T::keyDown, 119);
    EXPECT_TRUE(mv::ZuliMoments::personHere(120));
    EXPECT_FALSE(mv::ZuliMoments::personHere(30));

    auto& d = b::Defaults::suite("mirravel.test.zulichime");
    d.remove("zuliChime");
    EXPECT_TRUE(mv::ZuliMoments::chimes(d));
    d.setString("zuliChime", "no");
    EXPECT_TRUE(mv::ZuliMoments::chimes(d)) << "not a Boolean: on";
    d.setBool(mv::ZuliTab::chimeKey, false);
    EXPECT_FALSE(mv::ZuliMoments::chimes(d)) << "the Settings tab's Sound switch is the one it reads";
}

TEST_F(ZuliMomentsTest, SayShowsTheLineLogsTheEventAndADelayedMotionMarksItOnlyWhenItPlays) {
    mv::RunReader reader{"/nonexistent"};
    mv::ConsoleModel console{mv::PersistedState{}, reader};
    mv::Zuli::setConsole(&console);
    double t = clock.now();
    auto e = mv::Zuli::say(std::string("Done."), std::nullopt, "zuli:line:1", std::string("claude:s1"), 6, t);
    EXPECT_EQ(e, (mv::ZuliEvent{t, "zuli:line:1", std::string("Done."), std::nullopt, false}));
    ASSERT_TRUE(console.said.get());
    EXPECT_EQ(console.said.get()->text, "Done.");

    bool skip = true;
    mv::Zuli::say(std::nullopt, mv::ZuliMotion::call, "call:1", std::nullopt, 6, t, 1.3, [&] { return skip; });
    clock.advance(1.3);
    EXPECT_FALSE(mv::Zuli::log().back().moved) << "its condition held: no motion";

    for (int i = 0; i < 40; ++i) mv::Zuli::say("line " + std::to_string(i), std::nullopt, "op", std::nullopt, 6, t);
    EXPECT_EQ(mv::Zuli::log().size(), 32u);
    EXPECT_EQ(mv::Zuli::log().front().line, std::optional<std::string>("line 8")) << "the 33rd drops the oldest";
}

TEST(ZuliAnsweredWatch, TheFirstLookTakesStockAndIdsThatLeftAreNewAgain) {
    mv::ZuliAnsweredWatch w;
    using Ids = std::vector<std::string>;
    EXPECT_EQ(w.observe({"a"}), Ids{});
    EXPECT_EQ(w.observe({"a", "b"}), Ids{"b"});
    EXPECT_EQ(w.observe({"b"}), Ids{});
    EXPECT_EQ(w.observe({"a", "b"}), Ids{"a"});
}

TEST(ZuliCover, FirstNamesAsATable) {
    struct Row {
        std::string full, account, first;
    };
    for (const auto& r : std::vector<Row>{{"", "mira", "mira"},
                                          {"  \n", "mira", "mira"},
                                          {"Ada King Lovelace", "ada", "Ada"},
                                          {"Lovelace, Ada", "ada", "Ada"},
                                          {"  Grace Hopper\n", "gh", "Grace"},
                                          {"王小明", "wang", "王小明"}})
        EXPECT_EQ(mv::ZuliCover::firstName(r.full, r.account), r.first) << "'" << r.full << "'";
}

TEST_F(ZuliMomentsTest, TheCoverFaceIsDrawnOncePerModeAndAgainWhenItsFileWentAway) {
    auto build = mv::ZuliCover::facePath("build");
    ASSERT_TRUE(build);
    EXPECT_EQ(*build, b::Places::userCaches() + "/app.mirravel.vond/cover-zuli-build.png");
    auto png = b::readFile(*build);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    EXPECT_EQ(mv::ZuliCover::facePath("party"), build) << "another mode draws the build face";
    auto stamp = b::stat(*build).mtimeNs;
    EXPECT_EQ(mv::ZuliCover::facePath("build"), build);
    EXPECT_EQ(b::stat(*build).mtimeNs, stamp) << "reused while it is there";
    b::remove(*build);
    EXPECT_EQ(mv::ZuliCover::facePath("build"), build);
    EXPECT_TRUE(b::isRegular(*build)) << "drawn again";

    auto env = mv::ZuliCover::environment(std::string("sleep"));
    EXPECT_EQ(env.at("MIRRAVEL_COVER_FACE"), b::Places::userCaches() + "/app.mirravel.vond/cover-zuli-sleep.png");
    EXPECT_FALSE(env.at("MIRRAVEL_COVER_NAME").empty());
    EXPECT_EQ(env.size(), 2u);
}

TEST(ZuliFaceForExport, TheVisibleShapeIsTheRoundWithTheCapBandKept) {
    namespace ui = platform::ui;
    // The shape filled in a 100 x 100 square with 30 points around it, read back pixel by pixel.
    ui::Host host(ui::View(mv::ZuliFaceVisible::shape().fill(ui::Color::black())).frame(100, 100).padding(30));
    host.layout({160, 160});
    std::string png = host.pngBytes(1);
    struct Reader {
        std::string_view bytes;
        size_t at = 0;
    } reader{png};
    auto* img = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* out, unsigned int n) {
            auto* r = static_cast<Reader*>(c);
            if (r->at + n > r->bytes.size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, r->bytes.data() + r->at, n);
            r->at += n;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    auto alpha = [&](int x, int y) {
        auto* row = cairo_image_surface_get_data(img) + (y + 30) * cairo_image_surface_get_stride(img);
        return reinterpret_cast<uint32_t*>(row)[x + 30] >> 24;
    };
    struct Row {
        int x, y;
        bool inside;
    };
    for (const auto& r : std::vector<Row>{{50, 50, true},    // the face
                                          {50, -20, true},   // the cap above it
                                          {50, -28, false},  // above the band
                                          {5, 5, false},     // a corner outside the round and the band
                                          {22, 10, true},    // the band across the top
                                          {16, 10, false},   // beside the band, outside the round
                                          {95, 95, false}})
        EXPECT_EQ(alpha(r.x, r.y) > 128, r.inside) << r.x << "," << r.y;
    cairo_surface_destroy(img);

    // The cover's picture, drawn from the bundle's art: 8 points clear on every side of what is drawn, her cap
    // whole above the round.
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    auto bytes = mv::ZuliFaceForExport::png(160, "wild");
    platform::base::Bundle::setMainPath(std::nullopt);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    std::string file = b::Places::userTemp() + "/export-face.png";
    b::writeAtomic(file, *bytes);
    auto face = platform::appkit::Image::decodePNG(file);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->width, 2 * (160 + 16));
    EXPECT_EQ(face->height, 2 * (160 + 40 + 16));
    auto clear = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (face->alphaAt(x, y) > 24) return false;
        return true;
    };
    EXPECT_TRUE(clear(0, 0, face->width, 16)) << "the top 8 points: nothing of her cap is cut there";
    EXPECT_TRUE(clear(0, face->height - 16, face->width, face->height));
    EXPECT_TRUE(clear(0, 0, 16, face->height));
    EXPECT_TRUE(clear(face->width - 16, 0, face->width, face->height));
    EXPECT_FALSE(clear(16, 16, face->width - 16, 16 + 2 * 40)) << "her cap, above the round";
    EXPECT_EQ(face->alphaAt(face->width / 2, 16 + 40), 255) << "and solid, not the 85 % of an ink";
    b::remove(file);
}
