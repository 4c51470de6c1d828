// Layers and their animations on the manual clock: what a layer shows at a time, how animations end, repeat,
// reverse and hold, how implicit changes animate and how a transaction switches them off; and what is drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/Layer.hpp"

namespace ui = platform::ui;
using platform::loop::ManualClock;

namespace {

std::shared_ptr<ui::Layer> inTree(std::shared_ptr<ui::Layer>& root) {
    root = ui::Layer::make();
    auto l = ui::Layer::make();
    root->addSublayer(l);
    return l;
}

}  // namespace

TEST(Layer, BasicAnimationShowsItsCurveAtEachTimeAndTheModelAfterItsEnd) {
    ManualClock clock;
    auto l = ui::Layer::make();
    l->setOpacity(1);
    l->add(ui::LayerAnimation::basic("opacity", 0.0, 1.0, 0.2), "fade");
    double t0 = ui::Layer::mediaTime();
    EXPECT_DOUBLE_EQ(l->presentation(t0).opacity, 0);
    EXPECT_NEAR(l->presentation(t0 + 0.05).opacity, 0.25, 1e-9);
    EXPECT_NEAR(l->presentation(t0 + 0.1).opacity, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(l->presentation(t0 + 0.2).opacity, 1);
    EXPECT_NE(l->animation("fade"), nullptr);
    clock.advance(0.25);
    EXPECT_EQ(l->animation("fade"), nullptr) << "removed once over";
    EXPECT_DOUBLE_EQ(l->presentation().opacity, 1);
}

TEST(Layer, TimingCurvesAndBeginTimes) {
    ManualClock clock;
    ui::TimingCurve settle{0.2, 0.9, 0.3, 1.0};
    EXPECT_GT(settle.at(0.3), 0.8) << "the settle curve is most of the way there early";
    EXPECT_NEAR(ui::TimingCurve::easeInEaseOut().at(0.5), 0.5, 1e-6);
    EXPECT_LT(ui::TimingCurve::easeIn().at(0.25), 0.25);

    auto l = ui::Layer::make();
    l->setOpacity(0);
    auto a = ui::LayerAnimation::basic("opacity", 0.9, 0.0, 0.4);
    double t0 = ui::Layer::mediaTime();
    a.beginTime = t0 + 0.3;
    l->add(a, "halo");
    EXPECT_DOUBLE_EQ(l->presentation(t0 + 0.1).opacity, 0) << "before its begin time the model shows";
    EXPECT_NEAR(l->presentation(t0 + 0.5).opacity, 0.45, 1e-9);
    EXPECT_DOUBLE_EQ(l->presentation(t0 + 0.8).opacity, 0) << "after its end the model shows";
}

TEST(Layer, RepeatsReversesAndHoldsItsEnd) {
    ManualClock clock;
    auto l = ui::Layer::make();
    double t0 = ui::Layer::mediaTime();
    auto nudge = ui::LayerAnimation::basic("transform.translation.y", 0.0, 2.0, 0.3);
    nudge.autoreverses = true;
    nudge.repeatCount = ui::LayerAnimation::forever;
    l->add(nudge, "nudge");
    EXPECT_NEAR(l->presentation(t0 + 0.3).transform.translationY, 2, 1e-9);
    EXPECT_NEAR(l->presentation(t0 + 0.45).transform.translationY, 1, 1e-9) << "on its way back";
    EXPECT_NEAR(l->presentation(t0 + 600.15).transform.translationY, 1, 1e-6) << "for ever";

    auto trail = ui::Layer::make();
    auto fade = ui::LayerAnimation::basic("opacity", 1.0, 0.0, 0.4);
    fade.beginTime = t0 + 1.0;
    fade.fillForwards = true;
    fade.removedOnCompletion = false;
    trail->add(fade, "fade");
    EXPECT_DOUBLE_EQ(trail->presentation(t0 + 0.5).opacity, 1);
    EXPECT_DOUBLE_EQ(trail->presentation(t0 + 5).opacity, 0) << "holds its end value";
    clock.advance(5);
    EXPECT_NE(trail->animation("fade"), nullptr) << "kept after its end";
}

TEST(Layer, KeyframesGroupsAndPaths) {
    ManualClock clock;
    double t0 = ui::Layer::mediaTime();
    auto caret = ui::Layer::make();
    auto blink = ui::LayerAnimation::keyframes("opacity", {1.0, 1.0, 0.0, 0.0}, {0, 0.5, 0.55, 1}, 0.9);
    blink.repeatCount = ui::LayerAnimation::forever;
    caret->add(blink, "blink");
    struct Case { double at, opacity; };
    for (auto c : std::vector<Case>{{0.1, 1}, {0.44, 1}, {0.4725, 0.5}, {0.6, 0}, {0.9 + 0.2, 1}, {9 * 0.9 + 0.6, 0}})
        EXPECT_NEAR(caret->presentation(t0 + c.at).opacity, c.opacity, 1e-6) << "at " << c.at;

    auto key = ui::Layer::make();
    key->setPosition({10, 10});
    auto press = ui::LayerAnimation::group({ui::LayerAnimation::basic("position.y", 10.0, 8.0, 0.12),
                                            ui::LayerAnimation::basic("shadowOpacity", 0.22, 0.05, 0.12)},
                                           0.12);
    press.autoreverses = true;
    press.beginTime = t0 + 0.22;
    key->add(press, "press");
    EXPECT_DOUBLE_EQ(key->presentation(t0 + 0.1).position.y, 10);
    EXPECT_NEAR(key->presentation(t0 + 0.34).position.y, 8, 1e-9) << "down at the turn";
    EXPECT_NEAR(key->presentation(t0 + 0.34).shadowOpacity, 0.05, 1e-9);
    EXPECT_NEAR(key->presentation(t0 + 0.46).position.y, 10, 1e-9) << "back up";

    auto pointer = ui::Layer::make();
    ui::Path curve;
    curve.move({0, 0}).quadCurve({100, 0}, {50, 50});
    pointer->add(ui::LayerAnimation::alongPath(curve, 0.6), "move");
    auto mid = pointer->presentation(t0 + 0.3).position;
    EXPECT_NEAR(mid.x, 50, 0.5);
    EXPECT_NEAR(mid.y, 25, 0.5) << "the middle of the curve, not of the chord";
}

TEST(Layer, ImplicitChangesAnimateUnlessTheTransactionSaysNoOrAnExplicitOneRuns) {
    ManualClock clock;
    std::shared_ptr<ui::Layer> root;
    auto l = inTree(root);
    double t0 = ui::Layer::mediaTime();
    l->setOpacity(0);
    EXPECT_NEAR(l->presentation(t0).opacity, 1, 1e-9) << "a change in a tree starts from what was shown";
    EXPECT_GT(l->presentation(t0 + 0.1).opacity, 0);
    EXPECT_DOUBLE_EQ(l->presentation(t0 + 0.25).opacity, 0);

    auto m = inTree(root);
    ui::Transaction::run(true, [&] { m->setOpacity(0); });
    EXPECT_DOUBLE_EQ(m->presentation(t0).opacity, 0) << "no implicit animation in such a transaction";
    EXPECT_TRUE(m->animationKeys().empty());

    auto n = inTree(root);
    n->add(ui::LayerAnimation::basic("position", ui::Point{0, 0}, ui::Point{30, 0}, 0.3), "move");
    n->setPosition({30, 0});
    EXPECT_EQ(n->animationKeys(), std::vector<std::string>{"move"}) << "the explicit animation says how it moves";

    auto loose = ui::Layer::make();
    loose->setOpacity(0);
    EXPECT_TRUE(loose->animationKeys().empty()) << "a layer outside a tree changes at once";
}

TEST(Layer, ReplacingAnAnimationTellsItsCompletion) {
    ManualClock clock;
    auto l = ui::Layer::make();
    std::vector<bool> heard;
    auto a = ui::LayerAnimation::basic("opacity", 0.0, 1.0, 0.2);
    a.completion = [&](bool finished) { heard.push_back(finished); };
    l->add(a, "fade");
    l->add(ui::LayerAnimation::basic("opacity", 1.0, 0.0, 0.2), "fade");
    clock.advance(0);
    EXPECT_EQ(heard, std::vector<bool>{false});
    auto b = ui::LayerAnimation::basic("opacity", 0.0, 1.0, 0.2);
    b.completion = [&](bool finished) { heard.push_back(finished); };
    l->add(b, "other");
    clock.advance(0.3);
    EXPECT_EQ(heard, (std::vector<bool>{false, true})) << "heard at its end, with nobody looking at the layer";
}

TEST(Layer, TreeOrderAndTangentArcs) {
    auto root = ui::Layer::make();
    auto a = ui::Layer::make(), b = ui::Layer::make(), c = ui::Layer::make();
    root->addSublayer(a);
    root->insertSublayer(b, a.get());
    root->insertSublayer(c, a.get());
    ASSERT_EQ(root->sublayers().size(), 3u);
    EXPECT_EQ(root->sublayers()[0], b);
    EXPECT_EQ(root->sublayers()[1], c) << "each inserted just below the named one";
    EXPECT_EQ(root->sublayers()[2], a);
    b->removeFromSuperlayer();
    EXPECT_EQ(root->sublayers().size(), 2u);
    EXPECT_EQ(b->superlayer(), nullptr);

    // A square's corner rounded with radius 2: the arc runs from (8, 0) to (10, 2) around (8, 2).
    ui::Path p;
    p.move({0, 0});
    ui::addTangentArc(p, {0, 0}, {10, 0}, {10, 10}, 2);
    auto box = ui::curveBounds(p);
    EXPECT_NEAR(box.maxX(), 10, 1e-6);
    EXPECT_NEAR(box.maxY(), 2, 1e-6);
    EXPECT_NEAR(ui::pointAlong(p, 1).x, 10, 1e-6);
    EXPECT_NEAR(ui::pointAlong(p, 1).y, 2, 1e-6);
}

TEST(Layer, DrawsAtThePresentationValues) {
    ManualClock clock;
    auto root = ui::Layer::make();
    root->setAnchorPoint({0, 0});
    root->setFrame({0, 0, 40, 20});
    auto box = ui::Layer::make();
    box->setFrame({20, 0, 20, 20});
    box->setBackgroundColor({1, 0, 0, 1});
    root->addSublayer(box);
    double t0 = ui::Layer::mediaTime();
    box->add(ui::LayerAnimation::basic("position", ui::Point{10, 10}, ui::Point{30, 10}, 1.0), "move");
    auto redAt = [&](double t, int x) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
        cairo_t* cr = cairo_create(s);
        ui::Layer::renderFlipped(*root, cr, 20, t);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + 10 * cairo_image_surface_get_stride(s));
        bool red = ((px[x] >> 16) & 0xff) > 200;
        cairo_surface_destroy(s);
        return red;
    };
    EXPECT_TRUE(redAt(t0, 5));
    EXPECT_FALSE(redAt(t0, 35));
    EXPECT_FALSE(redAt(t0 + 1, 5)) << "at the end it stands on the right";
    EXPECT_TRUE(redAt(t0 + 1, 35));
    EXPECT_GT(ui::TextLayer::textWidth("WWWW", ui::Font::system(11)), ui::TextLayer::textWidth("i", ui::Font::system(11)));
}

TEST(Layer, ATransactionsDurationTimesItsImplicitChangesAndItsCompletion) {
    ManualClock clock;
    std::shared_ptr<ui::Layer> root;
    auto l = inTree(root);
    double t0 = ui::Layer::mediaTime();
    int done = 0;
    ui::Transaction::run(0.6, false, [&] { l->setOpacity(0); }, [&] { ++done; });
    EXPECT_GT(l->presentation(t0 + 0.5).opacity, 0) << "still fading after the default quarter second";
    EXPECT_DOUBLE_EQ(l->presentation(t0 + 0.6).opacity, 0);
    clock.advance(0.59);
    EXPECT_EQ(done, 0);
    clock.advance(0.01);
    EXPECT_EQ(done, 1);

    auto m = inTree(root);
    ui::Transaction::run(0, true, [&] { m->setOpacity(0); }, [&] { ++done; });
    EXPECT_TRUE(m->animationKeys().empty()) << "a zero fade changes at once";
    clock.advance(0);
    EXPECT_EQ(done, 2) << "and completes on the next turn";
    auto n = inTree(root);
    n->setOpacity(0);
    EXPECT_DOUBLE_EQ(n->presentation(t0 + 0.25).opacity, 0) << "outside it the default duration is back";
}
