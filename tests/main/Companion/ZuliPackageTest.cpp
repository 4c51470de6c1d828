#include <gtest/gtest.h>

#include "main/Companion/ZuliPackage.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"

namespace b = platform::base;
using nlohmann::json;

namespace {

class ZuliPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = b::Places::userTemp() + "/zuli-package";
        b::removeTree(root);
        b::makeDirs(root + "/clips", 0700);
        for (const char* f : {"rest", "work", "doze", "rw", "celebrate"}) b::writeAtomic(root + "/clips/" + f + ".mov", f);
    }
    void TearDown() override { b::removeTree(root); }
    static json clip(const char* from, const char* to, const char* mov, json extra = json::object()) {
        json c = {{"from", from}, {"to", to}, {"video", {{"mov", mov}}}};
        c.update(extra);
        return c;
    }
    json base() const {
        json files = json::object();
        for (const char* f : {"clips/rest.mov", "clips/work.mov", "clips/doze.mov", "clips/rw.mov", "clips/celebrate.mov",
                              "dyed/b.mov", "dyed/a.mov", "rest.png"})
            files[f] = std::string(64, '0');
        return {{"clips",
                 {{"rest", clip("rest", "rest", "clips/rest.mov")},
                  {"work", clip("work", "work", "clips/work.mov")},
                  {"doze", clip("doze", "doze", "clips/doze.mov")}}},
                {"hubs", {{"rest", "rest"}, {"work", "work"}, {"doze", "doze"}}},
                {"files", files}};
    }
    std::optional<mv::ZuliPackage> load(const json& manifest, bool requireFiles = true) {
        b::writeAtomic(root + "/manifest.json", manifest.dump());
        return mv::ZuliPackage::load(root, requireFiles);
    }
    std::string root;
};

}  // namespace

TEST_F(ZuliPackageTest, HubsMustAllBeUsableLoops) {
    auto m = base();
    ASSERT_TRUE(load(m));
    auto two = m;
    two["hubs"].erase("doze");
    EXPECT_FALSE(load(two)) << "rest and work only";
    auto wrongTo = m;
    wrongTo["clips"]["doze"]["to"] = "rest";
    EXPECT_FALSE(load(wrongTo)) << "a doze loop that ends at rest";
    auto sleep = m;
    sleep["clips"]["odd"] = clip("sleep", "rest", "clips/rest.mov");
    auto p = load(sleep);
    ASSERT_TRUE(p) << "a clip from sleep is left out";
    EXPECT_EQ(p->clips.count("odd"), 0u);
    auto missing = m;
    b::remove(root + "/clips/doze.mov");
    EXPECT_FALSE(load(missing)) << "a hub whose movie is not there";
    EXPECT_TRUE(load(missing, false));
    auto dyed = m;
    dyed["clips"]["doze"]["video"]["dyed"] = {{"wild", {{"mov", "clips/rest.mov"}}}};
    EXPECT_TRUE(load(dyed)) << "a dyed movie that is present will do";
    dyed["clips"]["doze"]["video"]["dyed"]["wild"]["frames"] = 3;
    EXPECT_FALSE(load(dyed)) << "a \"dyed\" that is not all text counts as none";
    for (const char* bad : {"../../../etc/hostname", "/etc/hostname", "clips/../clips/rest.mov", "clips/unlisted.mov"}) {
        auto outside = m;
        b::writeAtomic(root + "/clips/unlisted.mov", "x");
        outside["clips"]["rest"]["video"]["mov"] = bad;
        EXPECT_FALSE(load(outside, false)) << bad << ": never a movie outside the file list";
    }
}

TEST_F(ZuliPackageTest, ClipsTransitionsMotionsAndFrames) {
    auto m = base();
    m["clips"]["rw"] = clip("rest", "work", "clips/rw.mov", {{"kind", "transition"}, {"durationMs", 1500}});
    m["clips"]["celebrate"] = clip("work", "work", "clips/celebrate.mov", {{"durationMs", "1500"}});
    m["clips"]["dyed"] = {{"from", "rest"}, {"to", "rest"},
                          {"video", {{"dyed", {{"wild", {{"mov", "dyed/b.mov"}}}, {"build", {{"mov", "dyed/a.mov"}}}}}}}};
    m["cell"] = {{"width", 300}, {"height", 200}, {"render", 3}};
    auto p = load(m, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->clips.at("rw").seconds, 1.5);
    EXPECT_EQ(p->clips.at("celebrate").seconds, 5) << "a duration written as text";
    EXPECT_EQ(p->between.at("rest>work"), "rw");
    EXPECT_EQ(p->motions.at(mv::ZuliMotion::takeover), "rw");
    EXPECT_EQ(p->motions.at(mv::ZuliMotion::done), "celebrate");
    EXPECT_EQ(p->url("dyed", "sleep"), root + "/dyed/a.mov") << "the name that sorts first";
    EXPECT_EQ(p->url("dyed", "wild"), root + "/dyed/b.mov");
    EXPECT_EQ(p->url("nope", "build"), std::nullopt);
    EXPECT_EQ(p->frame, (mv::ZuliSize{900, 600}));
    EXPECT_EQ(p->figure, (mv::ZuliRect{0, 0, 900, 600})) << "no box and no image: the whole frame";
    m["cell"] = {{"width", "wide"}};
    EXPECT_EQ(load(m, false)->frame, (mv::ZuliSize{642, 500}));
    // Numbers no video frame has fall back to the defaults, whole.
    for (const auto& cell : {json{{"width", 0}, {"height", 200}, {"render", 3}}, json{{"width", 1e308}, {"height", 200}, {"render", 3}},
                             json{{"width", 300}, {"height", -200}, {"render", 3}}, json{{"width", 300}, {"height", 200}, {"render", 0}},
                             json{{"width", 300}, {"height", 200}, {"render", 1e200}}, json{{"width", 20000}, {"height", 200}, {"render", 1}}}) {
        m["cell"] = cell;
        auto f = load(m, false);
        ASSERT_TRUE(f) << cell.dump();
        EXPECT_EQ(f->frame, (mv::ZuliSize{642, 500})) << cell.dump();
        EXPECT_EQ(f->figure, (mv::ZuliRect{0, 0, 642, 500})) << cell.dump();
    }
    m.erase("cell");
    for (const auto& box : {json{0, 0, 1e308, 80}, json{-1e308, 0, 1e308, 80}, json{0, 0, 700, 80}, json{-5, 0, 50, 80}}) {
        m["semantics"] = {{"hub", {{"rest", "rest"}, {"work", "work"}, {"doze", "doze"}}}, {"figure", box}};
        EXPECT_EQ(load(m, false)->figure, (mv::ZuliRect{0, 0, 642, 500})) << box.dump();
    }

    m["semantics"] = {{"hub", {{"rest", "rest"}, {"work", "work"}, {"doze", "doze"}}},
                      {"between", {{"rest>doze", "rw"}}}, {"figure", {10, 20, 10, 80}}};
    auto s = load(m, false);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->between.empty()) << "a key that names other hubs than its clip";
    EXPECT_TRUE(s->motions.empty());
    EXPECT_EQ(s->figure, (mv::ZuliRect{0, 0, 642, 500}));
    m["semantics"]["figure"] = {10, 20, 110, 80};
    EXPECT_EQ(load(m, false)->figure, (mv::ZuliRect{10, 20, 100, 60}));
}

TEST_F(ZuliPackageTest, OpaqueBoxCountsAlphaAbove24) {
    for (int alpha : {24, 25}) {
        platform::appkit::Image image({10, 10}, true, [alpha](platform::appkit::GraphicsContext* g, platform::appkit::Rect) {
            if (!g) return false;
            platform::ui::Path dot;
            dot.addRect({3, 7, 1, 1});
            g->addPath(dot);
            g->fillPath(platform::ui::Color::rgb(0, 0, 0, alpha / 255.0));
            return true;
        });
        ASSERT_TRUE(image.writePNG(root + "/rest.png"));
        auto box = mv::ZuliPackage::opaqueBox(root + "/rest.png");
        if (alpha == 24) EXPECT_EQ(box, std::nullopt);
        else EXPECT_EQ(box, (mv::ZuliRect{3, 7, 1, 1}));
    }
    // Past 2,048 pixels a side the image is not decoded at all (one of 8,192 a side held some 800 MB).
    for (double width : {2048.0, 2049.0}) {
        platform::appkit::Image wide({width, 2}, true, [](platform::appkit::GraphicsContext* g, platform::appkit::Rect) {
            if (!g) return false;
            platform::ui::Path dot;
            dot.addRect({3, 0, 1, 1});
            g->addPath(dot);
            g->fillPath(platform::ui::Color::rgb(0, 0, 0, 1));
            return true;
        });
        ASSERT_TRUE(wide.writePNG(root + "/wide.png"));
        auto box = mv::ZuliPackage::opaqueBox(root + "/wide.png");
        if (width == 2048) EXPECT_EQ(box, (mv::ZuliRect{3, 0, 1, 1}));
        else EXPECT_EQ(box, std::nullopt);
    }
    b::writeAtomic(root + "/bad.png", "\x89PNG\r\n\x1a\n but not really");
    EXPECT_EQ(mv::ZuliPackage::opaqueBox(root + "/bad.png"), std::nullopt);
}
