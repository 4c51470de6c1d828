// Components, state, environment, inspection and actions through the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/loop/Clock.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/detail/Impl.hpp"

namespace {

inline const ui::EnvKey<std::string> greeting{"greeting", std::string("hello")};

struct Counter {
    std::string title;
    ui::View body(ui::Context& ctx) const {
        auto count = ctx.state<int>("count", 0);
        return ui::VStack({
            ui::Text(title + " " + std::to_string(count.get())).accessibilityIdentifier("value"),
            ui::Button("Add", [count] { count.set(count.get() + 1); }).accessibilityIdentifier("add"),
            ui::Text(ctx.env(greeting)).accessibilityIdentifier("greeting"),
        });
    }
};

TEST(Host, StateSurvivesUpdatesAndButtonsChangeIt) {
    ui::Host h(ui::view(Counter{"n"}));
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("value")).text(), "n 0");
    EXPECT_TRUE(h.tap(ui::byId("add")));
    EXPECT_TRUE(h.tap(ui::byText("Add")));
    EXPECT_EQ(h.find(ui::byId("value")).text(), "n 2");
}

TEST(Host, EnvironmentDefaultsAndOverrides) {
    ui::Host h(ui::VStack({ui::view(Counter{"a"}), ui::view(Counter{"b"}).environment(greeting, std::string("你好"))}));
    h.layout({200, 0});
    auto all = h.findAll(ui::byId("greeting"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text(), "hello");
    EXPECT_EQ(all[1].text(), "你好");
}

struct Row {
    std::string id;
    ui::View body(ui::Context& ctx) const {
        auto open = ctx.state<bool>("open", false);
        return ui::Button(ui::Text(id + (open.get() ? " open" : " shut")), [open] { open.set(!open.get()); })
            .accessibilityIdentifier("row-" + id);
    }
};

struct List {
    std::vector<std::string> ids;
    ui::View body(ui::Context&) const {
        return ui::VStack({ui::ForEach(ids, [](const std::string& s) { return s; }, [](const std::string& s) { return ui::view(Row{s}); })});
    }
};

TEST(Host, ForEachStateFollowsTheItemIdentity) {
    ui::Host h(ui::view(List{{"a", "b", "c"}}));
    h.layout({200, 0});
    h.tap(ui::byId("row-b"));
    EXPECT_EQ(h.find(ui::byId("row-b")).text(), "b open");
    h.setRoot(ui::view(List{{"c", "b"}}));
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("row-b")).text(), "b open");
    EXPECT_EQ(h.find(ui::byId("row-c")).text(), "c shut");
    // Removed and added again: a new identity starts afresh.
    h.setRoot(ui::view(List{{"c"}}));
    h.layout({200, 0});
    h.setRoot(ui::view(List{{"c", "b"}}));
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("row-b")).text(), "b shut");
}

TEST(Host, ExplicitIdResetsState) {
    auto make = [](const std::string& id) { return ui::view(Row{"x"}).id(id); };
    ui::Host h(make("1"));
    h.layout({100, 0});
    h.tap(ui::byId("row-x"));
    EXPECT_EQ(h.find(ui::byId("row-x")).text(), "x open");
    h.setRoot(make("1"));
    EXPECT_EQ(h.find(ui::byId("row-x")).text(), "x open");
    h.setRoot(make("2"));
    EXPECT_EQ(h.find(ui::byId("row-x")).text(), "x shut");
}

struct Item {
    std::string title;
    std::function<void()> onTap;   // closures are left out of the comparison
    int* runs = nullptr;           // counted by the body itself, so a skip the host only claims is seen
    bool operator==(const Item& o) const { return title == o.title; }
    ui::View body(ui::Context&) const {
        if (runs) ++*runs;
        return ui::Text(title);
    }
};

inline const ui::EnvKey<bool> shownNow{"shownNow", true, ui::ReadByBodiesOnly{}};

// Reads a key only bodies read (as a window's on-screen flag is), in its body or through the whole environment.
struct OnScreenReader {
    std::string name;
    int* runs = nullptr;
    bool whole = false;   // reads the whole environment instead of the one key
    bool operator==(const OnScreenReader& o) const { return name == o.name && whole == o.whole; }
    ui::View body(ui::Context& ctx) const {
        ++*runs;
        bool on = whole ? ctx.environment().get(shownNow) : ctx.env(shownNow);
        return ui::Text(name + (on ? " on" : " off"));
    }
};

// A change of a key read by bodies only runs again just the bodies that read it; the others keep their trees
// (a window ordered front or out no longer resolves every view in it). Any other key still redraws all.
TEST(Host, AKeyReadByBodiesOnlyRunsOnlyItsReaders) {
    int reader = 0, whole = 0, others = 0;
    ui::Host h(ui::VStack({ui::view(OnScreenReader{"reader", &reader}), ui::view(OnScreenReader{"whole", &whole, true}),
                           ui::view(Item{"plain", [] {}, &others}), ui::view(Item{"more", [] {}, &others})}));
    h.layout({200, 0});
    ASSERT_EQ(reader + whole + others, 4);
    h.environment(shownNow, false);
    h.layout({200, 0});
    EXPECT_EQ(reader, 2);
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(others, 2);   // kept
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"reader off", "whole off", "plain", "more"}));
    h.environment(shownNow, false);   // the same value: nothing runs
    h.layout({200, 0});
    EXPECT_EQ(reader + whole + others, 6);
    // A later redraw of a kept tree still shows the right value, and another key still reaches every body.
    h.setEnvironment(h.environmentValue().with(greeting, std::string("hi")));
    h.layout({200, 0});
    EXPECT_EQ(reader, 3);
    EXPECT_EQ(others, 4);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"reader off", "whole off", "plain", "more"}));
    h.environment(shownNow, true);
    h.layout({200, 0});
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"reader on", "whole on", "plain", "more"}));
    EXPECT_EQ(others, 4);
}

// Stacks its rows at the width offered, and counts how often it is asked its size.
struct CountingColumn : ui::Layout {
    explicit CountingColumn(int* asked) : asked(asked) {}
    int* asked;
    ui::Size sizeThatFits(const ui::Proposal& p, const ui::LayoutSubviews& subs) const override {
        ++*asked;
        ui::Size s;
        for (auto& sub : subs) {
            ui::Size c = sub.sizeThatFits({p.width, std::nullopt});
            s.width = std::max(s.width, c.width);
            s.height += c.height;
        }
        return s;
    }
    void placeSubviews(const ui::Rect& b, const ui::Proposal& p, const ui::LayoutSubviews& subs) const override {
        double y = b.y;
        for (auto& sub : subs) {
            sub.place({b.x, y}, ui::UnitPoint::topLeading(), {p.width, std::nullopt});
            y += sub.sizeThatFits({p.width, std::nullopt}).height;
        }
    }
};

struct Notes {
    int* asked;
    ui::View body(ui::Context& ctx) const {
        auto more = ctx.state<bool>("more", false);
        std::vector<ui::View> rows{ui::Text("a first note that wraps at a narrow width").accessibilityIdentifier("first"),
                                   ui::Text("the second").accessibilityIdentifier("second")};
        if (more.get()) rows.push_back(ui::Text("a third note, added later").accessibilityIdentifier("third"));
        return ui::VStack({ui::layout(CountingColumn(asked), std::move(rows)),
                           ui::Button("More", [more] { more.set(true); }).accessibilityIdentifier("more")});
    }
};

// A window asks its content's fitting size and lays it out at that size, at every change: with nothing
// resolved in between, the second and later passes measure nothing again, and place everything where a fresh
// host would. A change measures again.
TEST(Host, PassesWithoutAResolveReuseTheSizesFound) {
    int asked = 0, freshAsked = 0;
    ui::Host h(ui::view(Notes{&asked}));
    auto framesAt = [](ui::Host& host, ui::Size size) {
        host.layout(size);
        std::vector<ui::Rect> out;
        for (const char* id : {"first", "second", "more"}) out.push_back(host.find(ui::byId(id)).frame());
        return out;
    };
    auto fresh = [&](ui::Size size) {
        ui::Host other(ui::view(Notes{&freshAsked}));
        return framesAt(other, size);
    };
    h.layout({120, 300});
    ASSERT_GT(asked, 0);
    asked = 0;
    const ui::Size fitted = h.fittingSize(120.0);
    EXPECT_EQ(framesAt(h, {120, fitted.height}), fresh({120, fitted.height}));
    EXPECT_EQ(framesAt(h, {120, 300}), fresh({120, 300}));
    asked = 0;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(framesAt(h, {120, fitted.height}), fresh({120, fitted.height}));
        EXPECT_EQ(framesAt(h, {120, 300}), fresh({120, 300}));
    }
    EXPECT_EQ(asked, 0);
    // A window resized live: each width is measured, and is laid out as a fresh host lays it out.
    for (double w : {100.0, 140.0, 180.0, 220.0, 260.0, 300.0, 90.0, 120.0, 160.0, 200.0, 240.0, 280.0, 320.0, 110.0, 150.0})
        EXPECT_EQ(framesAt(h, {w, 300}), fresh({w, 300})) << w;
    // A change is resolved, and measured again.
    asked = 0;
    EXPECT_TRUE(h.tap(ui::byId("more")));
    h.layout({120, 300});
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(h.find(ui::byId("third")));
    EXPECT_GT(h.fittingSize(120.0).height, fitted.height);
}

// The shelf of the index test: rows by id, a branch, a long lazy list in a scroll view and an equal child.
struct Shelf {
    platform::observe::Published<std::vector<std::string>>* ids;
    platform::observe::Published<bool>* flag;
    int* disappeared;
    ui::View body(ui::Context&) const {
        auto* gone = disappeared;
        std::vector<std::string> lazyIds;
        for (int i = 0; i < 200; ++i) lazyIds.push_back("lazy-" + std::to_string(i));
        return ui::VStack(
            {ui::ForEach(ids->get(), [](const std::string& s) { return s; },
                         [gone](const std::string& s) { return ui::view(Row{s}).onDisappear([gone] { ++*gone; }); }),
             flag->get() ? ui::View(ui::Text("on").accessibilityIdentifier("branch")) : ui::view(Counter{"c"}),
             ui::ScrollView(ui::LazyVStack(ui::HAlign::leading, 2, lazyIds,
                                           [](int i) { return ui::Text("line " + std::to_string(i)).accessibilityIdentifier("lazy-" + std::to_string(i)); }))
                 .frame(200, 120),
             ui::view(Item{"kept"})});
    }
};

// The index of the tree by path that each resolve brings up to date is the one a fresh look at the tree makes:
// every path to its first element in tree order, and the tree's size.
TEST(Host, TheIndexKeptAcrossResolvesIsTheTreesOwn) {
    platform::observe::Published<std::vector<std::string>> ids{std::vector<std::string>{"a", "b", "c"}};
    platform::observe::Published<bool> flag{false};
    int disappeared = 0;
    ui::Host h(ui::view(Shelf{&ids, &flag, &disappeared}));
    auto same = [&](const std::string& step) {
        h.layout({200, 0});
        auto& core = ui::detail::HostAccess::core(h);
        std::unordered_map<std::string_view, ui::detail::Element*> fresh;
        size_t count = 0;
        std::function<void(ui::detail::Element*)> visit = [&](ui::detail::Element* e) {
            ++count;
            fresh.emplace(e->path, e);
            for (auto& c : e->children) visit(c.get());
        };
        visit(core.tree.get());
        EXPECT_TRUE(core.indexed) << step;
        EXPECT_EQ(core.indexedElements, count) << step;
        EXPECT_TRUE(core.index == fresh) << step << ": " << core.index.size() << " indexed, " << fresh.size() << " found";
    };
    same("first");
    ASSERT_TRUE(h.tap(ui::byId("row-b")));
    same("a row's own state");
    ids.set({"c", "b", "d"});
    same("rows taken out, moved and added");
    EXPECT_EQ(disappeared, 1) << "only the row taken out leaves";
    EXPECT_EQ(h.find(ui::byId("row-b")).text(), "b open");
    flag.set(true);
    same("a branch for another");
    flag.set(false);
    same("and back");
    ASSERT_TRUE(h.tap(ui::byId("add")));
    same("state in the branch");
    ASSERT_TRUE(h.scrollTo(ui::byId("lazy-8")));
    same("lazy rows made further down");
    ASSERT_TRUE(h.scrollTo(ui::byId("lazy-14")));
    same("and further");
    ids.set({"c", "c", "b"});
    same("a repeated id");
    ids.set({"b", "c", "c", "e"});
    same("a repeated id kept");
    ids.set({"e", "b"});
    same("the repeat gone");
    EXPECT_EQ(h.find(ui::byId("row-b")).text(), "b open");
    h.setRoot(ui::view(Shelf{&ids, &flag, &disappeared}));
    same("a new root");
}

// Takes up its state as it appears, as the running badge on an avatar does; once up it shows one more of itself.
struct Bouncer {
    std::string name;
    int more = 0;
    bool operator==(const Bouncer&) const = default;
    ui::View body(ui::Context& ctx) const {
        auto up = ctx.state<bool>("up", false);
        std::vector<ui::View> parts{ui::Text(name + (up.get() ? " up" : " down"))
                                        .scaleEffect(1, up.get() ? 1.5 : 1, ui::UnitPoint::bottom())
                                        .animation(ui::Animation::standard(), up.get())};
        if (more > 0 && up.get()) parts.push_back(ui::view(Bouncer{name + "+", more - 1}));
        return ui::HStack(ui::VAlign::bottom, 2, parts).onAppear([up] { up.set(true); });
    }
};
struct Bouncers {
    platform::observe::Published<std::vector<std::string>>* ids;
    int* disappeared;
    ui::View body(ui::Context&) const {
        auto* gone = disappeared;
        return ui::VStack({ui::Text("head"),
                           ui::ForEach(ids->get(), [](const std::string& s) { return s; },
                                       [gone](const std::string& s) {
                                           return ui::view(Bouncer{s, 1}).onDisappear([gone] { ++*gone; }).accessibilityIdentifier("b-" + s);
                                       }),
                           ui::view(Counter{"c"})});
    }
};

// What views change of their own state as they appear is resolved before the tree is laid out: the window is
// told of a change once, not again from within its own redraw, and the tree, its index, the appearances and the
// motion are what a whole second resolve gave.
TEST(Host, StateViewsSetAsTheyAppearIsResolvedBeforeTheLayout) {
    platform::observe::Published<std::vector<std::string>> ids{std::vector<std::string>{"a", "b"}};
    int disappeared = 0;
    ui::Host h(ui::view(Bouncers{&ids, &disappeared}));
    int heard = 0, depth = 0, deepest = 0;
    h.setInvalidationHandler([&] {
        ++heard;
        deepest = std::max(deepest, ++depth);
        h.update();
        --depth;
    });
    h.layout({300, 0});
    auto& core = ui::detail::HostAccess::core(h);
    auto motionOf = [](const std::vector<ui::MotionRecord>& log) {
        std::vector<std::string> out;
        for (const auto& m : log)
            out.push_back(std::to_string(int(m.kind)) + " " + m.path + " " + m.name + (m.animation ? " animated" : ""));
        return out;
    };
    int taps = 0;
    auto same = [&](const std::string& step, const std::vector<std::string>& risen, std::vector<std::string> expected = {}) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(h.needsUpdate());
        int freshGone = 0;
        ui::Host fresh(ui::view(Bouncers{&ids, &freshGone}));
        fresh.layout({300, 0});
        for (int i = 0; i < taps; ++i) ASSERT_TRUE(fresh.tap(ui::byId("add")));
        EXPECT_EQ(h.dump(), fresh.dump());
        EXPECT_EQ(h.texts(), fresh.texts());
        std::unordered_map<std::string_view, ui::detail::Element*> index;
        size_t count = 0;
        std::function<void(ui::detail::Element*)> visit = [&](ui::detail::Element* e) {
            ++count;
            index.emplace(e->path, e);
            for (auto& c : e->children) visit(c.get());
        };
        visit(core.tree.get());
        EXPECT_EQ(core.indexedElements, count);
        EXPECT_TRUE(core.index == index);
        // Each risen bouncer: its state set as it appeared, then its bars' implicit animation.
        std::vector<std::string> seen = motionOf(h.motion());
        for (const auto& name : risen) {
            const ui::detail::Element* e = h.find(ui::byText(name + " up")).element();
            while (e && !e->as<ui::detail::ComponentBase>()) e = e->parent;
            ASSERT_TRUE(e) << name;
            expected.push_back("0 " + e->path + " up");
            std::function<const ui::detail::Element*(const ui::detail::Element*)> bars = [&](const ui::detail::Element* x) -> const ui::detail::Element* {
                if (x->as<ui::detail::ImplicitAnimationNode>()) return x;
                for (auto& c : x->children)
                    if (!c->as<ui::detail::ComponentBase>())
                        if (auto* found = bars(c.get())) return found;
                return nullptr;
            };
            const ui::detail::Element* animated = bars(e);
            ASSERT_TRUE(animated) << name;
            expected.push_back("1 " + animated->path + "  animated");
        }
        std::vector<std::string> sortedSeen = seen, sortedExpected = expected;
        std::sort(sortedSeen.begin(), sortedSeen.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedSeen, sortedExpected);
        h.clearMotion();
    };
    same("first", {"a", "b", "a+", "b+"});
    EXPECT_EQ(h.find(ui::byId("b-a")).text(), "a up a+ up");
    const int first = heard;
    ids.set({"a", "b", "c"});
    same("a row added", {"c", "c+"});
    EXPECT_EQ(heard, first + 1) << "told once of the change";
    EXPECT_EQ(deepest, 1) << "and never again from within its redraw";
    ids.set({"c", "a"});
    same("one taken out, one moved", {});
    EXPECT_EQ(disappeared, 1);
    ASSERT_TRUE(h.tap(ui::byId("add")));
    ++taps;
    same("a state that no appearance sets", {}, {"0 0:Bouncers/body/2:Counter count"});
    EXPECT_EQ(h.find(ui::byId("value")).text(), "c 1");
    ids.set({"d", "c", "e", "a"});
    same("two added around the kept", {"d", "e", "d+", "e+"});
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(disappeared, 1);
    ids.set({});
    same("all gone", {});
    EXPECT_EQ(disappeared, 5);
}

// A scroll asked for through a reader moves the content and lays it out again: the window hears of it each time,
// and nothing is resolved for it.
TEST(Host, AScrollAskedForIsLaidOutWithoutAResolve) {
    std::vector<ui::View> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(ui::Text("row " + std::to_string(i)).frame(100, 20).id(i).accessibilityIdentifier("r" + std::to_string(i)));
    std::optional<ui::ScrollProxy> proxy;
    ui::Host h(ui::ScrollViewReader([&](const ui::ScrollProxy& p) {
        proxy = p;
        return ui::ScrollView(ui::VStack(0, rows)).frame(100, 100).accessibilityIdentifier("scroll");
    }));
    int heard = 0;
    h.setInvalidationHandler([&] {
        ++heard;
        h.update();
    });
    h.layout({100, 100});
    ASSERT_TRUE(proxy);
    auto& core = ui::detail::HostAccess::core(h);
    const unsigned resolves = core.resolves;
    for (const char* id : {"10", "15", "3"}) {
        const int before = heard;
        proxy->scrollTo(id);
        EXPECT_EQ(heard, before + 1) << id;
        EXPECT_FALSE(h.needsUpdate()) << id;
        EXPECT_NEAR(h.find(ui::byId(std::string("r") + id)).frame().y, h.find(ui::byId("scroll")).frame().y, 0.01) << id;
    }
    EXPECT_EQ(core.resolves, resolves) << "a scroll resolves nothing";
}

// A window that redraws later, not from within its handler: a scroll a layout asks for and makes itself (on
// appearing, on a change) still leaves the window told of the next change.
struct ScrolledOnItsOwn {
    platform::observe::Published<int>* value;
    bool onAppear;
    ui::View body(ui::Context&) const {
        std::vector<ui::View> rows;
        for (int i = 0; i < 20; ++i) rows.push_back(ui::Text("row " + std::to_string(i)).frame(100, 20).id(i));
        const int v = value->get();
        const bool appear = onAppear;
        return ui::VStack({ui::Text("v" + std::to_string(v)).accessibilityIdentifier("value"),
                           ui::ScrollViewReader([rows, v, appear](const ui::ScrollProxy& proxy) {
                               auto scroll = ui::ScrollView(ui::VStack(0, rows)).frame(100, 100);
                               if (appear) return scroll.onAppear([proxy] { proxy.scrollTo("15"); });
                               return scroll.onChange<int>(v, [proxy](const int& now) { proxy.scrollTo(std::to_string(now)); });
                           })});
    }
};

TEST(Host, AScrollALayoutMakesLeavesTheWindowToldOfTheNextChange) {
    for (bool onAppear : {true, false}) {
        platform::observe::Published<int> v{1};
        ui::Host h(ui::view(ScrolledOnItsOwn{&v, onAppear}));
        int heard = 0;
        h.setInvalidationHandler([&] { ++heard; });
        h.layout({100, 200});
        if (!onAppear) {
            v.set(5);
            h.layout({100, 200});
        }
        h.layout({100, 200});   // the window's redraw
        ASSERT_FALSE(h.needsUpdate()) << onAppear;
        const int before = heard;
        v.set(7);
        EXPECT_EQ(heard, before + 1) << (onAppear ? "scrolled on appearing" : "scrolled on a change");
        h.layout({100, 200});
        EXPECT_EQ(h.find(ui::byId("value")).text(), "v7") << onAppear;
    }
}

// Rows of one id share a path: an equal row kept whole is in the new tree, and the row after it, made again,
// takes nothing from it.
struct TwinBadge {
    std::string who;
    bool operator==(const TwinBadge&) const = default;
    ui::View body(ui::Context&) const { return ui::Text("badge " + who).accessibilityIdentifier("badge"); }
};
struct TwinRow {
    std::string id;
    int at = 0;
    bool operator==(const TwinRow&) const = default;
    ui::View body(ui::Context&) const {
        return ui::HStack({ui::view(TwinBadge{"x"}), ui::Text(id + " " + std::to_string(at))});
    }
};
struct Twins {
    platform::observe::Published<int>* other;
    ui::View body(ui::Context&) const {
        std::vector<int> at{0, 1};
        return ui::VStack({ui::Text("other " + std::to_string(other->get())),
                           ui::ForEach(at, [](int) { return std::string("t"); }, [](int i) { return ui::view(TwinRow{"t", i}); })});
    }
};

TEST(Host, ARowKeptWholeGivesNothingToTheNextRowOfItsId) {
    platform::observe::Published<int> other{0};
    ui::Host h(ui::view(Twins{&other}));
    h.layout({200, 0});
    for (int step = 1; step <= 3; ++step) {
        other.set(step);
        h.layout({200, 0});
        ui::Host fresh(ui::view(Twins{&other}));
        fresh.layout({200, 0});
        EXPECT_EQ(h.findAll(ui::byId("badge")).size(), 2u) << step;
        EXPECT_EQ(h.texts(), fresh.texts()) << step;
        EXPECT_EQ(h.dump(), fresh.dump()) << step;
    }
}

TEST(Host, EqualComponentsAreNotEvaluatedAgain) {
    int runs = 0;
    auto make = [&runs](std::string second) {
        return ui::VStack({ui::view(Item{"one", [] {}, &runs}), ui::view(Item{std::move(second), [] {}, &runs})});
    };
    ui::Host h(make("two"));
    h.layout({100, 0});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(h.bodyEvaluations(), 2);
    h.setRoot(make("two"));
    h.layout({100, 0});
    EXPECT_EQ(runs, 2);   // a new root of equal components: both skipped
    EXPECT_EQ(h.bodyEvaluations(), 0);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"one", "two"}));   // and their last bodies still shown
    h.setRoot(make("three"));
    h.layout({100, 0});
    EXPECT_EQ(runs, 3);   // only the one whose value changed
    EXPECT_EQ(h.bodyEvaluations(), 1);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"one", "three"}));
    h.setEnvironment(h.environmentValue().with(greeting, std::string("hi")));
    h.layout({100, 0});
    EXPECT_EQ(runs, 5);   // another environment: every body again
    EXPECT_EQ(h.bodyEvaluations(), 2);
}

struct Observing {
    platform::observe::Published<int>* value;
    ui::View body(ui::Context&) const { return ui::Text("v" + std::to_string(value->get())); }
};

TEST(Host, APublishedValueReadInBodyRedrawsOnAChangeOnly) {
    platform::observe::Published<int> v{1};
    ui::Host h(ui::view(Observing{&v}));
    int calls = 0;
    h.setInvalidationHandler([&] { ++calls; });
    h.layout({100, 0});
    EXPECT_FALSE(h.needsUpdate());
    v.set(1);   // equal: nothing to redraw
    EXPECT_FALSE(h.needsUpdate());
    v.set(2);
    EXPECT_TRUE(h.needsUpdate());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(h.texts(), std::vector<std::string>{"v2"});
    v.set(3);   // followed again after the redraw
    EXPECT_EQ(h.texts(), std::vector<std::string>{"v3"});
}

// A body that passes a value on to a model another view reads, as a card building its lane may.
struct Echo {
    platform::observe::Published<int>* source;
    platform::observe::Published<int>* seen;
    ui::View body(ui::Context&) const {
        int v = source->get();
        if (seen->get() != v) seen->set(v);
        return ui::Text("source " + std::to_string(v));
    }
};
struct EchoPair {
    platform::observe::Published<int>* source;
    platform::observe::Published<int>* seen;
    ui::View body(ui::Context&) const {
        return ui::VStack({ui::Text("seen " + std::to_string(seen->get())), ui::view(Echo{source, seen})});
    }
};

TEST(Host, AChangeMadeWhileResolvingRedrawsAfterTheResolveNotInsideIt) {
    platform::loop::ManualClock clock;
    platform::observe::Published<int> source{1}, seen{1};
    ui::Host h(ui::view(EchoPair{&source, &seen}));
    int redraws = 0;
    // A window redraws at once when told, as the hosting view does.
    h.setInvalidationHandler([&] {
        ++redraws;
        h.update();
    });
    h.layout({200, 0});
    source.set(2);   // the redraw's resolve changes `seen`, which the tree being resolved reads
    clock.advance(0);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"seen 2", "source 2"}));
    EXPECT_FALSE(h.needsUpdate());
    EXPECT_GE(redraws, 1);
}

struct FlagModel {
    platform::observe::Observed<bool> on{false};
    platform::observe::Observed<std::string> title{"Sync"};
    platform::observe::Observed<std::string> other{"unread"};
};

struct FlagRow {
    FlagModel* model;
    bool showTitle = true;
    int* evaluations;
    bool operator==(const FlagRow& o) const { return model == o.model && showTitle == o.showTitle; }
    ui::View body(ui::Context&) const {
        ++*evaluations;
        FlagModel* m = model;
        // The flag is read only by the toggle's binding, while the toggle resolves.
        return ui::Toggle(showTitle ? m->title.get() : std::string("Off"),
                          ui::Binding<bool>([m] { return m->on.get(); }, [m](bool v) { m->on = v; }))
            .accessibilityIdentifier("flag");
    }
};

struct FlagScreen {
    FlagModel* model;
    bool showTitle;
    int* rows;
    int* screens;
    bool operator==(const FlagScreen& o) const { return model == o.model && showTitle == o.showTitle; }
    ui::View body(ui::Context&) const {
        ++*screens;
        return ui::VStack({ui::Text("Settings"), ui::view(FlagRow{model, showTitle, rows})});
    }
};

TEST(Host, EachComponentRedrawsForWhatItAndItsPlainViewsRead) {
    FlagModel m;
    int rows = 0, screens = 0;
    ui::Host h(ui::view(FlagScreen{&m, true, &rows, &screens}));
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("flag")).value(), "0");
    m.on = true;   // read by the binding only
    EXPECT_TRUE(h.needsUpdate());
    EXPECT_EQ(h.find(ui::byId("flag")).value(), "1");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(screens, 1);   // the row read it, not the screen around it
    m.other = "changed";     // never read
    EXPECT_FALSE(h.needsUpdate());
    m.title = "Sync now";
    EXPECT_TRUE(h.find(ui::byText("Sync now")));
    // A row that no longer reads the title does not redraw for it.
    h.setRoot(ui::view(FlagScreen{&m, false, &rows, &screens}));
    h.layout({200, 0});
    m.title = "Later";
    EXPECT_FALSE(h.needsUpdate());
}

TEST(Host, PlainViewsOutsideAnyComponentAreObservedToo) {
    FlagModel m;
    ui::Host h(ui::Toggle("Cover", ui::Binding<bool>([&m] { return m.on.get(); }, [&m](bool v) { m.on = v; }))
                   .accessibilityIdentifier("flag"));
    h.layout({200, 0});
    m.on = true;
    EXPECT_EQ(h.find(ui::byId("flag")).value(), "1");
}

TEST(Host, AModelChangedInsideWithAnimationLeavesAMotionRecord) {
    FlagModel m;
    int rows = 0;
    ui::Host h(ui::view(FlagRow{&m, true, &rows}));
    h.layout({200, 0});
    ui::withAnimation(ui::Animation::spring(0.5, 0.85, 0), [&] { m.on = true; });
    m.title = "Plain";   // outside a transaction: no record
    h.update();
    ASSERT_EQ(h.motion().size(), 1u);
    EXPECT_EQ(h.motion()[0].kind, ui::MotionRecord::Kind::modelChange);
    EXPECT_EQ(h.motion()[0].animation->describe(), "spring(0.5,0.85,0)");
    EXPECT_NE(h.motion()[0].path.find("FlagRow"), std::string::npos);
}

TEST(Host, InspectionReadsWhatAPersonSees) {
    ui::Host h(ui::VStack({
        ui::Text("Title").font(ui::Font::headline()).foregroundColor(ui::Color::blue()).accessibilityIdentifier("t"),
        ui::Button("Send", [] {}).disabled().accessibilityIdentifier("send"),
        ui::Text("secret").hidden(),
        ui::Image::system("clock").accessibilityLabel("Waiting").opacity(0.45).accessibilityIdentifier("clock"),
        ui::Text("rot").rotation(180).accessibilityIdentifier("rot"),
    }));
    h.layout({200, 0});
    auto t = h.find(ui::byId("t"));
    EXPECT_EQ(t.text(), "Title");
    EXPECT_EQ(t.foregroundToken(), "blue");
    EXPECT_EQ(t.font().textStyle, ui::TextStyle::headline);
    EXPECT_FALSE(h.find(ui::byId("send")).isEnabled());
    EXPECT_FALSE(h.tap(ui::byId("send")));
    EXPECT_TRUE(h.find(ui::byText("secret")).isHidden());
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Title", "Send", "rot"}));
    auto clock = h.find(ui::byLabel("Waiting"));
    ASSERT_TRUE(clock);
    EXPECT_NEAR(clock.opacity(), 0.45, 1e-9);
    EXPECT_EQ(h.find(ui::byId("rot")).prop("rotation"), "180");
    EXPECT_TRUE(h.find(ui::byKind("Button")).hasTrait(ui::AccessibilityTrait::isButton));
}

TEST(Host, KeyboardShortcutsAndKeyHandlers) {
    int sent = 0, cancelled = 0, arrows = 0;
    ui::Host h(ui::VStack({
        ui::Button("Send", [&] { ++sent; }).keyboardShortcut(ui::KeyEquivalent::returnKey()),
        ui::Button("Cancel", [&] { ++cancelled; }).keyboardShortcut(ui::ShortcutRole::cancelAction),
        ui::ColorView(ui::Color::clear()).frame(1, 1).onKeyPress([&](const ui::KeyPress& k) {
            if (k.key != ui::KeyEquivalent::downArrow()) return ui::KeyResult::ignored;
            ++arrows;
            return ui::KeyResult::handled;
        }, ui::KeyPhase::down | ui::KeyPhase::repeat),
    }));
    h.layout({200, 0});
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::returnKey()));   // needs ⌘
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::character('.'), ui::EventModifiers::command));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::downArrow(), ui::EventModifiers::none, ui::KeyPhase::repeat));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(arrows, 1);
}

struct Field {
    ui::View body(ui::Context& ctx) const {
        auto text = ctx.state<std::string>("text");
        auto submitted = ctx.state<std::string>("submitted");
        return ui::VStack({
            ui::TextField("Write an answer", text.binding()).onSubmit([text, submitted] { submitted.set(text.get()); })
                .accessibilityIdentifier("field"),
            ui::Text("got:" + submitted.get()),
        });
    }
};

TEST(Host, TypingAndSubmitting) {
    ui::Host h(ui::view(Field{}));
    h.layout({200, 0});
    EXPECT_EQ(h.find(ui::byId("field")).label(), "Write an answer");
    h.typeText(ui::byId("field"), "你好");
    h.typeText(ui::byId("field"), " there");
    EXPECT_EQ(h.find(ui::byId("field")).value(), "你好 there");
    h.submit(ui::byId("field"));
    EXPECT_TRUE(h.find(ui::byText("got:你好 there")));
}

struct Lifecycle {
    std::vector<std::string>* log;
    ui::View body(ui::Context& ctx) const {
        auto n = ctx.state<int>("n", 0);
        auto* l = log;
        return ui::Button(ui::Text("n"), [n] { ui::withAnimation(ui::Animation::spring(0.2, 0.85), [n] { n.set(n.get() + 1); }); })
            .onAppear([l] { l->push_back("appear"); })
            .onChange(n.get(), std::function<void(const int&)>([l](const int& v) { l->push_back("change " + std::to_string(v)); }))
            .animation(ui::Animation::easeOut(0.12), n.get())
            .accessibilityIdentifier("b");
    }
};

TEST(Host, LifecycleAndRecordedMotion) {
    std::vector<std::string> log;
    ui::Host h(ui::view(Lifecycle{&log}));
    h.layout({100, 0});
    EXPECT_EQ(log, std::vector<std::string>{"appear"});
    h.tap(ui::byId("b"));
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "change 1"}));
    ASSERT_GE(h.motion().size(), 2u);
    EXPECT_EQ(h.motion()[0].kind, ui::MotionRecord::Kind::stateChange);
    EXPECT_EQ(h.motion()[0].animation->describe(), "spring(0.2,0.85,0)");
    EXPECT_EQ(h.motion()[1].kind, ui::MotionRecord::Kind::implicitAnimation);
    EXPECT_EQ(h.motion()[1].animation->describe(), "easeOut(0.12)");
}

// A branch that puts a watch of another value type where one stood: the old value is of another type, so it
// is no change (and must not be read as the new type), while later changes of the new value still count.
struct HostChangeTypeSwap {
    std::vector<std::string>* log;
    ui::View body(ui::Context& ctx) const {
        auto step = ctx.state<int>("step", 0);
        auto* l = log;
        ui::View go = ui::Button(ui::Text("go"), [step] { step.set(step.get() + 1); }).accessibilityIdentifier("go");
        if (step.get() == 0)
            return go.onChange(7, std::function<void(const int&)>([l](const int& v) { l->push_back("int " + std::to_string(v)); }))
                .animation(ui::Animation::easeOut(0.1), 7);
        std::string text(static_cast<size_t>(step.get()) * 40, 'x');
        return go.onChange(text, std::function<void(const std::string&)>([l](const std::string& v) {
                     l->push_back("text " + std::to_string(v.size()));
                 }))
            .animation(ui::Animation::easeOut(0.1), text);
    }
};

TEST(Host, AChangeWatchOfAnotherTypeInTheSamePlaceIsNoChange) {
    std::vector<std::string> log;
    ui::Host h(ui::view(HostChangeTypeSwap{&log}));
    h.layout({100, 0});
    h.tap(ui::byId("go"));
    EXPECT_TRUE(log.empty()) << log.front();
    for (auto& m : h.motion()) EXPECT_NE(m.kind, ui::MotionRecord::Kind::implicitAnimation);
    h.tap(ui::byId("go"));
    EXPECT_EQ(log, std::vector<std::string>{"text 80"});
}

TEST(Host, TransitionsAreRecordedOnInsertAndRemove) {
    auto make = [](bool show) {
        return ui::VStack({ui::Text("a"), show ? ui::Text("b").transition(ui::Transition::opacity()).accessibilityIdentifier("b") : ui::EmptyView()});
    };
    ui::Host h(make(false));
    h.layout({100, 0});
    h.setRoot(make(true));
    h.layout({100, 0});
    h.setRoot(make(false));
    h.layout({100, 0});
    ASSERT_EQ(h.motion().size(), 2u);
    EXPECT_EQ(h.motion()[0].kind, ui::MotionRecord::Kind::insertion);
    EXPECT_EQ(h.motion()[1].kind, ui::MotionRecord::Kind::removal);
    EXPECT_EQ(h.motion()[1].transition->describe(), "opacity");
}

TEST(Host, TimelineTakesItsDateFromTheClock) {
    platform::loop::ManualClock clock(1000.0);
    ui::Host h(ui::TimelineView(ui::TimelineSchedule::periodic(990, 4), [](const ui::TimelineContext& c) {
        return ui::Text(std::to_string(int(c.date)));
    }));
    h.layout({100, 0});
    EXPECT_EQ(h.texts(), std::vector<std::string>{"998"});
    EXPECT_EQ(h.nextTimelineDate(), 1002.0);
    clock.advance(5);
    h.setRoot(ui::TimelineView(ui::TimelineSchedule::periodic(990, 4), [](const ui::TimelineContext& c) {
        return ui::Text(std::to_string(int(c.date)));
    }));
    EXPECT_EQ(h.texts(), std::vector<std::string>{"1002"});
}

TEST(Drawing, ChineseTextHasNoMissingGlyphs) {
    platform::ui::detail::TextRecipe desc;
    desc.runs = {{"另有 2 题不急，回来再答也行 · 2 more can wait"}};
    EXPECT_EQ(platform::ui::detail::unknownGlyphs(desc), 0);
}

TEST(Drawing, UnknownSymbolDrawsAPlaceholderAndLogsOnce) {
    ui::Host h(ui::HStack({ui::Image::system("no.such.symbol"), ui::Image::system("no.such.symbol"), ui::Image::system("clock")}));
    h.layout({0, 0});
    EXPECT_FALSE(h.pngBytes(2).empty());
    auto unknown = ui::Host::unknownSymbols();
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), "no.such.symbol"), 1);
    EXPECT_TRUE(ui::Image::hasSystemSymbol("chevron.down"));
}

TEST(Inspection, ABackgroundIsAViewOfItsOwn) {
    ui::Host h(ui::Text("Label")
                   .matchedGeometryEffect("mark", "ns")
                   .padding(8)
                   .background(ui::Capsule().fill(ui::Color::gray()).matchedGeometryEffect("other", "ns")));
    h.layout({0, 0});
    auto capsule = h.find(ui::byKind("Capsule"));
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule.prop("matchedGeometryEffect"), "other@ns");
    EXPECT_EQ(h.find(ui::byText("Label")).prop("matchedGeometryEffect"), "mark@ns");
}

TEST(Previews, EveryPreviewDrawsInBothLanguages) {
    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens";
    std::filesystem::create_directories(dir);
    ASSERT_GT(ui::layerSampleCount(), 0);
    ASSERT_NE(ui::Previews::find("Layer/controls"), nullptr);
    for (auto& p : ui::Previews::sorted())
        for (auto lang : {ui::Language::en, ui::Language::zh}) {
            auto file = dir / (ui::previewFileName(p.name) + (lang == ui::Language::en ? ".en.png" : ".zh.png"));
            EXPECT_TRUE(ui::renderPreview(p, lang, file.string())) << p.name;
            EXPECT_GT(std::filesystem::file_size(file), 100u) << p.name;
        }
}

// A preview that a person opens before it is drawn: the drawing shows the opened state.
struct PreviewGrows {
    ui::View body(ui::Context& ctx) const {
        auto open = ctx.state<bool>("open", false);
        return ui::VStack({ui::Button("More", [open] { open.set(true); }).accessibilityIdentifier("more"),
                           ui::ColorView(ui::Color::gray()).frame(40, open.get() ? 120 : 10)});
    }
};
const bool previewGrowsRegistered =
    ui::registerPreview("Layer/acted on before drawing", ui::Size{100, 0}, [] { return ui::view(PreviewGrows{}); },
                        [](ui::Host& h) { EXPECT_TRUE(h.tap(ui::byId("more"))); }, __FILE__);

unsigned pngHeight(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24] = {};
    in.read(reinterpret_cast<char*>(b), 24);
    return (unsigned(b[20]) << 24) | (unsigned(b[21]) << 16) | (unsigned(b[22]) << 8) | unsigned(b[23]);
}

TEST(Previews, AnActedPreviewIsDrawnAfterItsActions) {
    ASSERT_TRUE(previewGrowsRegistered);
    const ui::Preview* p = ui::Previews::find("Layer/acted on before drawing");
    ASSERT_NE(p, nullptr);
    auto file = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / "acted.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(ui::renderPreview(*p, ui::Language::en, file.string(), 1));
    const unsigned opened = pngHeight(file);
    ui::Preview plain = *p;
    plain.act = nullptr;
    ASSERT_TRUE(ui::renderPreview(plain, ui::Language::en, file.string(), 1));
    EXPECT_GT(opened, pngHeight(file) + 100);
}

}  // namespace

namespace {

struct Counted {
    std::string title;
    int* evaluations;
    bool operator==(const Counted& o) const { return title == o.title; }
    ui::View body(ui::Context& ctx) const {
        ++*evaluations;
        auto open = ctx.state<bool>("open", false);
        return ui::Button(ui::Text(title + (open.get() ? "+" : "")), [open] { open.set(!open.get()); }).accessibilityIdentifier(title);
    }
};

struct Parent {
    int* evaluations;
    ui::View body(ui::Context& ctx) const {
        auto n = ctx.state<int>("n", 0);
        return ui::VStack({ui::Button("bump", [n] { n.set(n.get() + 1); }), ui::Text(std::to_string(n.get())),
                           ui::view(Counted{"same", evaluations}), ui::view(Counted{"n" + std::to_string(n.get()), evaluations})});
    }
};

TEST(Host, AnEqualChildIsSkippedButItsOwnStateStillRedrawsIt) {
    int evaluations = 0;
    ui::Host h(ui::view(Parent{&evaluations}));
    h.layout({200, 0});
    EXPECT_EQ(evaluations, 2);
    h.tap(ui::byText("bump"));
    EXPECT_EQ(evaluations, 3);   // only the child whose value changed
    EXPECT_TRUE(h.find(ui::byText("n1")));
    h.tap(ui::byId("same"));
    EXPECT_EQ(evaluations, 4);   // its own state change re-evaluates it
    EXPECT_TRUE(h.find(ui::byText("same+")));
}

}  // namespace

TEST(Host, ATaskEndsWithItsHost) {
    bool cancelled = false;
    {
        ui::Host h(ui::Text("t").task([&cancelled](ui::TaskHandle t) { t.onCancel([&cancelled] { cancelled = true; }); }));
        h.layout({100, 0});
        EXPECT_FALSE(cancelled);
    }
    EXPECT_TRUE(cancelled);
}

namespace {
// Rows that each start a motion when they appear (as a playing badge does), a button, a field and a timeline
// whose content is made again by every resolve, so that it counts them.
struct ResolveCountRow {
    int index;
    ui::View body(ui::Context& ctx) const {
        auto on = ctx.state<bool>("on", false);
        return ui::Text(std::string(on.get() ? "on " : "off ") + std::to_string(index)).onAppear([on] { on.set(true); });
    }
};
struct ResolveCountScreen {
    int* resolves;
    int rows = 20;
    ui::View body(ui::Context& ctx) const {
        auto taps = ctx.state<int>("taps", 0);
        auto text = ctx.state<std::string>("text", "");
        auto* n = resolves;
        std::vector<ui::View> column{
            ui::TimelineView(ui::TimelineSchedule::explicitDates({}), [n](const ui::TimelineContext&) { return ++*n, ui::Text("reader"); }),
            ui::Button("tap " + std::to_string(taps.get()), [taps] { taps.set(taps.get() + 1); }).accessibilityIdentifier("tap"),
            ui::TextField("say", text.binding()).focused(ui::Binding<bool>([] { return true; }, [](bool) {})).accessibilityIdentifier("field")};
        for (int i = 0; i < rows; ++i) column.push_back(ui::view(ResolveCountRow{i}).id(i));
        return ui::VStack(std::move(column));
    }
};
// A component that cannot be compared (it holds a closure), at the root, over a child with state of its own.
struct UncomparableRoot {
    std::function<void()> hook;
    int* evaluations;
    ui::View body(ui::Context&) const {
        ++*evaluations;
        return ui::VStack({ui::Text("root"), ui::view(Counter{"child"})});
    }
};
// The same, its body reading the clock or not, over a timeline that ticks each second.
struct TimedRoot {
    std::function<void()> hook;
    bool readsClock;
    double lateAt;
    int* evaluations;
    ui::View body(ui::Context&) const {
        ++*evaluations;
        const bool late = readsClock && platform::loop::Clock::current().now() >= lateAt;
        return ui::VStack({ui::Text(late ? "late" : "early"),
                           ui::TimelineView(ui::TimelineSchedule::periodic(0, 1), [](const ui::TimelineContext&) { return ui::Text("tick"); }),
                           ui::view(Counter{"child"})});
    }
};
}  // namespace

// A window's host (its handler resolves at once, as a hosting view does) resolves once for what a layout's
// appearing rows change together, once for a tap, once for a typed character, and not at all for a key nobody
// takes.
TEST(Host, AWindowsHostResolvesOnceForEachChangeOfThePerson) {
    int resolves = 0;
    ui::Host h(ui::view(ResolveCountScreen{&resolves}));
    h.setInvalidationHandler([&] { h.update(); });
    h.layout({300, 0});
    EXPECT_TRUE(h.find(ui::byText("on 19")));
    EXPECT_LE(resolves, 2) << "twenty rows starting their motion are one change";
    struct Case { const char* name; std::function<bool()> act; int resolves; };
    const std::vector<Case> cases = {
        {"a tap", [&] { return h.tap(ui::byId("tap")); }, 1},
        {"a typed character", [&] { return h.keyInput(ui::KeyEquivalent::character('x'), ui::EventModifiers::none, "x"); }, 1},
        {"delete", [&] { return h.keyInput(ui::KeyEquivalent::deleteKey(), ui::EventModifiers::none, ""); }, 1},
        {"a key nobody takes", [&] { return !h.pressKey(ui::KeyEquivalent::character('q'), ui::EventModifiers::command); }, 0},
    };
    for (const auto& c : cases) {
        int before = resolves;
        EXPECT_TRUE(c.act()) << c.name;
        EXPECT_EQ(resolves - before, c.resolves) << c.name;
    }
    EXPECT_TRUE(h.find(ui::byText("tap 1")));
    EXPECT_EQ(h.find(ui::byId("field")).value(), "");
    // A host without a handler still resolves after an action, whatever the action changed.
    ui::Host plain(ui::view(ResolveCountScreen{&resolves, 2}));
    plain.layout({300, 0});
    int before = resolves;
    EXPECT_TRUE(plain.tap(ui::byId("tap")));
    EXPECT_EQ(resolves - before, 1);
    EXPECT_TRUE(plain.find(ui::byText("tap 1")));
}

// The very view a component was made from is the same value even when it cannot be compared: a change under
// it does not run its body again.
TEST(Host, AComponentThatCannotBeComparedIsKeptWhenItIsTheSameView) {
    int evaluations = 0;
    ui::Host h(ui::view(UncomparableRoot{[] {}, &evaluations}));
    h.layout({200, 0});
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(h.tap(ui::byId("add")));
    EXPECT_TRUE(h.find(ui::byText("child 1")));
    EXPECT_EQ(evaluations, 1) << "only the child whose state changed ran again";
    h.setRoot(ui::view(UncomparableRoot{[] {}, &evaluations}));
    h.layout({200, 0});
    EXPECT_EQ(evaluations, 2) << "a new view of it runs again";
}

// A kept body that read the clock runs again once time has moved, as nothing else would tell it: on the
// timeline's tick, or on a change under it. One that did not read it stays kept on the tick.
TEST(Host, AKeptBodyThatReadTheClockRunsAgainOnceTimeHasMoved) {
    platform::loop::ManualClock clock;
    for (bool readsClock : {true, false}) {
        SCOPED_TRACE(readsClock ? "reads the clock" : "does not read the clock");
        int evaluations = 0;
        ui::Host h(ui::view(TimedRoot{[] {}, readsClock, clock.now() + 5, &evaluations}));
        h.layout({200, 0});
        EXPECT_EQ(evaluations, 1);
        EXPECT_TRUE(h.tap(ui::byId("add")));
        EXPECT_EQ(evaluations, 1) << "time has not moved: the body stands";
        clock.advance(6);
        h.update();
        EXPECT_EQ(bool(h.find(ui::byText("late"))), readsClock);
        EXPECT_EQ(evaluations, readsClock ? 2 : 1);
        clock.advance(0.5);   // between ticks: a change under it
        EXPECT_TRUE(h.tap(ui::byId("add")));
        EXPECT_TRUE(h.find(ui::byText("child 2")));
        EXPECT_EQ(evaluations, readsClock ? 3 : 1);
    }
}
