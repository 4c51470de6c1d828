// Lazy stacks: only the rows near what a scroll view shows are made; rows keep their identity as it moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/observe/Published.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;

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
