#include "MirravelUI/State/SVGCommand.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace mv {
namespace {

constexpr double pi = std::numbers::pi;

// The point of a centre-form arc at parameter angle t.
std::pair<double, double> pointAt(const SVGCommand::CentreArc& a, double t) {
    double ex = a.rx * std::cos(t), ey = a.ry * std::sin(t);
    return {a.cx + std::cos(a.phi) * ex - std::sin(a.phi) * ey, a.cy + std::sin(a.phi) * ex + std::cos(a.phi) * ey};
}

void expectEnds(const SVGCommand::CentreArc& a, double x0, double y0, double x, double y) {
    auto [sx, sy] = pointAt(a, a.theta1);
    auto [ex, ey] = pointAt(a, a.theta1 + a.delta);
    EXPECT_NEAR(sx, x0, 1e-9);
    EXPECT_NEAR(sy, y0, 1e-9);
    EXPECT_NEAR(ex, x, 1e-9);
    EXPECT_NEAR(ey, y, 1e-9);
}

TEST(SVGCommand, EmptyAndStraightArcsHaveNoCentreForm) {
    EXPECT_FALSE(SVGCommand::centreForm(10, 10, SVGCommand::arc(5, 5, 0, false, true, 10, 10)));
    EXPECT_FALSE(SVGCommand::centreForm(0, 0, SVGCommand::arc(0, 5, 0, false, true, 10, 0)));
    EXPECT_FALSE(SVGCommand::centreForm(0, 0, SVGCommand::arc(5, -1, 0, false, true, 10, 0)));
}

TEST(SVGCommand, FlagsChooseAmongTheFourArcs) {
    // A circle of radius 10 through (0,0) and (10,10): centres (10,0) and (0,10); quarter or three-quarter turns.
    struct Case {
        bool large, sweep;
        double cx, cy, delta;
    };
    const Case cases[] = {
        {false, true, 0, 10, pi / 2},  // sweep runs towards increasing angle (clockwise with y downward)
        {false, false, 10, 0, -pi / 2},
        {true, true, 10, 0, 3 * pi / 2},
        {true, false, 0, 10, -3 * pi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.large << c.sweep);
        auto a = SVGCommand::centreForm(0, 0, SVGCommand::arc(10, 10, 0, c.large, c.sweep, 10, 10));
        ASSERT_TRUE(a);
        EXPECT_NEAR(a->cx, c.cx, 1e-9);
        EXPECT_NEAR(a->cy, c.cy, 1e-9);
        EXPECT_NEAR(a->delta, c.delta, 1e-9);
        EXPECT_NEAR(a->rx, 10, 1e-12);
        expectEnds(*a, 0, 0, 10, 10);
    }
}

TEST(SVGCommand, TooSmallRadiiBecomeExactlyHalfAnEllipse) {
    // Chord of length 100, radii 10 by 5 (ratio kept): enlarged to 50 by 25, centred on the chord.
    for (bool large : {false, true}) {
        auto below = SVGCommand::centreForm(0, 0, SVGCommand::arc(10, 5, 0, large, false, 100, 0));
        auto above = SVGCommand::centreForm(0, 0, SVGCommand::arc(10, 5, 0, large, true, 100, 0));
        ASSERT_TRUE(below && above);
        EXPECT_NEAR(below->rx, 50, 1e-9);
        EXPECT_NEAR(below->ry, 25, 1e-9);
        EXPECT_NEAR(below->cx, 50, 1e-9);
        EXPECT_NEAR(below->cy, 0, 1e-9);
        EXPECT_NEAR(std::abs(below->delta), pi, 1e-9);
        // sweep alone decides the side of the chord (y grows downward).
        EXPECT_NEAR(pointAt(*below, below->theta1 + below->delta / 2).second, 25, 1e-9);
        EXPECT_NEAR(pointAt(*above, above->theta1 + above->delta / 2).second, -25, 1e-9);
        expectEnds(*below, 0, 0, 100, 0);
        expectEnds(*above, 0, 0, 100, 0);
    }
}

TEST(SVGCommand, RotatedEllipseStillMeetsBothEnds) {
    for (double rotation : {0.0, 30.0, 90.0, -135.0}) {
        for (int flags = 0; flags < 4; ++flags) {
            auto cmd = SVGCommand::arc(90, 50, rotation, flags & 1, flags & 2, 40, 70);
            auto a = SVGCommand::centreForm(5, 10, cmd);
            ASSERT_TRUE(a);
            expectEnds(*a, 5, 10, 40, 70);
            EXPECT_EQ(a->delta > 0, bool(flags & 2));
            EXPECT_EQ(std::abs(a->delta) > pi, bool(flags & 1));
        }
    }
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

using Op = platform::ui::Path::Op;

TEST(SVGCommandPath, EmptyListsAndLoneClosesGiveEmptyPaths) {
    EXPECT_TRUE(SVGCommand::path({}).isEmpty());
    EXPECT_TRUE(SVGCommand::path({SVGCommand::close()}).isEmpty());
}

TEST(SVGCommandPath, DegenerateArcs) {
    // An arc to the current point adds nothing; a zero radius is a straight line.
    auto same = SVGCommand::path({SVGCommand::move(5, 5), SVGCommand::arc(3, 3, 0, false, true, 5, 5)});
    ASSERT_EQ(same.elements().size(), 1u);
    EXPECT_EQ(same.elements()[0].op, Op::move);
    for (auto arc : {SVGCommand::arc(0, 3, 0, false, true, 20, 5), SVGCommand::arc(3, 0, 0, true, false, 20, 5)}) {
        auto line = SVGCommand::path({SVGCommand::move(5, 5), arc});
        ASSERT_EQ(line.elements().size(), 2u);
        EXPECT_EQ(line.elements()[1].op, Op::line);
        EXPECT_EQ(line.elements()[1].p[0], (platform::ui::Point{20, 5}));
    }
}

TEST(SVGCommandPath, ArcsBecomeCurvesThatEndOnTheirEndPoints) {
    auto p = SVGCommand::path({SVGCommand::move(0, 0), SVGCommand::arc(10, 10, 0, true, true, 10, 10),
                               SVGCommand::close()});
    const auto& el = p.elements();
    ASSERT_GE(el.size(), 4u);
    EXPECT_EQ(el.front().op, Op::move);
    EXPECT_EQ(el.back().op, Op::close);
    // Three quarter turns: three cubic pieces, the last ending on (10, 10).
    size_t cubics = 0;
    for (const auto& e : el) cubics += e.op == Op::cubic;
    EXPECT_EQ(cubics, 3u);
    const auto& last = el[el.size() - 2];
    EXPECT_NEAR(last.p[0].x, 10, 1e-9);
    EXPECT_NEAR(last.p[0].y, 10, 1e-9);
    // The big arc of the circle centred at (10, 0) reaches up to y = -10.
    auto box = p.boundingRect();
    EXPECT_NEAR(box.minY(), -10, 0.6);
    EXPECT_NEAR(box.maxX(), 20, 0.6);
}

}  // namespace
}  // namespace mv
