#include "MirravelUI/State/MirravelSymbol.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "MirravelUI/State/MirravelMark.hpp"
#include "platform/base/Files.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
using Op = ui::Path::Op;

TEST(MirravelSymbol, EachOutlineIsOneClosedBandOfFourArcs) {
    struct Flags {
        bool large, sweep;
    };
    const std::pair<MirravelSymbol::Arc, std::array<Flags, 4>> expected[] = {
        {MirravelSymbol::Arc::outer, {{{false, false}, {false, false}, {false, true}, {false, false}}}},
        {MirravelSymbol::Arc::inner, {{{true, true}, {false, true}, {true, false}, {false, true}}}},
    };
    for (const auto& [arc, flags] : expected) {
        const auto& c = MirravelSymbol::commands(arc);
        ASSERT_EQ(c.size(), 6u);
        EXPECT_EQ(c[0].kind, SVGCommand::Kind::move);
        EXPECT_EQ(c[5].kind, SVGCommand::Kind::close);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c[1 + i].kind, SVGCommand::Kind::arc);
            EXPECT_EQ(c[1 + i].large, flags[i].large) << i;
            EXPECT_EQ(c[1 + i].sweep, flags[i].sweep) << i;
        }
        // Long sides have large radii, the ends small ones, and the last arc ends on the start.
        EXPECT_GT(c[1].rx, 100);
        EXPECT_GT(c[3].rx, 100);
        EXPECT_LT(c[2].rx, 100);
        EXPECT_LT(c[4].rx, 100);
        EXPECT_EQ(c[4].x, c[0].x);
        EXPECT_EQ(c[4].y, c[0].y);
    }
    EXPECT_EQ(MirravelSymbol::allArcs[0], MirravelSymbol::Arc::outer);
    EXPECT_EQ(MirravelSymbol::allArcs[1], MirravelSymbol::Arc::inner);
}

TEST(MirravelSymbol, OutlinesStayInsideTheirBox) {
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto arc : MirravelSymbol::allArcs) {
        // The drawn edge: points along every cubic piece.
        ui::Point at{};
        const ui::Path path = MirravelSymbol::canvasPath(arc);
        for (const auto& e : path.elements()) {
            auto note = [&](ui::Point p) {
                minX = std::min(minX, p.x), minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
            };
            if (e.op == Op::cubic) {
                for (int i = 0; i <= 64; ++i) {
                    double t = i / 64.0, u = 1 - t;
                    note({u * u * u * at.x + 3 * u * u * t * e.p[1].x + 3 * u * t * t * e.p[2].x + t * t * t * e.p[0].x,
                          u * u * u * at.y + 3 * u * u * t * e.p[1].y + 3 * u * t * t * e.p[2].y + t * t * t * e.p[0].y});
                }
            }
            if (e.op != Op::close) at = e.p[0];
        }
    }
    const auto& box = MirravelSymbol::box;
    // The artwork touches its box within a few canvas units.
    EXPECT_NEAR(minX, box.minX(), 4);
    EXPECT_NEAR(minY, box.minY(), 4);
    EXPECT_NEAR(maxX, box.maxX(), 4);
    EXPECT_NEAR(maxY, box.maxY(), 4);
}

TEST(MirravelSymbol, FitsItsBoxCentredWithProportionsKept) {
    const auto& box = MirravelSymbol::box;
    // A wide rectangle: limited by the height and centred horizontally.
    ui::Transform t = MirravelSymbol::fitting({0, 0, 100, 50});
    double scale = 50 / 760.8;
    EXPECT_DOUBLE_EQ(t.a, scale);
    EXPECT_DOUBLE_EQ(t.d, scale);
    ui::Point mid = t.apply({box.midX(), box.midY()});
    EXPECT_NEAR(mid.x, 50, 1e-9);
    EXPECT_NEAR(mid.y, 25, 1e-9);
    EXPECT_NEAR(t.apply({box.minX(), box.minY()}).y, 0, 1e-9);
    EXPECT_NEAR(t.apply({box.maxX(), box.maxY()}).y, 50, 1e-9);
    // A square: the box is taller than wide, so the height decides here too.
    ui::Transform sq = MirravelSymbol::fitting({10, 10, 64, 64});
    EXPECT_DOUBLE_EQ(sq.a, 64 / 760.8);
    EXPECT_NEAR(sq.apply({box.midX(), box.midY()}).x, 42, 1e-9);
    // Both outlines use the one fitting, so they stay in register.
    ui::Rect r{0, 0, 200, 120};
    EXPECT_EQ(MirravelSymbol{MirravelSymbol::Arc::inner}.path(r),
              MirravelSymbol::canvasPath(MirravelSymbol::Arc::inner).transformed(MirravelSymbol::fitting(r)));
}

TEST(MirravelMark, InkFollowsTheSizeUnlessGiven) {
    EXPECT_EQ(MirravelMark::make(16).ink, MirravelMark::Ink::mono);
    EXPECT_EQ(MirravelMark::make(23.9).ink, MirravelMark::Ink::mono);
    EXPECT_EQ(MirravelMark::make(24).ink, MirravelMark::Ink::duo);
    EXPECT_EQ(MirravelMark::make(16, MirravelMark::Ink::duo).ink, MirravelMark::Ink::duo);
    EXPECT_EQ(MirravelMark::make(64, MirravelMark::Ink::mono).ink, MirravelMark::Ink::mono);
    auto m = MirravelMark::make(16);
    EXPECT_FALSE(m.onLight);
    EXPECT_FALSE(m.decorative);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// The bundle's symbol.svg carries the same outlines, for the parts of the system that read the file.
TEST(MirravelSymbol, BundleArtworkAgreesWithTheCommandLists) {
    auto svg = platform::base::readFile(std::string(MV_SOURCE_DIR) + "/resources/symbol.svg");
    ASSERT_TRUE(svg);
    std::vector<std::vector<SVGCommand>> paths;
    for (size_t at = svg->find(" d=\""); at != std::string::npos; at = svg->find(" d=\"", at + 1)) {
        size_t start = at + 4, end = svg->find('"', start);
        std::istringstream in(svg->substr(start, end - start));
        std::vector<SVGCommand> cmds;
        char op;
        while (in >> op) {
            if (op == 'M') {
                double x, y;
                in >> x >> y;
                cmds.push_back(SVGCommand::move(x, y));
            } else if (op == 'A') {
                double rx, ry, rot, x, y;
                int large, sweep;
                in >> rx >> ry >> rot >> large >> sweep >> x >> y;
                cmds.push_back(SVGCommand::arc(rx, ry, rot, large, sweep, x, y));
            } else if (op == 'Z') {
                cmds.push_back(SVGCommand::close());
            }
        }
        paths.push_back(cmds);
    }
    ASSERT_EQ(paths.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& expected = MirravelSymbol::commands(MirravelSymbol::allArcs[i]);
        ASSERT_EQ(paths[i].size(), expected.size());
        for (size_t j = 0; j < expected.size(); ++j) {
            const auto &a = paths[i][j], &b = expected[j];
            EXPECT_TRUE(a.kind == b.kind && a.x == b.x && a.y == b.y && a.rx == b.rx && a.ry == b.ry &&
                        a.large == b.large && a.sweep == b.sweep)
                << i << ":" << j;
        }
    }
    EXPECT_TRUE(platform::ui::Image::fromFile(std::string(MV_SOURCE_DIR) + "/resources/MirravelSymbol.png").exists());
}

}  // namespace
}  // namespace mv
