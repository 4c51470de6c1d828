// Where two drawings of a tree may differ: around the parts that changed (where they were and where they are),
// including parts that only changed their order, and nowhere when nothing that draws changed. A subtree that
// can draw anywhere makes the difference unknown.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/Host.hpp"
#include "platform/ui/Painted.hpp"

namespace pui = platform::ui;

namespace {

struct DamageCase {
    const char* name;
    std::function<pui::View(int step)> content;
    // A point that must lie in the damage (root coordinates), or none when nothing may.
    std::optional<pui::Point> damaged;
    std::optional<pui::Point> untouched;   // a point far from the change that must not
};

pui::View damageSquare(pui::Color c, double x, double y) { return pui::Rectangle().fill(c).frame(20, 20).offset(x, y); }

bool damageCovers(const std::vector<pui::Rect>& rects, pui::Point p) {
    for (const auto& r : rects)
        if (r.contains(p)) return true;
    return false;
}

TEST(Painted, DamageLiesAroundWhatChangedAndNowhereElse) {
    const pui::Color red = pui::Color::rgb(1, 0, 0), blue = pui::Color::rgb(0, 0, 1);
    const std::vector<DamageCase> cases = {
        {"nothing drawn changed", [&](int) { return pui::ZStack({pui::ColorView(pui::Color::clear()), damageSquare(red, 10, 10), damageSquare(blue, 200, 200)}, pui::Alignment::topLeading()).frame(300, 300); },
         std::nullopt, pui::Point{20, 20}},
        {"a square moves: where it was and where it is",
         [&](int step) { return pui::ZStack({pui::ColorView(pui::Color::clear()), damageSquare(red, 10 + step * 100, 10), damageSquare(blue, 200, 200)}, pui::Alignment::topLeading()).frame(300, 300); },
         pui::Point{20, 20}, pui::Point{210, 210}},
        {"a colour changes",
         [&](int step) { return pui::ZStack({pui::ColorView(pui::Color::clear()), damageSquare(step ? blue : red, 10, 10), damageSquare(blue, 200, 200)}, pui::Alignment::topLeading()).frame(300, 300); },
         pui::Point{20, 20}, pui::Point{210, 210}},
        {"two overlapping squares swap their order",
         [&](int step) {
             std::vector<pui::View> v = {damageSquare(red, 10, 10), damageSquare(blue, 20, 20)};
             if (step) std::swap(v[0], v[1]);
             return pui::ZStack({pui::ColorView(pui::Color::clear()), v[0], v[1], damageSquare(blue, 200, 200)}, pui::Alignment::topLeading()).frame(300, 300);
         },
         pui::Point{25, 25}, pui::Point{210, 210}},
        {"a text changes", [&](int step) { return pui::VStack({pui::Text(step ? "Two" : "One"), pui::Spacer()}).frame(300, 300); },
         pui::Point{150, 8}, pui::Point{150, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pui::Host host(c.content(0));
        host.layout({300, 300});
        auto before = pui::paintedParts(host);
        host.setRoot(c.content(1));
        host.layout({300, 300});
        auto damage = pui::damageBetween(before, pui::paintedParts(host));
        ASSERT_TRUE(damage);
        if (c.damaged) EXPECT_TRUE(damageCovers(*damage, *c.damaged));
        else EXPECT_TRUE(damage->empty());
        if (c.untouched) EXPECT_FALSE(damageCovers(*damage, *c.untouched));
    }
}

TEST(Painted, ATransformedSubtreeMakesTheDamageUnknown) {
    pui::Host host(pui::Text("Scaled").scaleEffect(1.5).frame(200, 100));
    host.layout({200, 100});
    auto parts = pui::paintedParts(host);
    EXPECT_FALSE(parts.bounded);
    EXPECT_FALSE(pui::damageBetween(parts, parts).has_value());
}

}  // namespace
