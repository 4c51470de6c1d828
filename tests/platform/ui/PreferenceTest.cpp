// Anchor preferences, a sheet bound to a value, fitting on both axes, negative padding and minute timelines.
#include <gtest/gtest.h>

#include <map>

#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace {

using AnchorMap = std::map<std::string, ui::Anchor>;
inline const ui::PreferenceKey<AnchorMap> preferenceTestBoxes{"preferenceTestBoxes", {}, [](AnchorMap& value, const AnchorMap& next) {
    for (const auto& [k, a] : next) value[k] = a;
}};
inline const ui::PreferenceKey<int> preferenceTestSum{"preferenceTestSum", 0, [](int& v, const int& next) { v += next; }};
inline const ui::EnvKey<std::string> preferenceTestWord{"preferenceTestWord", std::string("plain")};

ui::View preferenceTestBox(const std::string& name, double w, double h) {
    return ui::Rectangle().fill(ui::Color::gray()).frame(w, h).accessibilityIdentifier(name).anchorPreference(
        preferenceTestBoxes, std::function<AnchorMap(const ui::Anchor&)>([name](const ui::Anchor& a) { return AnchorMap{{name, a}}; }));
}

// Marks every anchored box at the bounds the reader resolves for it.
ui::View preferenceTestMarks(const AnchorMap& boxes) {
    return ui::GeometryReader([boxes](const ui::GeometryProxy& g) {
        std::vector<ui::View> marks;
        for (const auto& [name, a] : boxes)
            if (auto r = g[a])
                marks.push_back(ui::Rectangle().fill(ui::Color::red()).frame(r->width, r->height)
                                    .accessibilityIdentifier("mark-" + name).padding(ui::EdgeInsets{r->y, r->x, 0, 0}));
        return ui::ZStack(std::move(marks), ui::Alignment::topLeading());
    });
}

TEST(Preferences, AnchorsResolveToTheBoundsOfTheirViewsInTheReadersSpace) {
    ui::Host host(ui::VStack({ui::Text("above"),
                              ui::HStack(ui::VAlign::top, 30, {preferenceTestBox("a", 40, 20), preferenceTestBox("b", 60, 50)})
                                  .padding(10)
                                  .backgroundPreferenceValue(preferenceTestBoxes, std::function<ui::View(const AnchorMap&)>(preferenceTestMarks))}));
    host.layout({300, 0});
    for (const char* name : {"a", "b"}) {
        auto box = host.find(ui::byId(name));
        auto mark = host.find(ui::byId(std::string("mark-") + name));
        ASSERT_TRUE(mark) << name;
        EXPECT_EQ(mark.frame(), box.frame()) << name;
    }
    // Moving the boxes moves the marks with them.
    host.layout({500, 0});
    EXPECT_EQ(host.find(ui::byId("mark-b")).frame(), host.find(ui::byId("b")).frame());
}

TEST(Preferences, ValuesFoldInTreeOrderAndTheLaterWins) {
    std::optional<AnchorMap> seen;
    ui::Host host(ui::VStack({preferenceTestBox("x", 10, 10), preferenceTestBox("x", 20, 20).accessibilityIdentifier("second")})
                      .backgroundPreferenceValue(preferenceTestBoxes, std::function<ui::View(const AnchorMap&)>([&](const AnchorMap& m) {
                          seen = m;
                          return preferenceTestMarks(m);
                      })));
    host.layout({100, 0});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->size(), 1u);
    EXPECT_EQ(host.find(ui::byId("mark-x")).frame().height, 20);

    int sum = -1;
    ui::Host sums(ui::VStack({ui::Text("1").preference(preferenceTestSum, 1), ui::Text("2").preference(preferenceTestSum, 2)})
                      .overlayPreferenceValue(preferenceTestSum, std::function<ui::View(const int&)>([&](const int& v) {
                          sum = v;
                          return ui::EmptyView();
                      })));
    sums.layout({100, 0});
    EXPECT_EQ(sum, 3);
}

TEST(Preferences, OnlyTheChosenFormOfAViewThatFitsReports) {
    std::optional<AnchorMap> seen;
    ui::Host host(ui::ViewThatFits({preferenceTestBox("wide", 400, 10), preferenceTestBox("narrow", 50, 10)})
                      .backgroundPreferenceValue(preferenceTestBoxes, std::function<ui::View(const AnchorMap&)>([&](const AnchorMap& m) {
                          seen = m;
                          return preferenceTestMarks(m);
                      })));
    host.layout({200, 0});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->count("wide"), 0u);
    EXPECT_EQ(seen->count("narrow"), 1u);
    EXPECT_EQ(host.find(ui::byId("mark-narrow")).frame(), host.find(ui::byId("narrow")).frame());
}

TEST(ViewThatFitsBoth, HeightCountsToo) {
    auto make = [] {
        return ui::ViewThatFitsBoth({ui::Rectangle().frame(100, 300).accessibilityIdentifier("tall"),
                                     ui::Rectangle().frame(100, 50).accessibilityIdentifier("short")});
    };
    ui::Host host(make());
    host.layout({200, 100});
    EXPECT_TRUE(host.find(ui::byId("tall")).isHidden());
    EXPECT_FALSE(host.find(ui::byId("short")).isHidden());
    host.layout({200, 400});
    EXPECT_FALSE(host.find(ui::byId("tall")).isHidden());
    // Along one axis the height is never looked at.
    ui::Host one(ui::ViewThatFits({ui::Rectangle().frame(100, 300).accessibilityIdentifier("tall"),
                                   ui::Rectangle().frame(100, 50).accessibilityIdentifier("short")}));
    one.layout({200, 100});
    EXPECT_FALSE(one.find(ui::byId("tall")).isHidden());
}

TEST(NegativePadding, MovesTheViewIntoTheMarginAbove) {
    ui::Host host(ui::VStack(ui::HAlign::leading, 0, {
        ui::Rectangle().frame(50, 30).accessibilityIdentifier("top"),
        ui::Rectangle().frame(50, 20).accessibilityIdentifier("pulled").padding(ui::Edge::top, -4),
        ui::Rectangle().frame(50, 10).accessibilityIdentifier("after"),
    }));
    ui::Size s = host.layout({100, 0});
    auto top = host.find(ui::byId("top")).frame();
    auto pulled = host.find(ui::byId("pulled")).frame();
    EXPECT_DOUBLE_EQ(pulled.y, top.maxY() - 4);
    EXPECT_DOUBLE_EQ(pulled.height, 20);
    EXPECT_DOUBLE_EQ(host.find(ui::byId("after")).frame().y, pulled.maxY());
    EXPECT_DOUBLE_EQ(s.height, 56);
}

TEST(SheetItem, ShowsWhileTheValueIsPresentWithThePresentersEnvironment) {
    std::optional<std::string> item;
    ui::Binding<std::optional<std::string>> binding([&] { return item; }, [&](std::optional<std::string> v) { item = v; });
    int dismissed = 0;
    auto make = [&] {
        return ui::Text("base")
            .sheet<std::string>(binding, [](const std::string& v) {
                struct PreferenceTestSheetBody {
                    std::string value;
                    ui::View body(ui::Context& ctx) const {
                        return ui::Text(value + " " + ctx.env(preferenceTestWord)).accessibilityIdentifier("sheet");
                    }
                };
                return ui::view(PreferenceTestSheetBody{v});
            }, [&] { ++dismissed; })
            .environment(preferenceTestWord, std::string("passed"));
    };
    ui::Host host(make());
    host.layout({300, 200});
    EXPECT_TRUE(host.presentations().empty());
    item = "map";
    host.setRoot(make());
    host.layout({300, 200});
    ASSERT_EQ(host.presentations().size(), 1u);
    EXPECT_EQ(host.find(ui::byId("sheet")).text(), "map passed");
    EXPECT_TRUE(host.dismiss());
    EXPECT_EQ(item, std::nullopt);
    host.update();
    EXPECT_TRUE(host.presentations().empty());
    EXPECT_EQ(dismissed, 1);
}

TEST(MinuteTimeline, RedrawsAtEachWholeMinute) {
    platform::loop::ManualClock clock(1800000010);
    int built = 0;
    ui::Host host(ui::TimelineView(ui::TimelineSchedule::everyMinute(), [&](const ui::TimelineContext& t) {
        ++built;
        return ui::Text(std::to_string(long(t.date))).accessibilityIdentifier("minute");
    }));
    host.layout({200, 0});
    EXPECT_EQ(host.find(ui::byId("minute")).text(), "1800000000");
    EXPECT_EQ(host.nextTimelineDate(), 1800000060);
    int before = built;
    clock.advance(30);
    host.update();
    EXPECT_EQ(built, before);   // nothing to redraw inside the minute
    clock.advance(20);
    host.update();
    EXPECT_EQ(host.find(ui::byId("minute")).text(), "1800000060");
}

}  // namespace
