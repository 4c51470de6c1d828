// The pointer drawing on the manual clock: the glide and the fade, halos, the drag trail, keycap widths and
// press timings, the typing caret, the scroll capsule, the note token, and what Reduce Motion leaves out.
#include <gtest/gtest.h>

#include <cmath>

#include "main/Operations/ArrowLayer.hpp"
#include "main/Operations/OverlayInk.hpp"
#include "main/Operations/PointerView.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
namespace ak = platform::appkit;
using platform::loop::ManualClock;

struct PointerViewWorld {
    ManualClock clock;
    PointerView view{ak::Rect{0, 0, 800, 600}};
    explicit PointerViewWorld(bool reduceMotion = false) { ak::Workspace::shared().setAccessibility(reduceMotion, false, false, false); }
    ~PointerViewWorld() { ak::Workspace::shared().setAccessibility(false, false, false, false); }
    double t() const { return ui::Layer::mediaTime(); }
    ui::LayerState group(double at) const { return view.group()->presentation(at); }
    // A drag's trail among the marks: the one stroked 2 points wide.
    std::shared_ptr<ui::ShapeLayer> trail() const {
        for (auto& l : marks())
            if (auto s = std::dynamic_pointer_cast<ui::ShapeLayer>(l); s && s->lineWidth == 2) return s;
        return nullptr;
    }
    // The marks under the pointer: every sublayer of the backing layer but the pointer itself.
    std::vector<std::shared_ptr<ui::Layer>> marks() const {
        std::vector<std::shared_ptr<ui::Layer>> out;
        for (auto& l : view.layer()->sublayers())
            if (l != view.group()) out.push_back(l);
        return out;
    }
};

TEST(PointerView, AHiddenPointerAppearsAtThePointAndAShownOneGlidesFromWhereItIsSeen) {
    PointerViewWorld p;
    double t0 = p.t();
    p.view.show("move", {100, 100}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(p.group(t0).position, (ui::Point{100, 100})) << "no glide from the old place";
    EXPECT_DOUBLE_EQ(p.group(t0).opacity, 0);
    EXPECT_NEAR(p.group(t0 + 0.075).opacity, 0.5, 1e-9);
    EXPECT_NEAR(p.group(t0 + 0.15).opacity, 1, 1e-9) << "fades in over 0.15 s";

    p.clock.advance(1);
    double t1 = p.t();
    p.view.show("move", {300, 100}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const ui::TimingCurve settle{0.2, 0.9, 0.3, 1.0};
    EXPECT_NEAR(p.group(t1 + 0.15).position.x, 100 + 200 * settle.at(0.5), 1e-6);
    p.clock.advance(0.1);
    double seen = p.group(p.t()).position.x;
    EXPECT_GT(seen, 100);
    EXPECT_LT(seen, 300);
    p.view.show("move", {300, 400}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_NEAR(p.group(p.t()).position.x, seen, 1e-6) << "a new glide starts where the pointer is seen";
    EXPECT_EQ(p.group(p.t() + 0.3).position, (ui::Point{300, 400}));

    p.view.hide();
    EXPECT_DOUBLE_EQ(p.view.group()->model().opacity, 0);
    EXPECT_NEAR(p.group(p.t() + 0.2).opacity, 0.5, 1e-9) << "fades out over 0.4 s";
}

TEST(PointerView, HalosStartAfterTheGlideAndLeaveOnTime) {
    PointerViewWorld p;
    double t0 = p.t();
    p.view.show("double_click", {50, 50}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    auto rings = p.marks();
    ASSERT_EQ(rings.size(), 4u) << "two pairs of rings";
    for (auto& r : rings) EXPECT_DOUBLE_EQ(r->presentation(t0 + 0.2).opacity, 0) << "nothing before the begin time";
    // Pairs start at 0.3 and 0.46, the second ring of each 0.05 later.
    EXPECT_NEAR(rings[0]->presentation(t0 + 0.3).opacity, 0.9, 1e-9);
    EXPECT_NEAR(rings[0]->presentation(t0 + 0.3).transform.scaleX, 0.25, 1e-9);
    EXPECT_NEAR(rings[1]->presentation(t0 + 0.35).transform.scaleX, 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(rings[2]->presentation(t0 + 0.45).opacity, 0);
    EXPECT_NEAR(rings[2]->presentation(t0 + 0.46).opacity, 0.9, 1e-9);
    p.clock.advance(0.3 + 0.48 + 0.1 + 0.01);
    EXPECT_EQ(p.marks().size(), 2u) << "the first pair is gone";
    p.clock.advance(0.2);
    EXPECT_TRUE(p.marks().empty());
}

TEST(PointerView, ADragDrawsItsTrailAndCarriesThePointerAlongTheCurve) {
    PointerViewWorld p;
    p.view.show("drag", {100, 100}, ui::Point{300, 100}, std::string("Dragging"), std::nullopt, std::nullopt);
    EXPECT_EQ(p.marks().size(), 2u) << "the halo only, until the drag begins";
    p.clock.advance(0.35);
    double t0 = p.t();
    ASSERT_EQ(p.marks().size(), 4u) << "trail and start dot join the halo";
    auto mid = p.group(t0 + 0.3).position;
    EXPECT_NEAR(mid.x, 200, 2);
    EXPECT_NEAR(mid.y, 100 + 0.18 * 200 / 2, 2) << "the curve bends to the left of the way";
    EXPECT_EQ(p.view.group()->model().position, (ui::Point{300, 100}));
    auto trail = p.trail();
    ASSERT_TRUE(trail);
    EXPECT_NEAR(trail->presentation(t0 + 0.3).strokeEnd, 0.5, 1e-6);
    EXPECT_NEAR(trail->presentation(t0 + 1.2).opacity, 0.5, 1e-9) << "fades from 1.0 s for 0.4 s";
    p.clock.advance(1.46);
    EXPECT_TRUE(p.marks().empty());
}

TEST(PointerView, KeycapsAreAsWideAsTheirGlyphAndChordsDipOneAfterAnother) {
    PointerViewWorld p;
    EXPECT_DOUBLE_EQ(PointerView::keyWidth("."), 20) << "a narrow glyph still gets 20 points";
    double w = PointerView::keyWidth("PAGEDOWN");
    EXPECT_DOUBLE_EQ(w, std::ceil(ui::TextLayer::textWidth("PAGEDOWN", PointerView::keyFont())) + 11);
    EXPECT_GT(w, 20);

    double t0 = p.t();
    auto one = p.view.keycapRow({{"⌘", "C"}});
    EXPECT_EQ(one->sublayers().size(), 3u) << "two keycaps with one + between";
    EXPECT_DOUBLE_EQ(one->model().bounds.width, PointerView::keyWidth("⌘") + 11 + PointerView::keyWidth("C"));

    auto two = p.view.keycapRow({{"⌘", "C"}, {"⌘", "V"}});
    EXPECT_DOUBLE_EQ(two->model().bounds.width, 2 * (PointerView::keyWidth("⌘") + 11) + PointerView::keyWidth("C") +
                                                    PointerView::keyWidth("V") + 9);
    auto caps = two->sublayers();
    ASSERT_EQ(caps.size(), 6u);
    auto dip = [&](const std::shared_ptr<ui::Layer>& cap, double at) {
        return cap->model().position.y - cap->presentation(t0 + at).position.y;
    };
    EXPECT_NEAR(dip(caps[0], 0.42), 2, 1e-9) << "the first chord is down at 0.3 + 0.12";
    EXPECT_NEAR(dip(caps[2], 0.42), 2, 1e-9) << "both keys of a chord together";
    EXPECT_NEAR(dip(caps[3], 0.42), 0, 1e-9) << "the second chord not yet";
    EXPECT_NEAR(dip(caps[3], 0.64), 2, 1e-9) << "0.22 s later";
    EXPECT_NEAR(dip(caps[5], 0.80), 0, 1e-9) << "and back up";

    // The note of a two-chord step stays 0.3 + 0.9 + 2 x 0.22 s.
    p.view.show("key", {10, 10}, std::nullopt, std::nullopt, PointerView::Chords{{"⌘", "C"}, {"⌘", "V"}}, std::nullopt);
    int token = p.view.noteToken();
    p.clock.advance(1.63);
    EXPECT_EQ(p.view.noteToken(), token);
    p.clock.advance(0.02);
    EXPECT_EQ(p.view.noteToken(), token + 1) << "hidden on time";
    EXPECT_DOUBLE_EQ(p.view.note()->model().opacity, 0);
}

TEST(PointerView, ANewerNoteVoidsTheOlderNotesTimedHide) {
    PointerViewWorld p;
    p.view.show("attach", {10, 10}, std::nullopt, std::string("Attaching"), std::nullopt, std::nullopt);
    p.clock.advance(1.0);
    p.view.show("type", {10, 10}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    int token = p.view.noteToken();
    p.clock.advance(0.5);   // the caption's own 1.4 s are over
    EXPECT_EQ(p.view.noteToken(), token);
    EXPECT_DOUBLE_EQ(p.view.note()->model().opacity, 1);
    p.clock.advance(1.31);
    EXPECT_DOUBLE_EQ(p.view.note()->model().opacity, 0) << "the typing box hides after its own 1.8 s";
    int before = p.view.noteToken();
    p.view.hideNote();
    EXPECT_EQ(p.view.noteToken(), before + 1) << "hiding a hidden note only counts";
}

TEST(PointerView, TheCaretBlinksAndTheScrollChevronNudges) {
    PointerViewWorld p;
    double t0 = p.t();
    auto box = p.view.typingBox();
    ASSERT_EQ(box->sublayers().size(), 2u);
    auto caret = box->sublayers()[1];
    EXPECT_DOUBLE_EQ(caret->presentation(t0 + 0.2).opacity, 1);
    EXPECT_DOUBLE_EQ(caret->presentation(t0 + 0.7).opacity, 0);
    EXPECT_DOUBLE_EQ(caret->presentation(t0 + 90 * 0.9 + 0.2).opacity, 1) << "for ever";

    struct Case { const char* direction; bool turned; bool upperLit; double nudge; } cases[] = {
        {"up", false, true, 2}, {"down", false, false, -2}, {"left", true, true, 2},
        {"right", true, false, -2}, {"sideways", false, false, -2}};
    for (auto& c : cases) {
        auto capsule = PointerView::scrollCapsule(c.direction);
        auto inner = c.turned ? capsule->sublayers().at(0) : capsule;
        if (c.turned) {
            EXPECT_EQ(capsule->model().bounds.width, 26) << c.direction;
            EXPECT_NEAR(inner->model().transform.rotation, M_PI / 2, 1e-9) << c.direction;
        }
        auto upper = std::dynamic_pointer_cast<ui::ShapeLayer>(inner->sublayers().at(0));
        auto lower = std::dynamic_pointer_cast<ui::ShapeLayer>(inner->sublayers().at(1));
        auto lit = c.upperLit ? upper : lower, dim = c.upperLit ? lower : upper;
        EXPECT_EQ(lit->strokeColor, OverlayInk::ink()) << c.direction;
        EXPECT_EQ(dim->strokeColor, OverlayInk::ink(0.25)) << c.direction;
        EXPECT_NEAR(lit->presentation(t0 + 0.3).transform.translationY, c.nudge, 1e-9) << c.direction;
        EXPECT_TRUE(dim->animationKeys().empty()) << c.direction;
    }
}

TEST(PointerView, ReduceMotionLeavesOutMovesScalingsDipsAndNudgesButKeepsFades) {
    PointerViewWorld p(true);
    p.view.show("move", {100, 100}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    p.clock.advance(1);
    double t0 = p.t();
    p.view.show("click", {300, 300}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(p.group(t0).position, (ui::Point{300, 300})) << "the pointer jumps";
    auto rings = p.marks();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_DOUBLE_EQ(rings[0]->presentation(t0 + 0.35).transform.scaleX, 1) << "rings only fade";
    EXPECT_LT(rings[0]->presentation(t0 + 0.45).opacity, 0.9);

    auto row = p.view.keycapRow({{"K"}});
    auto cap = row->sublayers().at(0);
    EXPECT_DOUBLE_EQ(cap->presentation(t0 + 0.42).position.y, cap->model().position.y) << "no dip";
    EXPECT_NEAR(cap->presentation(t0 + 0.42).shadowOpacity, 0.05, 1e-9) << "the shadow still changes";
    auto capsule = PointerView::scrollCapsule("down");
    for (auto& c : capsule->sublayers()) EXPECT_TRUE(c->animationKeys().empty()) << "no nudge";

    p.view.show("drag", {300, 300}, ui::Point{500, 300}, std::nullopt, std::nullopt, std::nullopt);
    p.clock.advance(0.36);
    EXPECT_EQ(p.group(p.t()).position, (ui::Point{500, 300})) << "at the end point at once";
    auto trail = p.trail();
    ASSERT_TRUE(trail);
    EXPECT_LT(trail->presentation(p.t() + 0.3).strokeEnd, 1) << "the trail still draws";

    p.view.show("attach", {10, 10}, std::nullopt, std::string("Attaching"), std::nullopt, std::nullopt);
    p.view.hideNote();
    p.view.show("attach", {10, 10}, std::nullopt, std::string("Attaching"), std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(p.view.note()->presentation(p.t() + 0.1).transform.scaleX, 1) << "notes appear without scaling";

    // The setting is read at every call: switched off, the next step glides again.
    ak::Workspace::shared().setAccessibility(false, false, false, false);
    double t1 = p.t();
    p.view.show("move", {600, 100}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_NE(p.group(t1 + 0.1).position, (ui::Point{600, 100})) << "on its way";
    EXPECT_EQ(p.group(t1 + 0.31).position, (ui::Point{600, 100}));
}

TEST(PointerView, TheArrowHasItsTipAtTheOriginAndTheBadgeSitsOnIt) {
    PointerViewWorld p;
    auto box = ui::curveBounds(ArrowLayer::outline());
    // Tangent arcs round the corners inside the corner points: the rounded tip just below the origin.
    EXPECT_LT(box.maxY(), 0);
    EXPECT_GT(box.maxY(), -3) << "the tip is the top";
    EXPECT_GE(box.minX(), -1e-9);
    EXPECT_GT(box.minY(), -19.2);
    EXPECT_LT(box.maxX(), 14.6);
    EXPECT_GT(box.width, 8);
    EXPECT_GT(box.height, 10);
    auto kids = p.view.group()->sublayers();
    ASSERT_EQ(kids.size(), 3u) << "arrow, badge, note";
    auto arrowFrame = kids[0]->model().frame();
    EXPECT_NEAR(arrowFrame.maxY(), box.maxY() + 1, 1e-6);
    EXPECT_NEAR(arrowFrame.minX(), box.minX() - 1, 1e-6);
    auto badge = kids[1]->model().frame();
    EXPECT_NEAR(badge.x, 8.6, 1e-9);
    EXPECT_NEAR(badge.y, -19.8, 1e-9);
    EXPECT_NEAR(badge.width, 8.5, 1e-9);
    EXPECT_EQ(kids[2]->model().position, (ui::Point{21, -5}));
}

}  // namespace
}  // namespace mv
