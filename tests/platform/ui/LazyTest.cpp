// Lazy stacks: only the rows near what a scroll view shows are made; rows keep their identity as it moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "platform/observe/Published.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
namespace obs = platform::observe;

namespace {

struct LazyTestRow {
    int index;
    platform::observe::Published<std::string>* suffix;
    std::vector<std::string>* log;
    ui::View body(ui::Context& ctx) const {
        auto taps = ctx.state<int>("taps", 0);
        auto* l = log;
        std::string name = "row " + std::to_string(index);
        return ui::Button(ui::Text(name + suffix->get() + " ·" + std::to_string(taps.get())),
                          [taps] { taps.set(taps.get() + 1); })
            .frame(ui::Frame().height(20))
            .onAppear([l, name] { l->push_back("appear " + name); })
            .onDisappear([l, name] { l->push_back("gone " + name); })
            .accessibilityIdentifier("row-" + std::to_string(index));
    }
};

struct LazyTestList {
    platform::observe::Published<int>* count;
    platform::observe::Published<std::string>* suffix;
    std::vector<std::string>* log;
    bool scrolls = true;
    ui::View body(ui::Context&) const {
        auto* s = suffix;
        auto* l = log;
        auto rows = ui::LazyVStack(ui::HAlign::leading, 0, count->get(), [s, l](int i) {
                        return ui::view(LazyTestRow{i, s, l}).id("r" + std::to_string(i));
                    }).accessibilityIdentifier("rows");
        if (!scrolls) return rows;
        return ui::ScrollView(rows).frame(ui::Frame().height(100)).accessibilityIdentifier("scroll");
    }
};

struct LazyFixture {
    platform::observe::Published<int> count{100};
    platform::observe::Published<std::string> suffix{""};
    std::vector<std::string> log;
    ui::Host host;
    explicit LazyFixture(bool scrolls = true) : host(ui::view(LazyTestList{&count, &suffix, &log, scrolls})) {
        host.layout({200, 0});
    }
    std::vector<int> made() {
        std::vector<int> out;
        for (int i = 0; i < count.get(); ++i)
            if (host.find(ui::byId("row-" + std::to_string(i)))) out.push_back(i);
        return out;
    }
    size_t logged(const std::string& line) const { return size_t(std::count(log.begin(), log.end(), line)); }
    // Scrolls until row `to` is at the top, a made row at a time, as a person's scrolling makes rows on the way.
    void scrollTo(int to) {
        for (int guard = 0; guard < 50; ++guard) {
            if (host.find(ui::byId("row-" + std::to_string(to)))) {
                host.scrollTo(ui::byId("row-" + std::to_string(to)));
                host.layout({200, 0});
                return;
            }
            auto m = made();
            ASSERT_FALSE(m.empty());
            host.scrollTo(ui::byId("row-" + std::to_string(to > m.back() ? m.back() : m.front())));
            host.layout({200, 0});
        }
        FAIL() << "row " << to << " never made";
    }
};

TEST(LazyStack, InAScrollViewMakesOnlyTheRowsNearWhatIsShownAndKeepsTheWholeHeight) {
    LazyFixture f;
    auto made = f.made();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), 0);
    EXPECT_GE(made.back(), 4);    // the five rows the 100 points show
    EXPECT_LE(made.back(), 15);   // and a few more, not the hundred
    EXPECT_EQ(f.logged("appear row 0"), 1u);
    EXPECT_EQ(f.logged("appear row 50"), 0u);
    // The rows not made still take their place: the list is as tall as a hundred rows.
    EXPECT_DOUBLE_EQ(f.host.find(ui::byId("rows")).frame().height, 2000);
    EXPECT_DOUBLE_EQ(f.host.find(ui::byId("scroll")).frame().height, 100);
    EXPECT_EQ(f.host.find(ui::byId("row-3")).frame().y, 60);
}

TEST(LazyStack, ScrollingMakesTheRowsComingIntoViewAndDropsThoseFarBehind) {
    LazyFixture f;
    f.scrollTo(40);
    auto scroll = f.host.find(ui::byId("scroll")).frame();
    auto row = f.host.find(ui::byId("row-40"));
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row.frame().y, scroll.y);   // at the top, where a VStack would put it
    EXPECT_EQ(row.text(), "row 40 ·0");
    auto made = f.made();
    EXPECT_LE(made.back() - made.front(), 30);
    EXPECT_FALSE(f.host.find(ui::byId("row-0")));
    // Every row that went away was told so, once; every made row appeared once.
    EXPECT_EQ(f.logged("gone row 0"), 1u);
    EXPECT_EQ(f.logged("appear row 40"), 1u);
    EXPECT_EQ(f.logged("gone row 40"), 0u);
    // A tap reaches a row made by the scroll.
    EXPECT_TRUE(f.host.tap(ui::byId("row-41")));
    EXPECT_EQ(f.host.find(ui::byId("row-41")).text(), "row 41 ·1");
}

TEST(LazyStack, ARowThatScrolledAwayComesBackAfreshAndShowsTheModelAsItIsNow) {
    LazyFixture f;
    EXPECT_TRUE(f.host.tap(ui::byId("row-2")));
    EXPECT_EQ(f.host.find(ui::byId("row-2")).text(), "row 2 ·1");
    f.scrollTo(60);
    // Changed while the row was away, and again while rows are made on the way back.
    f.suffix.set(" (new)");
    f.host.layout({200, 0});
    EXPECT_EQ(f.host.find(ui::byId("row-60")).text(), "row 60 (new) ·0");
    // Resolved again, the scroll view stays where it was.
    EXPECT_DOUBLE_EQ(f.host.find(ui::byId("row-60")).frame().y, f.host.find(ui::byId("scroll")).frame().y);
    f.scrollTo(2);
    EXPECT_EQ(f.host.find(ui::byId("row-2")).text(), "row 2 (new) ·0");
    EXPECT_EQ(f.logged("appear row 2"), 2u);
    EXPECT_EQ(f.logged("gone row 2"), 1u);
    for (int i : f.made()) EXPECT_EQ(f.host.find(ui::byId("row-" + std::to_string(i))).text(), "row " + std::to_string(i) + " (new) ·0");
}

TEST(LazyStack, FewerRowsThanWereMadeShortenTheListAndDropTheRest) {
    LazyFixture f;
    f.scrollTo(30);
    f.count.set(3);
    f.host.layout({200, 0});
    EXPECT_EQ(f.made(), (std::vector<int>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(f.host.find(ui::byId("rows")).frame().height, 60);
    EXPECT_EQ(f.logged("gone row 30"), 1u);
    EXPECT_EQ(f.host.find(ui::byId("row-0")).frame().y, f.host.find(ui::byId("scroll")).frame().y);
    f.count.set(0);
    f.host.layout({200, 0});
    EXPECT_TRUE(f.made().empty());
    EXPECT_DOUBLE_EQ(f.host.find(ui::byId("rows")).frame().height, 0);
}

TEST(LazyStack, OutsideAScrollViewEveryRowIsMadeWhereAVStackPutsIt) {
    LazyFixture f(false);
    f.count.set(30);
    f.host.layout({200, 0});
    EXPECT_EQ(f.made().size(), 30u);
    std::vector<std::string> unused;
    platform::observe::Published<std::string> suffix{""};
    std::vector<ui::View> rows;
    for (int i = 0; i < 30; ++i) rows.push_back(ui::view(LazyTestRow{i, &suffix, &unused}));
    ui::Host plain(ui::VStack(ui::HAlign::leading, 0, std::move(rows)));
    plain.layout({200, 0});
    for (int i = 0; i < 30; ++i) {
        auto id = ui::byId("row-" + std::to_string(i));
        EXPECT_EQ(f.host.find(id).frame(), plain.find(id).frame()) << i;
    }
}

struct HeightsGrowRow {
    int index;
    obs::Published<double>* grow;   // extra height of row `growIndex`
    int growIndex;
    double base;
    ui::View body(ui::Context&) const {
        double h = base + (index == growIndex ? grow->get() : 0);
        return ui::Text("row " + std::to_string(index)).frame(ui::Frame().height(h)).accessibilityIdentifier("row-" + std::to_string(index));
    }
};

struct HeightsList {
    obs::Published<std::vector<double>>* heights;
    obs::Published<bool>* header;
    obs::Published<double>* grow;
    obs::Published<int>* growIndex;
    std::optional<ui::ScrollProxy>* proxy;
    ui::View body(ui::Context&) const {
        auto hs = heights->get();
        auto* g = grow;
        int gi = growIndex->get();
        auto rows = ui::LazyVStack(ui::HAlign::leading, 0, int(hs.size()), [hs, g, gi](int i) {
            return ui::view(HeightsGrowRow{i, g, gi, hs[size_t(i)]}).id("r" + std::to_string(i));
        });
        std::vector<ui::View> column;
        if (header->get()) column.push_back(ui::Text("header").frame(ui::Frame().height(30)));
        column.push_back(rows);
        auto* p = proxy;
        return ui::ScrollViewReader([p, column](const ui::ScrollProxy& sp) {
                   *p = sp;
                   return ui::ScrollView(ui::VStack(ui::HAlign::leading, 0, column)).frame(ui::Frame().height(200)).accessibilityIdentifier("scroll");
               });
    }
};

struct HeightsFixture {
    obs::Published<std::vector<double>> heights;
    obs::Published<bool> header{false};
    obs::Published<double> grow{0.0};
    obs::Published<int> growIndex{-1};
    std::optional<ui::ScrollProxy> proxy;
    ui::Host host;
    explicit HeightsFixture(std::vector<double> hs) : heights(std::move(hs)), host(ui::view(HeightsList{&heights, &header, &grow, &growIndex, &proxy})) {
        host.layout({200, 0});
    }
    int count() { return int(heights.get().size()); }
    std::vector<int> made() {
        std::vector<int> out;
        for (int i = 0; i < count(); ++i)
            if (host.find(ui::byId("row-" + std::to_string(i)))) out.push_back(i);
        return out;
    }
    // Empty when the made rows cover what the scroll view shows.
    std::string gap() {
        bool unsettled = host.needsUpdate();
        auto m = made();
        auto s = host.find(ui::byId("scroll")).frame();
        std::ostringstream out;
        if (unsettled) out << "rows still to make after the layout; ";
        if (m.empty()) return count() ? "nothing made" : "";
        for (size_t i = 1; i < m.size(); ++i)
            if (m[i] != m[i - 1] + 1) out << "hole after " << m[i - 1] << "; ";
        auto top = host.find(ui::byId("row-" + std::to_string(m.front()))).frame();
        auto bottom = host.find(ui::byId("row-" + std::to_string(m.back()))).frame();
        if (m.front() > 0 && top.y > s.y + 0.5) out << "blank above row " << m.front() << " (" << top.y - s.y << "pt); ";
        if (m.back() < count() - 1 && bottom.maxY() < s.maxY() - 0.5)
            out << "blank below row " << m.back() << " (" << s.maxY() - bottom.maxY() << "pt); ";
        return out.str();
    }
    std::string describe() {
        std::ostringstream o;
        auto m = made();
        auto s = host.find(ui::byId("scroll")).frame();
        o << "view " << s.y << ".." << s.maxY() << " made";
        for (int i : m) o << " " << i << "@" << host.find(ui::byId("row-" + std::to_string(i))).frame().y;
        return o.str();
    }
    void walkDown() {
        for (int guard = 0; guard < 400; ++guard) {
            auto m = made();
            ASSERT_FALSE(m.empty());
            if (m.back() == count() - 1 && host.find(ui::byId("row-" + std::to_string(m.back()))).frame().maxY() <=
                                                host.find(ui::byId("scroll")).frame().maxY() + 0.5)
                return;
            host.scrollTo(ui::byId("row-" + std::to_string(m.back())));
            host.layout({200, 0});
            ASSERT_EQ(gap(), "") << "walking down at " << guard << " " << describe();
        }
        FAIL() << "never reached the end";
    }
    void walkUp() {
        for (int guard = 0; guard < 400; ++guard) {
            auto m = made();
            ASSERT_FALSE(m.empty());
            if (m.front() == 0 && host.find(ui::byId("row-0")).frame().y >= host.find(ui::byId("scroll")).frame().y - 0.5) return;
            // The first made row to the bottom of the view, as scrolling up a view's height would.
            auto first = host.find(ui::byId("row-" + std::to_string(m.front()))).frame();
            bool fits = first.height <= host.find(ui::byId("scroll")).frame().height;
            proxy->scrollTo("r" + std::to_string(m.front()), fits ? ui::UnitPoint::bottom() : ui::UnitPoint::top());
            host.layout({200, 0});
            ASSERT_EQ(gap(), "") << "walking up at " << guard;
        }
        FAIL() << "never reached the top";
    }
};

std::vector<double> heightsOf(int n, std::function<double(int)> f) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(f(i));
    return out;
}

// Rows of differing heights: scrolling down and back up, what the view shows is made rows, never a blank.
TEST(LazyStack, RowsOfDifferentHeightsLeaveNoBlankWhileScrollingEitherWay) {
    struct Case {
        const char* name;
        std::function<double(int)> height;
    };
    for (const Case& c : {Case{"short, then tall", [](int i) { return i < 20 ? 20.0 : 120.0; }},
                          Case{"tall, then short", [](int i) { return i < 20 ? 120.0 : 10.0; }},
                          Case{"now and then one taller than the view", [](int i) { return i % 5 == 0 ? 260.0 : 15.0; }}}) {
        SCOPED_TRACE(c.name);
        HeightsFixture f(heightsOf(150, c.height));
        EXPECT_EQ(f.gap(), "");
        f.walkDown();
        f.walkUp();
    }
}

// A row that grows or shrinks, and a view inserted above the stack while it is scrolled, leave no blank either.
TEST(LazyStack, ARowChangingHeightOrAViewAboveKeepTheVisiblePartMade) {
    HeightsFixture f(heightsOf(100, [](int) { return 20.0; }));
    f.host.scrollTo(ui::byId("row-8"));
    f.host.layout({200, 0});
    f.growIndex.set(9);
    for (double extra : {400.0, 0.0}) {
        f.grow.set(extra);
        f.host.layout({200, 0});
        EXPECT_EQ(f.gap(), "") << extra;
    }
    f.walkDown();
    for (bool header : {true, false}) {
        f.header.set(header);
        f.host.layout({200, 0});
        EXPECT_EQ(f.gap(), "") << header;
    }
}

}  // namespace

// Sizes kept across a resolve that kept a subtree whole.
namespace {

struct KeptGrower : ui::PlatformView {
    double* height;
    explicit KeptGrower(double* h) : height(h) {}
    std::optional<ui::Size> sizeThatFits(const ui::Proposal&) override { return ui::Size{10, *height}; }
};
struct KeptGrowerRep {
    double* height;
    std::shared_ptr<ui::PlatformView> makeView(ui::Context&) const { return std::make_shared<KeptGrower>(height); }
    void updateView(ui::PlatformView&, ui::Context&) const {}
};
struct KeptTapper {
    ui::View body(ui::Context& ctx) const {
        auto n = ctx.state<int>("n", 0);
        return ui::Button(ui::Text("tap " + std::to_string(n.get())), [n] { n.set(n.get() + 1); }).accessibilityIdentifier("tap");
    }
};
struct KeptText {
    ui::View body(ui::Context&) const {
        return ui::Text("a line long enough to wrap when the width is narrow").accessibilityIdentifier("long");
    }
};
struct KeptHosted {
    double* height;
    ui::View body(ui::Context&) const {
        return ui::VStack({ui::Text("hosted"), ui::representable(KeptGrowerRep{height}).accessibilityIdentifier("grower")});
    }
};

}  // namespace

TEST(KeptSizes, ASubtreeKeptWholeSizesAsItWouldAfreshAtANewWidthAndWithAHostedViewThatGrew) {
    double height = 10;
    ui::Host h(ui::VStack({ui::view(KeptTapper{}), ui::view(KeptText{}), ui::view(KeptHosted{&height})}));
    h.layout({400, 0});
    double oneLine = h.find(ui::byId("long")).frame().height;
    EXPECT_EQ(h.find(ui::byId("grower")).frame().height, 10);
    // Only the tapper changes: the other two are kept whole, and sized again where their sizes may differ.
    height = 30;
    EXPECT_TRUE(h.tap(ui::byId("tap")));
    EXPECT_EQ(h.find(ui::byId("tap")).text(), "tap 1");
    EXPECT_EQ(h.find(ui::byId("grower")).frame().height, 30);
    EXPECT_EQ(h.find(ui::byId("long")).frame().height, oneLine);
    EXPECT_TRUE(h.tap(ui::byId("tap")));
    h.layout({80, 0});
    EXPECT_GT(h.find(ui::byId("long")).frame().height, oneLine);
    EXPECT_LE(h.find(ui::byId("long")).frame().width, 80);
}

// A body kept for a change deeper down: what it made stands, unless something it shows changed.
namespace {

struct StandsDeep {
    ui::View body(ui::Context& ctx) const {
        auto n = ctx.state<int>("n", 0);
        return ui::Button(ui::Text("deep " + std::to_string(n.get())), [n] { n.set(n.get() + 1); }).accessibilityIdentifier("deep");
    }
};
struct StandsParent {
    platform::observe::Published<std::string>* word;
    std::vector<std::string>* log;
    ui::View body(ui::Context& ctx) const {
        auto shown = ctx.state<bool>("shown", true);
        auto* l = log;
        std::vector<ui::View> kids{ui::Text("word " + word->get()).accessibilityIdentifier("word"),
                                   ui::VStack({ui::view(StandsDeep{})}).onAppear([l] { l->push_back("appear"); })};
        if (shown.get())
            kids.push_back(ui::Button("hide", [shown] { shown.set(false); })
                               .onDisappear([l] { l->push_back("gone"); })
                               .accessibilityIdentifier("hide"));
        return ui::VStack(std::move(kids));
    }
};

}  // namespace

TEST(KeptSizes, WhatABodyKeptForADeeperChangeMadeStandsAndStillShowsItsModelAndLifecycle) {
    platform::observe::Published<std::string> word{"one"};
    std::vector<std::string> log;
    ui::Host h(ui::view(StandsParent{&word, &log}));
    h.layout({200, 0});
    EXPECT_EQ(log, std::vector<std::string>{"appear"});
    EXPECT_TRUE(h.tap(ui::byId("deep")));
    EXPECT_EQ(h.find(ui::byId("deep")).text(), "deep 1");
    EXPECT_EQ(log, std::vector<std::string>{"appear"}) << "nothing appeared again";
    // A model the body shows changes together with the deeper state: both show.
    word.set("two");
    EXPECT_TRUE(h.tap(ui::byId("deep")));
    EXPECT_EQ(h.find(ui::byId("word")).text(), "word two");
    EXPECT_EQ(h.find(ui::byId("deep")).text(), "deep 2");
    EXPECT_TRUE(h.tap(ui::byId("hide")));
    EXPECT_FALSE(h.find(ui::byId("hide")));
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "gone"}));
    EXPECT_EQ(h.find(ui::byId("deep")).text(), "deep 2");
}

// What a lazy stack's rows read as they are made redraws the view that holds them, also after a redraw that
// changed only something deeper down kept those rows as they were.
namespace {

struct ReadsTapper {
    ui::View body(ui::Context& ctx) const {
        auto n = ctx.state<int>("n", 0);
        return ui::Button(ui::Text("tap " + std::to_string(n.get())), [n] { n.set(n.get() + 1); }).accessibilityIdentifier("tapper");
    }
};
struct ReadsInRows {
    platform::observe::Published<std::string>* word;
    ui::View body(ui::Context&) const {
        auto* w = word;
        auto rows = ui::LazyVStack(ui::HAlign::leading, 0, 50, [w](int i) {
            std::vector<ui::View> row{ui::Text("row " + std::to_string(i) + " " + w->get()).accessibilityIdentifier("row-" + std::to_string(i))};
            if (i == 0) row.push_back(ui::view(ReadsTapper{}));
            return ui::VStack(std::move(row)).frame(ui::Frame().height(20));
        });
        return ui::ScrollView(rows).frame(ui::Frame().height(100));
    }
};

}  // namespace

TEST(LazyStack, WhatRowsReadWhenMadeStillRedrawsThemAfterADeeperChange) {
    platform::observe::Published<std::string> word{"one"};
    ui::Host h(ui::view(ReadsInRows{&word}));
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("row-1")).text(), "row 1 one");
    EXPECT_TRUE(h.tap(ui::byId("tapper")));
    EXPECT_EQ(h.find(ui::byId("tapper")).text(), "tap 1");
    EXPECT_TRUE(h.tap(ui::byId("tapper")));
    EXPECT_FALSE(h.needsUpdate());
    word.set("two");
    EXPECT_TRUE(h.needsUpdate());
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("row-1")).text(), "row 1 two");
}

namespace {
// Rows of two heights, identified by the stack itself, under a reader that scrolls to any of them.
struct ScrollToUnmade {
    int count;
    std::optional<ui::ScrollProxy>* proxy;
    std::vector<std::string>* log;
    ui::View body(ui::Context&) const {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) ids.push_back("r" + std::to_string(i));
        auto* l = log;
        auto rows = ui::LazyVStack(ui::HAlign::leading, 2, ids, [l](int i) {
            return ui::Text("row " + std::to_string(i))
                .frame(ui::Frame().height(i % 3 ? 20 : 44))
                .onAppear([l, i] { l->push_back("appear " + std::to_string(i)); })
                .accessibilityIdentifier("row-" + std::to_string(i));
        });
        auto* p = proxy;
        return ui::ScrollViewReader([p, rows](const ui::ScrollProxy& sp) {
            *p = sp;
            return ui::ScrollView(rows).frame(ui::Frame().height(120)).accessibilityIdentifier("scroll");
        });
    }
};
}  // namespace

// A reader scrolls to a row the stack has not made: the rows around it are made (only those) and it stands at
// the anchor as a made row would.
TEST(LazyStack, AReaderScrollsToARowNotMadeYet) {
    std::optional<ui::ScrollProxy> proxy;
    std::vector<std::string> log;
    ui::Host h(ui::view(ScrollToUnmade{400, &proxy, &log}));
    h.layout({200, 0});
    ASSERT_TRUE(proxy);
    EXPECT_FALSE(h.find(ui::byId("row-300")));
    struct Case { int row; ui::UnitPoint anchor; };
    for (auto c : {Case{300, ui::UnitPoint::center()}, Case{7, ui::UnitPoint::top()}, Case{399, ui::UnitPoint::bottom()},
                   Case{150, ui::UnitPoint::top()}}) {
        SCOPED_TRACE(c.row);
        proxy->scrollTo("r" + std::to_string(c.row), c.anchor);
        h.layout({200, 0});
        auto scroll = h.find(ui::byId("scroll")).frame();
        auto row = h.find(ui::byId("row-" + std::to_string(c.row)));
        ASSERT_TRUE(row);
        auto f = row.frame();
        EXPECT_NEAR(f.y - scroll.y, c.anchor.y * (scroll.height - f.height), 0.5) << "at its anchor";
        int made = 0;
        for (int i = 0; i < 400; ++i) made += bool(h.find(ui::byId("row-" + std::to_string(i))));
        EXPECT_LE(made, 30) << "only the rows around it";
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "appear 200"), 0) << "the rows passed over were never made";
    // An identity the stack does not hold scrolls nothing.
    auto before = h.find(ui::byId("row-150")).frame();
    proxy->scrollTo("nobody", ui::UnitPoint::top());
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("row-150")).frame(), before);
}
