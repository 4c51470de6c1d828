// The layout rules: small trees and the frames they must produce.
#include <gtest/gtest.h>

#include "platform/ui/Host.hpp"
#include "platform/ui/Layout.hpp"

namespace {

ui::Rect frameOf(ui::Host& h, const std::string& id) {
    auto f = h.find(ui::byId(id));
    EXPECT_TRUE(f) << "no view " << id << "\n" << h.dump();
    return f.frame();
}

ui::View box(const std::string& id, double w, double h) { return ui::ColorView(ui::Color::red()).frame(w, h).accessibilityIdentifier(id); }

struct Case {
    const char* name;
    std::function<ui::View()> make;
    ui::Size proposal;
    std::vector<std::pair<std::string, ui::Rect>> expected;
};

class LayoutTable : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutTable, Frames) {
    const Case& c = GetParam();
    ui::Host h(c.make());
    h.layout(c.proposal);
    for (auto& [id, r] : c.expected) {
        ui::Rect got = frameOf(h, id);
        EXPECT_NEAR(got.x, r.x, 0.01) << c.name << " " << id << "\n" << h.dump();
        EXPECT_NEAR(got.y, r.y, 0.01) << c.name << " " << id;
        EXPECT_NEAR(got.width, r.width, 0.01) << c.name << " " << id;
        EXPECT_NEAR(got.height, r.height, 0.01) << c.name << " " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LayoutTable,
    ::testing::Values(
        Case{"vstack spacing and leading alignment",
             [] { return ui::VStack(ui::HAlign::leading, 4, {box("a", 20, 10), box("b", 40, 10)}).accessibilityIdentifier("s"); },
             {0, 0},
             {{"s", {0, 0, 40, 24}}, {"a", {0, 0, 20, 10}}, {"b", {0, 14, 40, 10}}}},
        Case{"hstack trailing-free centre alignment",
             [] { return ui::HStack(2, {box("a", 10, 10), box("b", 10, 30)}); },
             {0, 0},
             {{"a", {0, 10, 10, 10}}, {"b", {12, 0, 10, 30}}}},
        Case{"hstack bottom alignment",
             [] { return ui::HStack(ui::VAlign::bottom, 0, {box("a", 10, 10), box("b", 10, 30)}); },
             {0, 0},
             {{"a", {0, 20, 10, 10}}, {"b", {10, 0, 10, 30}}}},
        Case{"spacer pushes to the edges",
             [] { return ui::HStack(0, {box("a", 10, 10), ui::Spacer(), box("b", 10, 10)}); },
             {100, 10},
             {{"a", {0, 0, 10, 10}}, {"b", {90, 0, 10, 10}}}},
        Case{"spacer keeps its minimum length in the ideal size",
             [] { return ui::HStack(0, {box("a", 10, 10), ui::Spacer(24), box("b", 10, 10)}).accessibilityIdentifier("s"); },
             {0, 0},
             {{"s", {0, 0, 44, 10}}, {"b", {34, 0, 10, 10}}}},
        Case{"negative spacing overlaps",
             [] { return ui::HStack(-8, {box("a", 20, 20), box("b", 20, 20)}).accessibilityIdentifier("s"); },
             {0, 0},
             {{"s", {0, 0, 32, 20}}, {"b", {12, 0, 20, 20}}}},
        Case{"two flexible children share the width",
             [] {
                 return ui::HStack(0, {ui::ColorView(ui::Color::red()).accessibilityIdentifier("a"), ui::ColorView(ui::Color::blue()).accessibilityIdentifier("b")});
             },
             {100, 20},
             {{"a", {0, 0, 50, 20}}, {"b", {50, 0, 50, 20}}}},
        Case{"the least flexible child is sized first",
             [] {
                 return ui::HStack(0, {ui::ColorView(ui::Color::red()).frame(ui::Frame().maxWidth(20)).accessibilityIdentifier("a"),
                                       ui::ColorView(ui::Color::blue()).accessibilityIdentifier("b")});
             },
             {100, 20},
             {{"a", {0, 0, 20, 20}}, {"b", {20, 0, 80, 20}}}},
        Case{"layout priority takes the space first",
             [] {
                 return ui::HStack(0, {ui::ColorView(ui::Color::red()).accessibilityIdentifier("a"),
                                       ui::ColorView(ui::Color::blue()).layoutPriority(1).frame(ui::Frame().minWidth(10).maxWidth(70)).accessibilityIdentifier("b")});
             },
             {100, 20},
             {{"a", {0, 0, 30, 20}}, {"b", {30, 0, 70, 20}}}},
        Case{"padding per edge, negative allowed",
             [] { return box("a", 10, 10).padding(ui::EdgeInsets{4, 6, -2, 0}).accessibilityIdentifier("p"); },
             {0, 0},
             {{"p", {0, 0, 16, 12}}, {"a", {6, 4, 10, 10}}}},
        Case{"max-width frame fills and aligns its child",
             [] {
                 return box("a", 10, 10).frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::trailing())).accessibilityIdentifier("f");
             },
             {200, 10},
             {{"f", {0, 0, 200, 10}}, {"a", {190, 0, 10, 10}}}},
        Case{"min-height frame grows a small child",
             [] { return box("a", 10, 10).frame(ui::Frame().minHeight(26)).accessibilityIdentifier("f"); },
             {0, 0},
             {{"f", {0, 0, 10, 26}}, {"a", {0, 8, 10, 10}}}},
        Case{"max-height cap with fixed vertical size: as tall as the content up to the cap",
             [] {
                 return ui::VStack(0, {box("a", 10, 300)}).frame(ui::Frame().maxHeight(180)).fixedSize(false, true).accessibilityIdentifier("f");
             },
             {100, 1000},
             {{"f", {45, 410, 10, 180}}}},
        Case{"zstack aligns children",
             [] { return ui::ZStack({box("a", 40, 40), box("b", 10, 10)}, ui::Alignment::bottomTrailing()); },
             {0, 0},
             {{"a", {0, 0, 40, 40}}, {"b", {30, 30, 10, 10}}}},
        Case{"overlay takes the view's size and alignment",
             [] { return box("a", 40, 20).overlay(box("b", 6, 6), ui::Alignment::topLeading()); },
             {0, 0},
             {{"a", {0, 0, 40, 20}}, {"b", {0, 0, 6, 6}}}},
        Case{"background of a padded view",
             [] { return box("a", 10, 10).padding(5).background(ui::ColorView(ui::Color::gray()).accessibilityIdentifier("bg")); },
             {0, 0},
             {{"bg", {0, 0, 20, 20}}}},
        Case{"offset moves without changing the layout",
             [] { return ui::HStack(0, {box("a", 10, 10).offset(3, 4), box("b", 10, 10)}); },
             {0, 0},
             {{"a", {3, 4, 10, 10}}, {"b", {10, 0, 10, 10}}}},
        Case{"group children are laid out by the enclosing stack",
             [] { return ui::VStack(0, {box("a", 10, 10), ui::Group({box("b", 10, 10), box("c", 10, 10)}), ui::EmptyView()}).accessibilityIdentifier("s"); },
             {0, 0},
             {{"s", {0, 0, 10, 30}}, {"c", {0, 20, 10, 10}}}},
        Case{"aspect ratio fit inside a wide proposal",
             [] { return ui::ColorView(ui::Color::red()).aspectRatio(2.0, ui::ContentMode::fit).accessibilityIdentifier("a"); },
             {100, 20},
             {{"a", {30, 0, 40, 20}}}}));

TEST(Layout, FirstTextBaselineAlignsTextsOfDifferentSizes) {
    ui::Host h(ui::HStack(ui::VAlign::firstTextBaseline, 4, {
        ui::Text("Big").font(ui::Font::system(24)).accessibilityIdentifier("big"),
        ui::Text("small").font(ui::Font::system(10)).accessibilityIdentifier("small"),
    }));
    h.layout({0, 0});
    auto big = h.find(ui::byText("Big")), small = h.find(ui::byText("small"));
    ASSERT_TRUE(big && small);
    EXPECT_GT(small.frame().y, big.frame().y);
    EXPECT_LT(small.frame().maxY(), big.frame().maxY());
}

TEST(Layout, AlignmentGuideMovesTheBaseline) {
    // A mark whose baseline sits 4 pt below its centre lines up with a text's baseline.
    ui::Host h(ui::HStack(ui::VAlign::firstTextBaseline, 4, {
        ui::ColorView(ui::Color::red()).frame(16, 16).alignmentGuide(ui::VAlign::firstTextBaseline, [](ui::Size s) { return s.height / 2 + 4; })
            .accessibilityIdentifier("mark"),
        ui::Text("Waiting").font(ui::Font::system(13)),
    }));
    h.layout({0, 0});
    auto mark = h.find(ui::byId("mark"));
    auto text = h.find(ui::byText("Waiting"));
    ASSERT_TRUE(mark && text);
    double markBaseline = mark.frame().y + 12;
    // The text's baseline is its top plus the ascent; it must meet the mark's guide.
    EXPECT_GT(markBaseline, text.frame().y);
    EXPECT_LT(markBaseline, text.frame().maxY());
}

TEST(Layout, TextWrapsAtTheProposedWidthAndLineLimitTruncates) {
    std::string longText = "This is a fairly long sentence that must wrap onto more than one line";
    ui::Host free{ui::Text(longText)};
    ui::Size one = free.layout({0, 0});
    ui::Host wrapped{ui::Text(longText)};
    ui::Size many = wrapped.layout({120, 0});
    EXPECT_LE(many.width, 120);
    EXPECT_GT(many.height, one.height * 2);
    ui::Host limited(ui::Text(longText).lineLimit(1));
    ui::Size cut = limited.layout({120, 0});
    EXPECT_NEAR(cut.height, one.height, 0.5);
    EXPECT_LE(cut.width, 120);
}

TEST(Layout, ATextCutShortSaysSo) {
    const std::string command = "npm run migrate -- --env=production --batch-size=1000 --verbose";
    ui::Host cut(ui::Text(command).lineLimit(1).truncationMode(ui::TruncationMode::middle).accessibilityIdentifier("c"));
    cut.layout({120, 0});
    EXPECT_TRUE(cut.find(ui::byId("c")).isTruncated());
    EXPECT_EQ(cut.find(ui::byId("c")).prop("truncationMode"), "middle");
    EXPECT_EQ(cut.find(ui::byId("c")).text(), command);  // the text itself is whole; only the drawing is cut
    ui::Host whole(ui::Text(command).lineLimit(1).truncationMode(ui::TruncationMode::middle).accessibilityIdentifier("c"));
    whole.layout({900, 0});
    EXPECT_FALSE(whole.find(ui::byId("c")).isTruncated());
    ui::Host wraps(ui::Text(command).accessibilityIdentifier("c"));
    wraps.layout({120, 0});
    EXPECT_FALSE(wraps.find(ui::byId("c")).isTruncated());  // wrapped, not cut
}

// A line limit counts the lines of the whole text, wrapped or broken, not those of each paragraph.
TEST(Layout, ALineLimitCountsEveryLineOfTheText) {
    const std::string sentence = "This is a fairly long sentence that must wrap onto more than one line";
    ui::Host oneLine{ui::Text("x")};
    const double line = oneLine.layout({0, 0}).height;
    const struct {
        const char* what;
        std::string text;
        int limit;
        double width;   // 0: unbounded
        int lines;
    } cases[] = {
        {"paragraphs, unbounded", "a\nb\nc\nd", 2, 0, 2},
        {"paragraphs, narrow", "a\nb\nc\nd", 3, 120, 3},
        {"wrapped paragraphs", sentence + "\n" + sentence + "\n" + sentence, 2, 120, 2},
        {"one wrapped paragraph", sentence, 3, 120, 3},
        {"fewer lines than the limit", "a\nb", 5, 120, 2},
        {"a break at the end", "a\n", 1, 120, 1},
    };
    for (const auto& c : cases) {
        ui::Host h(ui::Text(c.text).lineLimit(c.limit).accessibilityIdentifier("t"));
        const ui::Size size = h.layout({c.width, 0});
        EXPECT_NEAR(size.height, line * c.lines, line * 0.4) << c.what;
        EXPECT_EQ(h.find(ui::byId("t")).text(), c.text) << c.what << ": the text itself stays whole";
    }
    ui::Host cut(ui::Text("a\nb\nc").lineLimit(2).accessibilityIdentifier("t"));
    cut.layout({120, 0});
    EXPECT_TRUE(cut.find(ui::byId("t")).isTruncated());
    ui::Host end(ui::Text("a\n").lineLimit(1).accessibilityIdentifier("t"));
    end.layout({120, 0});
    EXPECT_FALSE(end.find(ui::byId("t")).isTruncated());
}

// Text of any length lays out as its first page: a megabyte as one paragraph, as many short lines, or cut inside
// a character of several bytes. (Shaping all of it took seconds a megabyte.)
TEST(Layout, AHugeTextLaysOutItsHead) {
    const std::string word = "word ", han = "\u6c49";
    std::string paragraph, lines, wide;
    while (paragraph.size() < (1u << 20)) paragraph += word;
    while (lines.size() < (1u << 20)) lines += "line\n";
    while (wide.size() < (1u << 20)) wide += han;
    ui::Host page{ui::Text(paragraph.substr(0, ui::Text::kShapedBytes))};
    const ui::Size pageSize = page.layout({300, 0});
    for (const std::string* text : {&paragraph, &lines, &wide}) {
        ui::Host h(ui::Text(*text).accessibilityIdentifier("t"));
        const ui::Size size = h.layout({300, 0});
        EXPECT_LE(size.height, pageSize.height * 1.5);
        EXPECT_GT(size.height, 0);
        EXPECT_TRUE(h.find(ui::byId("t")).isTruncated());
        EXPECT_EQ(h.find(ui::byId("t")).text().size(), text->size());
        EXPECT_FALSE(h.pngBytes().empty());
    }
}

TEST(Layout, WrappingTextTakesWhatItNeedsBeforeASpacer) {
    const std::string detail = "Turn on the sync service to keep this Mac's questions and tasks in step with your phone.";
    ui::Host h(ui::HStack(ui::VAlign::top, 8, {ui::Text(detail).accessibilityIdentifier("detail"), ui::Spacer(),
                                                  ui::ColorView(ui::Color::red()).frame(20, 20)}));
    h.layout({360, 0});
    ui::Rect text = frameOf(h, "detail");
    // Wrapped as it is at the whole row but the gaps, the spacer's 8 and the box, not at half of it.
    ui::Size whole = ui::sizeThatFits(ui::Text(detail), ui::Proposal{360 - 8 - 8 - 8 - 20, std::nullopt});
    EXPECT_EQ(text.size(), whole) << h.dump();
    EXPECT_GT(text.width, 250);
    // A short text leaves the rest to the spacer, which pushes the box to the edge.
    ui::Host shortRow(ui::HStack({ui::Text("On").accessibilityIdentifier("on"), ui::Spacer(), box("end", 20, 20)}));
    shortRow.layout({360, 0});
    EXPECT_LT(frameOf(shortRow, "on").width, 30);
    EXPECT_DOUBLE_EQ(frameOf(shortRow, "end").maxX(), 360);
    // Two wrapping texts still share the row equally.
    ui::Host two(ui::HStack(ui::VAlign::top, 0, {ui::Text(detail).accessibilityIdentifier("a"), ui::Text(detail).accessibilityIdentifier("b")}));
    two.layout({300, 0});
    EXPECT_NEAR(frameOf(two, "a").width, frameOf(two, "b").width, 1);
    EXPECT_LE(frameOf(two, "a").width, 150);
}

TEST(Layout, AStackPlacedAtItsOwnSizeNeverSqueezesItsTexts) {
    // The children are offered what they were offered when the stack chose its size.
    ui::Host h(ui::HStack(8, {ui::Text("OK"), ui::Text("Cancel").padding(10), ui::Text("Delete everything"), ui::Text("x")}));
    h.layout({500, 0});
    double lineHeight = h.find(ui::byText("x")).frame().height;
    for (auto t : {"OK", "Cancel", "Delete everything"}) EXPECT_NEAR(h.find(ui::byText(t)).frame().height, lineHeight, 0.01) << t;
}

TEST(Layout, FixedSizeKeepsTheTextWhole) {
    ui::Host h(ui::Text("A line that is longer than the frame").fixedSize().frame(60, 20).accessibilityIdentifier("f"));
    h.layout({0, 0});
    auto t = h.find(ui::byKind("Text"));
    EXPECT_GT(t.frame().width, 60);
}

TEST(Layout, ViewThatFitsPicksTheFirstThatFitsHorizontally) {
    auto make = [] {
        return ui::ViewThatFits({ui::Text("A long line that needs room"), ui::Text("Short")});
    };
    ui::Host wide(make());
    wide.layout({400, 0});
    EXPECT_EQ(wide.texts(), std::vector<std::string>{"A long line that needs room"});
    ui::Host narrow(make());
    narrow.layout({60, 0});
    EXPECT_EQ(narrow.texts(), std::vector<std::string>{"Short"});
    EXPECT_FALSE(narrow.find(ui::byText("A long line that needs room")));
}

TEST(Layout, ScrollViewShowsItsIdealHeightUpToACap) {
    auto list = [](int n) {
        std::vector<ui::View> rows;
        for (int i = 0; i < n; ++i) rows.push_back(ui::ColorView(ui::Color::red()).frame(50, 20));
        return ui::ScrollView(ui::VStack(0, rows)).frame(ui::Frame().maxHeight(180)).fixedSize(false, true).accessibilityIdentifier("s");
    };
    ui::Host few(list(3));
    few.layout({100, 500});
    EXPECT_DOUBLE_EQ(few.find(ui::byId("s")).frame().height, 60);
    ui::Host many(list(30));
    many.layout({100, 500});
    EXPECT_DOUBLE_EQ(many.find(ui::byId("s")).frame().height, 180);
}

// A flow layout: rows of ideal-sized children, wrapping at the proposed width.
struct Flow : ui::Layout {
    double spacing = 4;
    ui::Size sizeThatFits(const ui::Proposal& p, const ui::LayoutSubviews& subs) const override {
        double maxW = p.width.value_or(ui::infinity), x = 0, y = 0, rowH = 0, widest = 0;
        for (auto& s : subs) {
            ui::Size z = s.sizeThatFits(ui::Proposal::unspecified());
            if (x > 0 && x + z.width > maxW) y += rowH + spacing, x = 0, rowH = 0;
            x += z.width + spacing;
            rowH = std::max(rowH, z.height);
            widest = std::max(widest, x - spacing);
        }
        return {p.width && !std::isinf(*p.width) ? *p.width : widest, y + rowH};
    }
    void placeSubviews(const ui::Rect& b, const ui::Proposal&, const ui::LayoutSubviews& subs) const override {
        double x = b.x, y = b.y, rowH = 0;
        for (auto& s : subs) {
            ui::Size z = s.sizeThatFits(ui::Proposal::unspecified());
            if (x > b.x && x + z.width > b.maxX()) y += rowH + spacing, x = b.x, rowH = 0;
            s.place({x, y}, ui::UnitPoint::topLeading(), ui::Proposal::of(z));
            x += z.width + spacing;
            rowH = std::max(rowH, z.height);
        }
    }
};

TEST(Layout, CustomLayoutWrapsChildren) {
    ui::Host h(ui::layout(Flow{}, {box("a", 30, 10), box("b", 30, 10), box("c", 30, 10)}).accessibilityIdentifier("flow"));
    h.layout({70, 0});
    EXPECT_EQ(frameOf(h, "a"), (ui::Rect{0, 0, 30, 10}));
    EXPECT_EQ(frameOf(h, "b"), (ui::Rect{34, 0, 30, 10}));
    EXPECT_EQ(frameOf(h, "c"), (ui::Rect{0, 14, 30, 10}));
    EXPECT_EQ(frameOf(h, "flow").height, 24);
}

inline const ui::LayoutValueKey<bool> grows{"grows", true};

struct ShareSpare : ui::Layout {
    ui::Size sizeThatFits(const ui::Proposal& p, const ui::LayoutSubviews&) const override { return {p.width.value_or(100), 10}; }
    void placeSubviews(const ui::Rect& b, const ui::Proposal&, const ui::LayoutSubviews& subs) const override {
        double fixed = 0;
        int growing = 0;
        for (auto& s : subs) {
            if (s.value(grows)) ++growing;
            else fixed += s.sizeThatFits(ui::Proposal::unspecified()).width;
        }
        double share = growing ? (b.width - fixed) / growing : 0, x = b.x;
        for (auto& s : subs) {
            double w = s.value(grows) ? share : s.sizeThatFits(ui::Proposal::unspecified()).width;
            s.place({x, b.y}, ui::UnitPoint::topLeading(), {w, 10.0});
            x += w;
        }
    }
};

TEST(Layout, LayoutValuesHaveDefaults) {
    ui::Host h(ui::layout(ShareSpare{}, {ui::ColorView(ui::Color::red()).accessibilityIdentifier("a"),
                                         box("b", 20, 10).layoutValue(grows, false),
                                         ui::ColorView(ui::Color::blue()).accessibilityIdentifier("c")}));
    h.layout({100, 0});
    EXPECT_EQ(frameOf(h, "a").width, 40);
    EXPECT_EQ(frameOf(h, "b").x, 40);
    EXPECT_EQ(frameOf(h, "c").x, 60);
}

}  // namespace
