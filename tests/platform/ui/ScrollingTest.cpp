// Scrolling as a person does it: the wheel goes to the innermost scroll view under the pointer that can still move
// that way, the knob follows a drag and the track pages, the keys scroll the focused scroll view, Tab brings the
// control it goes to into view; what a scroll view moved out of its frame takes no click and is not found by a
// screen reader, and a shadow over
// nothing leaves what is drawn after it drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Host.hpp"

namespace {

std::vector<ui::View> scrollingRows(const std::string& prefix, int n, double height = 20) {
    std::vector<ui::View> rows;
    for (int i = 0; i < n; ++i) rows.push_back(ui::Text(prefix + std::to_string(i)).frame(ui::Frame().width(180).height(height)));
    return rows;
}

// An outer list of 20 rows with, in its third place, an inner list of 10 rows 60 points tall and a horizontal
// strip of 10 wide cells.
ui::View scrollingNested() {
    std::vector<ui::View> outer;
    outer.push_back(ui::Text("top").frame(ui::Frame().height(20)));
    outer.push_back(ui::ScrollView(ui::VStack(0, scrollingRows("inner ", 10))).frame(200, 60).accessibilityIdentifier("inner"));
    std::vector<ui::View> cells;
    for (int i = 0; i < 10; ++i) cells.push_back(ui::Text("cell " + std::to_string(i)).frame(80, 30));
    outer.push_back(ui::ScrollView(ui::HStack(0, cells), ui::Axis::horizontal).frame(200, 30).accessibilityIdentifier("strip"));
    for (auto& r : scrollingRows("outer ", 20)) outer.push_back(r);
    return ui::ScrollView(ui::VStack(0, outer)).frame(200, 100).accessibilityIdentifier("outer");
}

double scrollingOffset(ui::Host& h, const std::string& id) {
    auto s = h.find(ui::byId(id));
    auto first = s.children().empty() ? ui::Found() : s.find(ui::byKind("VStack"));
    if (!first) first = s.find(ui::byKind("HStack"));
    if (!s || !first) return std::numeric_limits<double>::quiet_NaN();
    return id == "strip" ? s.frame().x - first.frame().x : s.frame().y - first.frame().y;
}

// The picture of a host on white, as 0x00RRGGBB words by row.
std::vector<uint32_t> scrollingPixels(ui::Host& h, int& width) {
    std::string png = h.pngBytes(1, ui::Color::white(1));
    struct R {
        const std::string* s;
        size_t pos = 0;
    } r{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* d, unsigned len) {
            auto* rr = static_cast<R*>(c);
            if (rr->pos + len > rr->s->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(d, rr->s->data() + rr->pos, len);
            rr->pos += len;
            return CAIRO_STATUS_SUCCESS;
        },
        &r);
    std::vector<uint32_t> out;
    width = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(s);
        for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s)))[x] &
                              0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

}  // namespace

TEST(Scrolling, TheWheelGoesToTheInnermostScrollViewThatCanStillMoveThatWay) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        ui::Point at;
        std::vector<std::pair<double, double>> turns;   // dx, dy
        bool moved;                                      // by the last turn
        double inner, strip, outer;                      // the offsets after
    };
    // The inner list lies at y 20 to 80, the strip at 80 to 110 (below the outer list's first 100 points).
    const Case cases[] = {
        {"down over the inner list moves it", {50, 40}, {{0, 30}}, true, 30, 0, 0},
        {"over the inner list at its end, the outer one moves", {50, 40}, {{0, 1e308}, {0, 35}}, true, 140, 0, 35},
        {"up over a list at its start moves nothing", {50, 40}, {{0, -30}}, false, 0, 0, 0},
        {"down over the text above moves the outer list", {50, 10}, {{0, 25}}, true, 0, 0, 25},
        {"sideways over the strip moves it", {50, 90}, {{50, 0}}, true, 0, 50, 0},
        {"down over the strip goes past it to the outer list", {50, 90}, {{0, 40}}, true, 0, 0, 40},
        {"sideways over the inner list reaches no horizontal list", {50, 40}, {{40, 0}}, false, 0, 0, 0},
        {"far past the end stops at the end", {50, 10}, {{0, 1e308}}, true, 0, 0, 20 + 60 + 30 + 400 - 100},
        {"a turn of nothing", {50, 40}, {{0, 0}}, false, 0, 0, 0},
        {"no number", {50, 40}, {{0, nan}}, false, 0, 0, 0},
        {"an endless turn", {50, 40}, {{inf, 0}}, false, 0, 0, 0},
        {"outside every list", {250, 40}, {{0, 30}}, false, 0, 0, 0},
        {"at no point", {nan, 40}, {{0, 30}}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Host h(ui::ZStack({scrollingNested()}, ui::Alignment::topLeading()).frame(300, 200, ui::Alignment::topLeading()));
        h.layout({300, 200});
        bool moved = false;
        for (auto [dx, dy] : c.turns) moved = h.scrollWheel(c.at, dx, dy);
        EXPECT_EQ(moved, c.moved);
        h.layout({300, 200});
        EXPECT_DOUBLE_EQ(scrollingOffset(h, "inner"), c.inner);
        EXPECT_DOUBLE_EQ(scrollingOffset(h, "strip"), c.strip);
        EXPECT_DOUBLE_EQ(scrollingOffset(h, "outer"), c.outer);
    }
}

// A sheet over the window takes the wheel and the keys; what it covers does not move.
TEST(Scrolling, ASheetTakesTheWheelAndTheKeysOverWhatItCovers) {
    ui::Host h(ui::ScrollView(ui::VStack(0, scrollingRows("page ", 40)))
                   .accessibilityIdentifier("page")
                   .frame(300, 300)
                   .sheet(ui::Binding<bool>::constant(true), [] {
                       return ui::ScrollView(ui::VStack(0, scrollingRows("folder ", 100))).frame(200, 150).accessibilityIdentifier("sheet");
                   }));
    h.layout({300, 300});
    auto sheet = h.find(ui::byId("sheet"));
    ASSERT_TRUE(sheet);
    const ui::Point inSheet{sheet.frame().midX(), sheet.frame().midY()};
    EXPECT_TRUE(h.scrollWheel(inSheet, 0, 1e9));
    EXPECT_FALSE(h.scrollWheel({5, 5}, 0, 50)) << "beside the sheet";
    EXPECT_TRUE(h.scrollByKey(ui::KeyEquivalent::home(), ui::EventModifiers::none));
    EXPECT_TRUE(h.scrollByKey(ui::KeyEquivalent::end(), ui::EventModifiers::none));
    h.layout({300, 300});
    EXPECT_DOUBLE_EQ(scrollingOffset(h, "sheet"), 100 * 20 - 150);
    EXPECT_DOUBLE_EQ(scrollingOffset(h, "page"), 0);
    EXPECT_TRUE(h.find(ui::byText("folder 99")));
}

TEST(Scrolling, KeysScrollTheFocusedScrollView) {
    struct Case {
        const char* name;
        std::vector<std::pair<ui::KeyEquivalent, ui::EventModifiers>> keys;
        double offset;
    };
    using M = ui::EventModifiers;
    const auto down = ui::KeyEquivalent::downArrow(), up = ui::KeyEquivalent::upArrow();
    const Case cases[] = {
        {"page down keeps a line of the last page", {{ui::KeyEquivalent::pageDown(), M::none}}, 160},
        {"space pages down, shift-space back", {{ui::KeyEquivalent::space(), M::none}, {ui::KeyEquivalent::space(), M::none}, {ui::KeyEquivalent::space(), M::shift}}, 160},
        {"end, then page up", {{ui::KeyEquivalent::end(), M::none}, {ui::KeyEquivalent::pageUp(), M::none}}, 2000 - 200 - 160},
        {"end, then home", {{ui::KeyEquivalent::end(), M::none}, {ui::KeyEquivalent::home(), M::none}}, 0},
        {"arrows go a line", {{down, M::none}, {down, M::none}, {up, M::none}}, 40},
        {"with command, keys are the menus'", {{ui::KeyEquivalent::end(), M::command}}, 0},
        {"a key that does not scroll", {{ui::KeyEquivalent::character('k'), M::none}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Host h(ui::ScrollView(ui::VStack(0, scrollingRows("line ", 100))).frame(200, 200).accessibilityIdentifier("list"));
        h.layout({200, 200});
        for (auto& [k, m] : c.keys) h.keyInput(k, m, k == ui::KeyEquivalent::space() ? " " : "") || h.scrollByKey(k, m);
        h.layout({200, 200});
        EXPECT_DOUBLE_EQ(scrollingOffset(h, "list"), c.offset);
    }
    // A focused text field keeps its arrows and its spaces; the page keys still go past it.
    auto text = std::make_shared<std::string>();
    std::vector<ui::View> rows{ui::TextField("Name", ui::Binding<std::string>([text] { return *text; }, [text](const std::string& v) { *text = v; }))};
    for (auto& r : scrollingRows("line ", 100)) rows.push_back(r);
    ui::Host h(ui::ScrollView(ui::VStack(0, rows)).frame(200, 200).accessibilityIdentifier("list"));
    h.layout({200, 200});
    auto field = h.find(ui::byKind("TextField")).frame();
    ASSERT_TRUE(h.tapAt({field.midX(), field.midY()}));
    EXPECT_TRUE(h.keyInput(ui::KeyEquivalent::space(), M::none, " "));
    EXPECT_FALSE(h.scrollByKey(down, M::none));
    EXPECT_TRUE(h.scrollByKey(ui::KeyEquivalent::pageDown(), M::none));
    EXPECT_EQ(*text, " ");
}

// Tab goes from control to control, the list bringing each into view; shift-Tab goes back, and Space presses a
// button Tab went to.
TEST(Scrolling, TabMovesTheFocusAndBringsTheControlIntoView) {
    int pressed = -1;
    std::vector<ui::View> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(i % 10 == 9 ? ui::Button("Act " + std::to_string(i), [&pressed, i] { pressed = i; }).frame(ui::Frame().height(20))
                                   : ui::Text("row " + std::to_string(i)).frame(ui::Frame().height(20)));
    ui::Host h(ui::ScrollView(ui::VStack(0, rows)).frame(200, 100).accessibilityIdentifier("list"));
    h.layout({200, 100});
    auto visible = [&](const std::string& title) {
        auto f = h.find(ui::byText(title)).frame();
        auto s = h.find(ui::byId("list")).frame();
        return f.y >= s.y - 0.01 && f.maxY() <= s.maxY() + 0.01;
    };
    const char* order[] = {"Act 9", "Act 19", "Act 29", "Act 9"};
    for (const char* title : order) {
        ASSERT_TRUE(h.moveFocus(false));
        h.layout({200, 100});
        EXPECT_EQ(h.keyFocus().text(), title);
        EXPECT_TRUE(visible(title)) << title;
    }
    ASSERT_TRUE(h.moveFocus(true));
    h.layout({200, 100});
    EXPECT_EQ(h.keyFocus().text(), "Act 29");
    EXPECT_TRUE(visible("Act 29"));
    EXPECT_TRUE(h.keyInput(ui::KeyEquivalent::space(), ui::EventModifiers::none, " "));
    EXPECT_EQ(pressed, 29);
    ui::Host none(ui::ScrollView(ui::VStack(0, scrollingRows("row ", 30))).frame(200, 100));
    none.layout({200, 100});
    EXPECT_FALSE(none.moveFocus(false));
}

// The knob follows a drag (one that ends far outside the window stops at the end); a press on the track beside
// it pages toward the press.
TEST(Scrolling, TheKnobFollowsADragAndTheTrackPages) {
    ui::Host h(ui::ScrollView(ui::VStack(0, scrollingRows("line ", 50))).frame(200, 200).accessibilityIdentifier("list"));
    h.layout({200, 200});
    auto knob = h.find(ui::byId("list")).scrollIndicator();
    ASSERT_TRUE(knob);
    const ui::Point grip{knob->midX(), knob->midY()};
    ASSERT_TRUE(h.pointerDown(grip));
    EXPECT_TRUE(h.tracksPointer());
    // The knob is a fifth of its track: half of the rest is half of the content's range.
    const double travel = (200 - 4) - knob->height;
    ASSERT_TRUE(h.pointerDragged({grip.x, grip.y + travel / 2}));
    h.layout({200, 200});
    EXPECT_NEAR(scrollingOffset(h, "list"), (1000 - 200) / 2.0, 0.5);
    ASSERT_TRUE(h.pointerUp({grip.x + 5000, grip.y + 1e9}));
    h.layout({200, 200});
    EXPECT_DOUBLE_EQ(scrollingOffset(h, "list"), 800);
    EXPECT_FALSE(h.tracksPointer());
    // On the track above the knob, now at the bottom: a page up.
    ASSERT_TRUE(h.pointerDown({grip.x, 10}));
    h.layout({200, 200});
    EXPECT_DOUBLE_EQ(scrollingOffset(h, "list"), 800 - 160);
    EXPECT_FALSE(h.tracksPointer());
}

// A row scrolled up out of its list lies under what is drawn above the list (a tab bar): the click there is the
// tab's, not the hidden row's.
TEST(Scrolling, WhatAListMovedOutOfItsFrameTakesNoClick) {
    std::string clicked;
    std::vector<ui::View> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(ui::Button("Row " + std::to_string(i), [&clicked, i] { clicked = "row " + std::to_string(i); })
                           .frame(ui::Frame().width(200).height(30)));
    ui::Host h(ui::VStack(0, {ui::Button("Privacy", [&clicked] { clicked = "tab"; }).frame(ui::Frame().width(200).height(40)),
                              ui::ScrollView(ui::VStack(0, rows)).frame(200, 160).accessibilityIdentifier("list")}));
    h.layout({200, 200});
    ASSERT_TRUE(h.scrollWheel({100, 100}, 0, 71));
    ASSERT_TRUE(h.tapAt({100, 20}));
    EXPECT_EQ(clicked, "tab");
    ASSERT_TRUE(h.tapAt({100, 45}));
    EXPECT_EQ(clicked, "row 2") << "the row drawn there";
    // A screen reader (and a person's click by label) finds only what is in view, and of a row cut by the list's
    // edge only the part in view.
    std::map<std::string, ui::Rect> seen;
    for (const auto& e : h.accessibilityElements())
        if (e.role == "AXButton") seen[e.label] = e.frame;
    EXPECT_FALSE(seen.count("Row 1")) << "above the list's edge";
    ASSERT_TRUE(seen.count("Row 2"));
    EXPECT_DOUBLE_EQ(seen["Row 2"].y, 40);
    EXPECT_GT(seen["Row 2"].height, 10);
    EXPECT_LT(seen["Row 2"].height, 19) << "the part below the list's edge";
    EXPECT_TRUE(seen.count("Row 6"));
    EXPECT_FALSE(seen.count("Row 8")) << "below the list's edge";
}

// A scroll view of ten million points: the wheel reaches its end at once, and its last row is drawn there.
TEST(Scrolling, ATenMillionPointListReachesItsEndAndDrawsIt) {
    ui::Host h(ui::ScrollView(ui::VStack(0, {ui::ColorView(ui::Color::rgb(1, 0, 0)).frame(ui::Frame().width(100).height(1e7 - 20)),
                                             ui::ColorView(ui::Color::rgb(0, 0, 1)).frame(ui::Frame().width(100).height(20))}),
                              ui::Axis::vertical, false)
                   .frame(100, 100)
                   .accessibilityIdentifier("list"));
    h.layout({100, 100});
    ASSERT_TRUE(h.scrollWheel({50, 50}, 0, 1e308));
    h.layout({100, 100});
    EXPECT_DOUBLE_EQ(scrollingOffset(h, "list"), 1e7 - 100);
    int w = 0;
    auto px = scrollingPixels(h, w);
    ASSERT_EQ(w, 100);
    EXPECT_EQ(px[40 * 100 + 50], 0xFF0000u) << "the long row above";
    EXPECT_EQ(px[95 * 100 + 50], 0x0000FFu) << "the last row";
}

// A shadowed view that draws nothing (an empty text, a clear colour) leaves everything drawn after it drawn.
TEST(Scrolling, AShadowOverNothingLeavesWhatFollowsItDrawn) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "over nothing" : "over a square");
        ui::Host h(ui::VStack(0, {(empty ? ui::ColorView(ui::Color::clear()) : ui::ColorView(ui::Color::rgb(0, 1, 0)))
                                      .frame(20, 20)
                                      .shadow(ui::Color::black().opacity(0.5), 4, 0, 2),
                                  ui::ColorView(ui::Color::rgb(0, 0, 1)).frame(100, 60)})
                       .frame(100, 100, ui::Alignment::top()));
        h.layout({100, 100});
        int w = 0;
        auto px = scrollingPixels(h, w);
        ASSERT_EQ(w, 100);
        EXPECT_EQ(px[70 * 100 + 90], 0x0000FFu) << "the blue block below the shadowed view";
    }
}
