// Layouts that find the tree as they left it cost nothing; every change that can move a view lays it out again,
// and what it then shows is what a fresh host shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/loop/Clock.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
namespace obs = platform::observe;

namespace {

struct Words {
    obs::Published<std::string>* word;
    ui::View body(ui::Context&) const {
        return ui::VStack(ui::HAlign::leading, 4,
                          {ui::Text(word->get()).accessibilityIdentifier("word"),
                           ui::HStack(6, {ui::Text("steady"), ui::Image::system("arrow.up"), ui::Spacer()}),
                           ui::Text("a second text long enough to wrap at the width of two hundred and forty points"),
                           ui::ViewThatFits({ui::Text("a label far too wide to fit the narrow width"), ui::Text("short")})
                               .accessibilityIdentifier("fits")});
    }
};

ui::View wordsView(obs::Published<std::string>& word) { return ui::view(Words{&word}).padding(8); }

// What a host made afresh from the same view, environment and size shows, frames and all.
std::string freshDump(const ui::View& v, const ui::Environment& env, ui::Size size) {
    ui::Host fresh(v);
    fresh.setEnvironment(env);
    fresh.layout(size);
    return fresh.dump();
}

}  // namespace

TEST(LayoutKept, AnUnchangedTreeAtAnUnchangedSizeIsNotLaidOutOrMeasuredAgain) {
    obs::Published<std::string> word{"one"};
    ui::Host h(wordsView(word));
    h.layout({240, 0});
    const std::string first = h.dump();
    const unsigned passes = h.layoutPasses(), measured = h.measuredSizes();
    ASSERT_GT(measured, 0u);
    for (int i = 0; i < 3; ++i) h.layout({240, 0});
    EXPECT_EQ(h.layoutPasses(), passes);
    EXPECT_EQ(h.measuredSizes(), measured);
    // Its fitting size at the width it was laid out at is the one measured; asked twice, measured once.
    EXPECT_EQ(h.fittingSize(240).height, h.size().height);
    EXPECT_EQ(h.measuredSizes(), measured);
    const ui::Size ideal = h.fittingSize();
    const unsigned afterIdeal = h.measuredSizes();
    EXPECT_EQ(h.fittingSize(), ideal);
    EXPECT_EQ(h.measuredSizes(), afterIdeal);
    // Queries, hit tests and drawing lay nothing out again either.
    EXPECT_EQ(h.find(ui::byId("word")).text(), "one");
    h.hitTest({10, 10});
    h.pngBytes();
    h.layout({240, 0});
    EXPECT_EQ(h.dump(), first);
    EXPECT_EQ(h.dump(), freshDump(wordsView(word), h.environmentValue(), {240, 0}));
}

// Each change that can move a view is laid out again at the same size, and shows as a fresh host would.
TEST(LayoutKept, EveryChangeThatCanMoveAViewLaysOutAgainAsAFreshHostWould) {
    struct Change {
        const char* name;
        std::function<void(ui::Host&, obs::Published<std::string>&)> make;
        ui::Size size;
    };
    const Change changes[] = {
        {"a text", [](ui::Host&, obs::Published<std::string>& w) { w.set("a longer word than before, on two lines"); }, {240, 0}},
        {"a text, resolved before the layout",
         [](ui::Host& h, obs::Published<std::string>& w) {
             w.set("another word");
             h.resolve();
         },
         {240, 0}},
        {"the font", [](ui::Host& h, obs::Published<std::string>&) { h.environment(ui::env::font, ui::Font::system(22)); }, {240, 0}},
        {"the type size",
         [](ui::Host& h, obs::Published<std::string>&) { h.environment(ui::env::dynamicTypeSize, ui::DynamicTypeSize::xxxLarge); },
         {240, 0}},
        {"the line limit", [](ui::Host& h, obs::Published<std::string>&) { h.environment(ui::env::lineLimit, std::optional<int>(1)); }, {240, 0}},
        {"the proposal", [](ui::Host&, obs::Published<std::string>&) {}, {120, 300}},
        // A fitting pass at another proposal picks another child of the ViewThatFits than the layout placed.
        {"a fitting size in between", [](ui::Host& h, obs::Published<std::string>&) { h.fittingSize(); }, {240, 0}},
        {"a fitting size in between at a narrow width", [](ui::Host& h, obs::Published<std::string>&) { h.fittingSize(30); }, {240, 0}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        obs::Published<std::string> word{"one"};
        ui::Host h(wordsView(word));
        h.layout({240, 0});
        const std::string before = h.dump();
        const unsigned passes = h.layoutPasses();
        c.make(h, word);
        h.layout(c.size);
        const std::string after = h.dump();
        EXPECT_EQ(after, freshDump(wordsView(word), h.environmentValue(), c.size));
        if (std::string(c.name).starts_with("a fitting size")) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(h.find(ui::byText("short")));
            EXPECT_TRUE(h.find(ui::byText("short")).isHidden() == false);
        } else {
            EXPECT_GT(h.layoutPasses(), passes);
            EXPECT_NE(after, before);
        }
        // And once laid out, laid out again for nothing.
        const unsigned laid = h.layoutPasses(), measured = h.measuredSizes();
        h.layout(c.size);
        EXPECT_EQ(h.layoutPasses(), laid);
        EXPECT_EQ(h.measuredSizes(), measured);
    }
}

// A change in one part of the tree measures that part and the way up to the root, not the rest.
namespace {
struct Part {
    obs::Published<std::string>* word;
    ui::View body(ui::Context&) const { return ui::Text(word->get()).padding(4); }
    bool operator==(const Part& o) const { return word == o.word; }
};
}  // namespace

TEST(LayoutKept, AChangedPartIsMeasuredAgainAndTheRestKeepsItsSizes) {
    obs::Published<std::string> a{"alpha"}, b{"beta"};
    std::vector<ui::View> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(ui::HStack({ui::Text("row " + std::to_string(i)), ui::Spacer(), ui::Image::system("arrow.up")}));
    rows.push_back(ui::view(Part{&a}));
    rows.push_back(ui::view(Part{&b}));
    ui::View root = ui::VStack(ui::HAlign::leading, 2, rows);
    ui::Host h(root);
    h.layout({300, 0});
    const unsigned whole = h.measuredSizes();
    b.set("beta, longer now");
    h.layout({300, 0});
    const unsigned again = h.measuredSizes() - whole;
    EXPECT_GT(again, 0u);
    EXPECT_LT(again * 4, whole) << "only the changed part and its way up are measured";
    EXPECT_EQ(h.dump(), freshDump(root, h.environmentValue(), {300, 0}));
}

// A body that reads the clock runs again whenever what it reads announces a change once time has moved (a board
// rewritten with only its stamps moved). What it makes again as it was keeps the sizes measured before; each
// change to what lays it out is measured again, and the tree shows as a fresh host's would.
namespace {
struct Look {
    std::string word = "steady";
    double pad = 4;
    std::optional<double> width;
    double spacing = 2;
    bool big = false;
    std::optional<int> lines;
    bool secondary = false;   // drawn only: changes no size
};
struct Board {
    obs::Published<int>* stamp;   // read, shown nowhere
    obs::Published<int>* look;
    const std::vector<Look>* looks;
    double start;
    ui::View body(ui::Context& ctx) const {
        (void)stamp->get();
        const Look& l = (*looks)[size_t(look->get())];
        const double age = ctx.now() - start;
        std::vector<ui::View> rows;
        for (int i = 0; i < 12; ++i)
            rows.push_back(ui::HStack(6, {ui::Image::system("arrow.up"), ui::Text("row " + std::to_string(i)).font(ui::Font::callout()),
                                          ui::Spacer(), ui::Text("x").foregroundStyle(ui::ShapeStyle::secondary())})
                               .padding(4));
        ui::Frame frame;
        if (l.width) frame.width(*l.width);
        // The font and the line limit come from the environment, set around the text.
        rows.push_back(ui::Text(l.word)
                           .accessibilityIdentifier("word")
                           .padding(l.pad)
                           .frame(frame)
                           .lineLimit(l.lines)
                           .font(l.big ? ui::Font::system(20) : ui::Font::body())
                           .foregroundStyle(l.secondary ? ui::ShapeStyle::secondary() : ui::ShapeStyle::primary()));
        rows.push_back(ui::Text(age < 60 ? "just now" : std::to_string(int(age / 60)) + " min ago").accessibilityIdentifier("age"));
        return ui::VStack(ui::HAlign::leading, l.spacing, std::move(rows)).foregroundStyle(ui::ShapeStyle::primary());
    }
};
}  // namespace

TEST(LayoutKept, ABodyMadeAgainAsItWasKeepsItsSizesAndEveryChangeToItsLayoutIsMeasured) {
    // Each look changes one thing from the one before.
    const std::vector<Look> looks = [] {
        std::vector<Look> v(1);
        auto next = [&v](const std::function<void(Look&)>& change) {
            v.push_back(v.back());
            change(v.back());
        };
        next([](Look& l) { l.word = "a word long enough to wrap at this width, and then some more of it"; });
        next([](Look& l) { l.lines = 1; });
        next([](Look& l) { l.big = true; });
        next([](Look& l) { l.pad = 12; });
        next([](Look& l) { l.width = 90; });
        next([](Look& l) { l.spacing = 10; });
        next([](Look& l) { l.secondary = true; });   // drawn only: no size changes
        next([](Look&) {});                           // an equal look
        v.push_back(Look{});                          // all of it back
        return v;
    }();
    platform::loop::ManualClock clock;
    for (bool atRoot : {false, true}) {
        SCOPED_TRACE(atRoot ? "the board is the root" : "the board is inside");
        obs::Published<int> look{0}, stamp{0};
        auto make = [&] {
            ui::View board = ui::view(Board{&stamp, &look, &looks, clock.now()});
            return atRoot ? board : ui::VStack({ui::Text("Header").font(ui::Font::system(17)), board}).padding(6);
        };
        const ui::View root = make();
        ui::Host h(root);
        h.layout({300, 0});
        const unsigned whole = h.measuredSizes();
        // The stamps moved, nothing shown did: the body runs, nothing is measured.
        clock.advance(10);
        stamp.set(stamp.get() + 1);
        ASSERT_TRUE(h.needsUpdate());
        const std::string before = h.dump();
        h.layout({300, 0});
        EXPECT_EQ(h.bodyEvaluations(), 1);
        EXPECT_EQ(h.measuredSizes(), whole) << "made again as it was: its sizes kept";
        EXPECT_EQ(h.dump(), before);
        // The age moved on: only the way to it is measured.
        clock.advance(120);
        stamp.set(stamp.get() + 1);
        h.layout({300, 0});
        EXPECT_EQ(h.find(ui::byId("age")).text(), "2 min ago");
        EXPECT_GT(h.measuredSizes(), whole);
        EXPECT_LT((h.measuredSizes() - whole) * 3, whole);
        EXPECT_EQ(h.dump(), freshDump(root, h.environmentValue(), {300, 0}));
        for (int i = 1; i < int(looks.size()); ++i) {
            SCOPED_TRACE("look " + std::to_string(i));
            const std::string was = h.dump();
            const unsigned measured = h.measuredSizes();
            look.set(i);
            h.layout({300, 0});
            EXPECT_EQ(h.dump(), freshDump(root, h.environmentValue(), {300, 0}));
            const Look& l = looks[size_t(i)];
            EXPECT_EQ(h.find(ui::byId("word")).foregroundToken(),
                      (l.secondary ? ui::ShapeStyle::secondary() : ui::ShapeStyle::primary()).token());
            if (i == 7 || i == 8) {
                EXPECT_EQ(h.measuredSizes(), measured) << "lays out as it did";
            } else {
                EXPECT_GT(h.measuredSizes(), measured);
                EXPECT_NE(h.dump(), was);
            }
        }
    }
}
