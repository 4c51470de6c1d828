// Text as it is set: which face a script gets, where a strikethrough is drawn, which baseline a row aligns on.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "platform/ui/Host.hpp"
#include "platform/ui/detail/Impl.hpp"

namespace {

ui::Size textLinesSize(const std::string& text) {
    ui::Host h(ui::Text(text).font(ui::Font::system(20)));
    return h.layout({0, 0});
}

TEST(TextLines, SharedPunctuationTakesTheFaceOfTheLettersAroundIt) {
    // A full-width middle dot or quote is one em (20 pt) wide; a Latin one well under that. The face is chosen
    // for each stretch of one script, so a mark among Latin letters stays narrow beside Chinese in the same text.
    struct Case {
        std::string with, without;
        bool fullWidth;
    };
    const Case cases[] = {
        {"ab·cd", "abcd", false},
        {"ab“cd", "abcd", false},
        {"等待·回答", "等待回答", true},
        {"等待 ab·cd", "等待 abcd", false},
        {"ab·cd 等待", "abcd 等待", false},
        {"Claude 等待·回答", "Claude 等待回答", true},
        {"·等待", "等待", true},
    };
    for (const Case& c : cases) {
        const double extra = textLinesSize(c.with).width - textLinesSize(c.without).width;
        if (c.fullWidth) EXPECT_GT(extra, 18) << c.with;
        else EXPECT_LT(extra, 14) << c.with;
    }
    // Runs of their own with a font of their own keep the rule: the mark follows the letters before it.
    ui::Host runs(ui::Text("等待 ").font(ui::Font::system(20)) + ui::Text("ab·cd").font(ui::Font::system(20).bold()));
    ui::Host plain(ui::Text("等待 ").font(ui::Font::system(20)) + ui::Text("abcd").font(ui::Font::system(20).bold()));
    EXPECT_LT(runs.layout({0, 0}).width - plain.layout({0, 0}).width, 14);
}

TEST(TextLines, AStrikethroughCrossesTheMiddleOfTheLetters) {
    ui::Host h(ui::Text("xxxxxxxx").font(ui::Font::system(40)).strikethrough().foregroundColor(ui::Color::black()));
    const ui::Size size = h.layout({0, 0});
    const double baseline = *h.find(ui::byText("xxxxxxxx")).baseline();
    const int w = int(size.width), ht = int(size.height);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, ht);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    h.drawInto(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<int> struck;   // rows dark across most of the text
    for (int y = 0; y < ht; ++y) {
        int dark = 0;
        for (int x = 0; x < w; ++x) dark += data[y * stride + x * 4 + 1] < 100;
        if (dark > w * 0.8) struck.push_back(y);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    ASSERT_FALSE(struck.empty());
    // The x-height of this face is about half the size: the line lies in its middle, well clear of the baseline.
    for (int y : struck) {
        EXPECT_LT(y, baseline - 40 * 0.15) << "baseline " << baseline;
        EXPECT_GT(y, baseline - 40 * 0.45) << "baseline " << baseline;
    }
}

TEST(TextLines, ARowAlignsOnTheLastBaselineWhenAskedTo) {
    auto row = [](ui::VAlign v) {
        return ui::HStack(v, 8, {ui::Text("one\ntwo\nthree").accessibilityIdentifier("lines"),
                                 ui::Text("x").accessibilityIdentifier("x")});
    };
    ui::Host first(row(ui::VAlign::firstTextBaseline));
    first.layout({200, 0});
    ui::Host last(row(ui::VAlign::lastTextBaseline));
    last.layout({200, 0});
    const double lineHeight = last.find(ui::byId("lines")).frame().height / 3;
    EXPECT_NEAR(*last.find(ui::byId("x")).baseline(), *first.find(ui::byId("x")).baseline() + 2 * lineHeight, 1.5);
    EXPECT_NEAR(last.find(ui::byId("x")).frame().maxY(), last.find(ui::byId("lines")).frame().maxY(), 1.5);
}

// A text offered the width it takes unbounded, or more, is measured as pango sets it at that width: the same
// size, lines, baselines and cut, whether the measure was kept from the unbounded one or shaped afresh.
TEST(TextLines, AWidthTheTextAlreadyFitsMeasuresAsShapedAtThatWidth) {
    namespace d = ui::detail;
    struct Case {
        const char* name;
        std::vector<ui::Text::Run> runs;
        std::optional<int> lineLimit;
        ui::TextAlignment alignment = ui::TextAlignment::leading;
    };
    const ui::Font body = ui::Font::system(13);
    const Case cases[] = {
        {"one line", {{"Session 12 fix the login redirect"}}, std::nullopt},
        {"a trailing space", {{"Login "}}, std::nullopt},
        {"empty", {{""}}, std::nullopt},
        {"Chinese", {{"等待回答 Claude 的会话"}}, std::nullopt},
        {"two paragraphs", {{"first line\nand a second, longer line"}}, std::nullopt},
        {"two paragraphs, one line allowed", {{"first line\nsecond line"}}, 1},
        {"three paragraphs, two allowed", {{"a\nb\nc"}}, 2},
        {"one line allowed", {{"step 4 of tune the cache"}}, 1},
        {"centred lines", {{"short\na much longer line"}}, std::nullopt, ui::TextAlignment::center},
        {"trailing lines", {{"short\na much longer line"}}, 3, ui::TextAlignment::trailing},
        {"runs of their own", {{"Codex ", body.bold()}, {"running", std::nullopt, ui::Weight::medium}}, 1},
    };
    for (const Case& c : cases) {
        d::TextRecipe recipe;
        recipe.runs = c.runs;
        recipe.font = body;
        recipe.lineLimit = c.lineLimit;
        recipe.alignment = c.alignment;
        const d::TextMetrics unbounded = d::measureText(recipe, std::nullopt);
        const double w = unbounded.size.width;
        for (double width : {w, w + 0.01, w + 0.5, w + 40, 1000.0, w - 1, w / 2}) {
            if (width < 0) continue;
            const d::TextMetrics kept = d::measureText(recipe, width), shaped = d::measureTextAfresh(recipe, width);
            const std::string at = std::string(c.name) + " at " + std::to_string(width);
            EXPECT_EQ(kept.size, shaped.size) << at;
            EXPECT_EQ(kept.baseline, shaped.baseline) << at;
            EXPECT_EQ(kept.lastBaseline, shaped.lastBaseline) << at;
            EXPECT_EQ(kept.lines, shaped.lines) << at;
            EXPECT_EQ(kept.truncated, shaped.truncated) << at;
        }
    }
}

}  // namespace
