// Controls, tasks, focus, menus, hosted views, geometry reports, colours and paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/observe/Observation.hpp"

#include <cairo.h>

#include <cstring>

#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace {

struct Settings {
    ui::View body(ui::Context& ctx) const {
        auto on = ctx.state<bool>("on", false);
        auto mode = ctx.state<std::string>("mode", "all");
        return ui::VStack({
            ui::Toggle("Chime", on.binding()).accessibilityIdentifier("chime"),
            ui::Picker("Mode", mode.binding(), {{"all", ui::Text("All")}, {"mine", ui::Text("Mine")}}).accessibilityIdentifier("mode"),
            ui::Text(std::string(on.get() ? "on" : "off") + " " + mode.get()).accessibilityIdentifier("state"),
        });
    }
};

TEST(Controls, ToggleAndSegmentedPicker) {
    ui::Host h(ui::view(Settings{}));
    h.layout({300, 0});
    EXPECT_EQ(h.find(ui::byId("chime")).value(), "0");
    EXPECT_TRUE(h.tap(ui::byId("chime")));
    EXPECT_EQ(h.find(ui::byId("chime")).value(), "1");
    EXPECT_TRUE(h.tap(ui::byText("Mine")));
    EXPECT_EQ(h.find(ui::byId("state")).text(), "on mine");
    EXPECT_EQ(h.find(ui::byId("mode")).prop("selection"), "mine");
    auto mine = h.find(ui::byId("mode")).find(ui::byText("Mine"));
    EXPECT_TRUE(mine.parent().parent().parent().hasTrait(ui::AccessibilityTrait::isSelected) ||
                h.find(ui::byPredicate([](const ui::Found& f) {
                    return f.kind() == "Button" && f.text() == "Mine";
                })).hasTrait(ui::AccessibilityTrait::isSelected));
}

struct Watcher {
    std::string id;
    std::vector<std::string>* log;
    ui::View body(ui::Context&) const {
        auto* l = log;
        auto myId = id;
        return ui::Text("w").task(id, [l, myId](ui::TaskHandle h) {
            l->push_back("start " + myId);
            h.onCancel([l, myId] { l->push_back("cancel " + myId); });
        });
    }
};

TEST(Controls, TasksStartOnAppearRestartOnIdChangeAndCancelOnLeave) {
    std::vector<std::string> log;
    ui::Host h(ui::view(Watcher{"a", &log}));
    h.layout({100, 0});
    h.setRoot(ui::view(Watcher{"a", &log}));
    h.update();
    h.setRoot(ui::view(Watcher{"b", &log}));
    h.update();
    h.setRoot(ui::EmptyView());
    h.update();
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "cancel a", "start b", "cancel b"}));
}

struct Focusing {
    ui::View body(ui::Context& ctx) const {
        auto a = ctx.state<bool>("a"), b = ctx.state<bool>("b");
        return ui::VStack({
            ui::TextField("first", ui::Binding<std::string>::constant("")).focused(a.binding()).accessibilityIdentifier("first"),
            ui::TextField("second", ui::Binding<std::string>::constant("")).focused(b.binding()).accessibilityIdentifier("second"),
            ui::Text(std::string(a.get() ? "A" : "-") + (b.get() ? "B" : "-")).accessibilityIdentifier("focus"),
        });
    }
};

TEST(Controls, FocusMovesBetweenBindings) {
    ui::Host h(ui::view(Focusing{}));
    h.layout({200, 0});
    EXPECT_TRUE(h.focus(ui::byId("first")));
    EXPECT_EQ(h.find(ui::byId("focus")).text(), "A-");
    EXPECT_TRUE(h.focus(ui::byId("second")));
    EXPECT_EQ(h.find(ui::byId("focus")).text(), "-B");
}

TEST(Controls, ContextMenuAndNamedActions) {
    std::string chosen;
    ui::Host h(ui::Text("row")
                   .contextMenu({{"Copy", [&] { chosen = "copy"; }}, {"", nullptr}, {"Delete", [&] { chosen = "delete"; }}})
                   .accessibilityAction("Undo", [&] { chosen = "undo"; })
                   .accessibilityIdentifier("row"));
    h.layout({100, 0});
    EXPECT_EQ(h.contextMenuItems(ui::byId("row")), (std::vector<std::string>{"Copy", "", "Delete"}));
    EXPECT_TRUE(h.chooseContextMenuItem(ui::byText("row"), "Delete"));
    EXPECT_EQ(chosen, "delete");
    EXPECT_EQ(h.find(ui::byId("row")).actionNames(), std::vector<std::string>{"Undo"});
    EXPECT_TRUE(h.performAction(ui::byId("row"), "Undo"));
    EXPECT_EQ(chosen, "undo");
}

struct Arc : ui::PlatformView {
    int* made;
    int updates = 0;
    explicit Arc(int* m) : made(m) { ++*made; }
    std::string kind() const override { return "SpinningArc"; }
    std::optional<ui::Size> sizeThatFits(const ui::Proposal&) override { return ui::Size{14, 14}; }
};
struct ArcRep {
    int* made;
    std::shared_ptr<ui::PlatformView> makeView(ui::Context&) const { return std::make_shared<Arc>(made); }
    void updateView(ui::PlatformView& v, ui::Context&) const { ++static_cast<Arc&>(v).updates; }
};

TEST(Controls, HostedPlatformViewIsMadeOnceAndUpdated) {
    int made = 0;
    ui::Host h(ui::representable(ArcRep{&made}));
    h.layout({100, 100});
    h.setRoot(ui::representable(ArcRep{&made}));
    h.layout({100, 100});
    EXPECT_EQ(made, 1);
    auto arc = h.find(ui::byKind("SpinningArc"));
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc.frame().width, 14);
}

TEST(Controls, GeometryReportsAndReaders) {
    std::vector<ui::Size> reports;
    ui::Host h(ui::onGeometryChange(ui::Text("measure me").frame(ui::Frame().maxWidth(ui::infinity)), [&](ui::Size s) { reports.push_back(s); }));
    h.layout({200, 0});
    h.layout({200, 0});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].width, 200);
    h.layout({150, 0});
    EXPECT_EQ(reports.size(), 2u);

    // A view that left the tree and comes back at the same place, at the same size, is a new view: its first
    // layout reports.
    int firsts = 0;
    auto measured = [&](bool shown) {
        std::vector<ui::View> children;
        if (shown) children.push_back(ui::onGeometryChange(ui::Text("measure me").frame(ui::Frame().width(80)), [&](ui::Size) { ++firsts; }));
        return ui::VStack(std::move(children));
    };
    ui::Host k(measured(true));
    k.layout({200, 0});
    k.setRoot(measured(false));
    k.layout({200, 0});
    k.setRoot(measured(true));
    k.layout({200, 0});
    EXPECT_EQ(firsts, 2);

    ui::Host g(ui::GeometryReader([](const ui::GeometryProxy& p) { return ui::Text(std::to_string(int(p.size.width))); }));
    g.layout({120, 40});
    EXPECT_EQ(g.texts(), std::vector<std::string>{"120"});
}

TEST(Controls, TimelineRedrawsWhenItsDateComes) {
    platform::loop::ManualClock clock(1000.0);
    ui::Host h(ui::TimelineView(ui::TimelineSchedule::periodic(1000, 1), [](const ui::TimelineContext& c) {
        return ui::Text(std::to_string(int(c.date)));
    }));
    h.layout({100, 0});
    EXPECT_EQ(h.texts(), std::vector<std::string>{"1000"});
    clock.advance(2.5);
    EXPECT_EQ(h.texts(), std::vector<std::string>{"1002"});
}

TEST(Controls, FeedbackIsRecordedOnTriggerChange) {
    auto make = [](int n) { return ui::Text("x").sensoryFeedback("selection", n); };
    ui::Host h(make(1));
    h.layout({100, 0});
    h.setRoot(make(1));
    h.update();
    h.setRoot(make(2));
    h.update();
    ASSERT_EQ(h.motion().size(), 1u);
    EXPECT_EQ(h.motion()[0].kind, ui::MotionRecord::Kind::feedback);
    EXPECT_EQ(h.motion()[0].name, "selection");
}

TEST(Drawing, DynamicColoursFollowTheScheme) {
    ui::Color ink = ui::Color::dynamic(ui::Color::hex(0x111111), ui::Color::hex(0xEEEEEE)).named("ink");
    EXPECT_NEAR(ink.resolve(ui::ColorScheme::light).r, 0x11 / 255.0, 1e-9);
    EXPECT_NEAR(ink.resolve(ui::ColorScheme::dark).r, 0xEE / 255.0, 1e-9);
    EXPECT_EQ(ink.opacity(0.5).name(), "ink@0.5");
    // Pixels: a dark-scheme fill draws the dark form.
    ui::Host h(ui::Rectangle().fill(ink).frame(4, 4).preferredColorScheme(ui::ColorScheme::dark));
    h.layout({0, 0});
    std::string png = h.pngBytes(1);
    struct R { const std::string* s; size_t pos = 0; } r{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream([](void* c, unsigned char* d, unsigned len) {
        auto* rr = static_cast<R*>(c);
        if (rr->pos + len > rr->s->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(d, rr->s->data() + rr->pos, len);
        rr->pos += len;
        return CAIRO_STATUS_SUCCESS;
    }, &r);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    uint32_t px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s))[5];
    EXPECT_EQ(px & 0xFF, 0xEEu);
    cairo_surface_destroy(s);
}

namespace {
// The pixels of a host's picture (on white), as 0xAARRGGBB words.
std::vector<uint32_t> drawnPixels(ui::Host& h, int& width, double scale = 1) {
    std::string png = h.pngBytes(scale, ui::Color::hex(0xFFFFFF));
    struct R { const std::string* s; size_t pos = 0; } r{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream([](void* c, unsigned char* d, unsigned len) {
        auto* rr = static_cast<R*>(c);
        if (rr->pos + len > rr->s->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(d, rr->s->data() + rr->pos, len);
        rr->pos += len;
        return CAIRO_STATUS_SUCCESS;
    }, &r);
    std::vector<uint32_t> out;
    width = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        width = cairo_image_surface_get_width(s);
        int height = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + size_t(y) * stride)[x]);
    }
    cairo_surface_destroy(s);
    return out;
}
int darkest(const std::vector<uint32_t>& px) {
    int least = 255;
    for (uint32_t p : px) least = std::min(least, int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
    return least;
}
}  // namespace

// A switch that cannot be used is drawn faded, whatever its size; one that can is not.
TEST(Drawing, ADisabledSwitchIsFaded) {
    for (auto size : {ui::ControlSize::mini, ui::ControlSize::regular}) {
        auto sw = [&](bool enabled) {
            return ui::Toggle("On", ui::Binding<bool>([] { return true; }, [](bool) {}))
                .toggleStyle("switch").labelsHidden().controlSize(size).disabled(!enabled).tint(ui::Color::hex(0x0A60FF));
        };
        ui::Host on(sw(true)), off(sw(false));
        on.layout({0, 0});
        off.layout({0, 0});
        int w = 0;
        int onInk = darkest(drawnPixels(on, w)), offInk = darkest(drawnPixels(off, w));
        EXPECT_GT(offInk, onInk + 40) << "faded: " << offInk << " vs " << onInk;
        EXPECT_FALSE(off.root().find(ui::byKind("Toggle")).isEnabled());
    }
}

namespace {
// A host's picture drawn at scale 1 onto a surface of its own size, through cairo's observer: the pixels, and the
// pixels the paints and masks onto the surface covered, on average (what a faded or shadowed part costs).
struct ObservedDrawing {
    std::vector<uint32_t> pixels;
    int width = 0;
    double perPaint = 0;
};
ObservedDrawing drawObserved(ui::Host& h) {
    ObservedDrawing out;
    const ui::Size size = h.size();
    out.width = int(size.width);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, int(size.height));
    cairo_surface_t* observer = cairo_surface_create_observer(image, CAIRO_SURFACE_OBSERVER_NORMAL);
    cairo_t* cr = cairo_create(observer);
    h.drawInto(cr);
    cairo_destroy(cr);
    std::string report;
    cairo_surface_observer_print(observer, [](void* c, const unsigned char* d, unsigned n) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
    }, &report);
    // "paint: count N ..." then, when N > 0, "  extents: total T, ..."; the same for "mask:".
    double total = 0, count = 0;
    for (const char* op : {"\npaint: count ", "\nmask: count "}) {
        size_t at = report.find(op);
        if (at == std::string::npos) continue;
        const double n = std::atof(report.c_str() + at + std::strlen(op));
        size_t ext = report.find("extents: total ", at);
        if (n > 0 && ext != std::string::npos) total += std::atof(report.c_str() + ext + 15), count += n;
    }
    out.perPaint = count ? total / count : 0;
    cairo_surface_flush(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < int(size.height); ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image) + size_t(y) * stride)[x]);
    cairo_surface_destroy(observer);
    cairo_surface_destroy(image);
    return out;
}
}  // namespace

// A faded, shadowed or masked part, and a symbol, cost their own area of the window, not the whole of it: a
// switch's knob in a large window once took tens of milliseconds a redraw. Nothing of them is cut by it: in a
// window of 1,000 by 1,000 points each draws the very pixels it draws in a window of its own size.
TEST(Drawing, AGroupCostsItsOwnAreaNotTheWindows) {
    auto on = ui::Binding<bool>([] { return true; }, [](bool) {});
    const std::vector<std::pair<std::string, ui::View>> cases = {
        {"disabled switch", ui::Toggle("On", on).toggleStyle("switch").labelsHidden().disabled(true)},
        {"enabled switch (its knob's shadow)", ui::Toggle("On", on).toggleStyle("switch").labelsHidden()},
        {"shadow", ui::Circle().fill(ui::Color::whiteColor()).frame(16, 16).shadow(ui::Color::black().opacity(0.5), 6, 2, 3)},
        {"opacity", ui::Rectangle().fill(ui::Color::hex(0x0A60FF)).frame(20, 12).opacity(0.5)},
        {"mask", ui::Rectangle().fill(ui::Color::hex(0x0A60FF)).frame(20, 20).mask(ui::Circle().frame(14, 14))},
        {"disabled button", ui::Button("Go", [] {}).disabled(true)},
        {"symbol", ui::Image::system("checkmark").font(ui::Font::system(14, ui::Weight::bold))},
    };
    for (const auto& [name, v] : cases) {
        const ui::View placed = v.padding(30);
        ui::Host own(placed), large(placed.frame(1000, 1000, ui::Alignment::topLeading()));
        own.layout({0, 0});
        large.layout({1000, 1000});
        const ObservedDrawing small = drawObserved(own), big = drawObserved(large);
        ASSERT_GT(small.width, 0) << name;
        EXPECT_GT(big.perPaint, 0) << name << ": drawn through a group";
        EXPECT_LT(big.perPaint, 20000) << name << ": pixels a paint covered, of the window's 1,000,000";
        size_t differ = 0;
        for (size_t i = 0; i < small.pixels.size(); ++i)
            differ += small.pixels[i] != big.pixels[(i / small.width) * 1000 + i % small.width];
        EXPECT_EQ(differ, 0u) << name << ": pixels unlike those drawn in a window of its own size";
    }
}

// A shadow falls the same way whether its content is alone in the picture or a corner of a large window:
// every copy of the silhouette and the content itself, down to content that overflows its frame.
TEST(Drawing, AShadowIsTheSameAloneAsInALargeWindow) {
    auto on = ui::Binding<bool>::constant(true);
    const std::string longText = "A text much longer than the little frame it is given, so it runs over below it";
    struct Case {
        const char* name;
        ui::View subject;
    } cases[] = {
        {"switch", ui::Toggle("On", on).toggleStyle("switch").labelsHidden()},
        {"offset card", ui::RoundedRectangle(8).fill(ui::Color::hex(0x3366CC)).frame(60, 40).shadow(ui::Color::black().opacity(0.3), 6, 4, 5)},
        {"clear shadow", ui::Circle().fill(ui::Color::hex(0xCC3333)).frame(30, 30).shadow(ui::Color::black().opacity(0), 6, 0, 2)},
        {"overflowing text", ui::Text(longText).frame(90, 10).shadow(ui::Color::black().opacity(0.4), 3, 0, 2)},
        {"nested", ui::Circle().fill(ui::Color::hex(0x33AA55)).frame(20, 20).shadow(ui::Color::black().opacity(0.5), 2, 3, 3)
                       .padding(6).shadow(ui::Color::hex(0x0000FF).opacity(0.3), 8, -4, 6)},
        {"scaled", ui::Rectangle().fill(ui::Color::hex(0x884400)).frame(30, 20).shadow(ui::Color::black().opacity(0.4), 4, 2, 2)
                       .scaleEffect(1.7)},
    };
    constexpr double kBox = 200, kScale = 2;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Host alone(c.subject.frame(kBox, kBox));
        ui::Host window(c.subject.frame(kBox, kBox).frame(ui::Frame().width(700).height(520).alignment(ui::Alignment::bottomTrailing())));
        alone.layout({0, 0});
        window.layout({0, 0});
        int aw = 0, ww = 0;
        auto a = drawnPixels(alone, aw, kScale), w = drawnPixels(window, ww, kScale);
        ASSERT_EQ(aw, int(kBox * kScale));
        ASSERT_EQ(ww, int(700 * kScale));
        const int wh = int(w.size()) / ww, ah = int(a.size()) / aw;
        int differing = 0, inked = 0;
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                const uint32_t pa = a[size_t(y) * aw + x], pw = w[size_t(wh - ah + y) * ww + (ww - aw + x)];
                differing += pa != pw;
                inked += pa != 0xFFFFFFFFu;
            }
        EXPECT_GT(inked, 0);
        EXPECT_EQ(differing, 0);
        // Nothing of it anywhere else in the window.
        int outside = 0;
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x)
                if ((y < wh - ah || x < ww - aw) && w[size_t(y) * ww + x] != 0xFFFFFFFFu) ++outside;
        EXPECT_EQ(outside, 0);
    }
}

// A scroll view shows its indicator while its content is longer than it, where the content has scrolled to;
// one whose content fits, or that hides its indicators, shows none.
TEST(Drawing, AScrollViewShowsItsIndicatorWhileTheContentOverflows) {
    auto list = [](int rows, bool indicators) {
        std::vector<ui::View> lines;
        for (int i = 0; i < rows; ++i) lines.push_back(ui::Text("line " + std::to_string(i)).frame(ui::Frame().height(20)));
        return ui::ScrollView(ui::VStack(ui::HAlign::leading, 0, lines), ui::Axis::vertical, indicators).frame(200, 100);
    };
    ui::Host longer(list(20, true));
    longer.layout({0, 0});
    auto scroll = longer.root().find(ui::byKind("ScrollView"));
    auto knob = scroll.scrollIndicator();
    ASSERT_TRUE(knob);
    EXPECT_GT(knob->x, scroll.frame().maxX() - 10);
    EXPECT_NEAR(knob->height, (100 - 4) * 100.0 / 400, 1);  // a quarter of the content is in view
    EXPECT_NEAR(knob->y, scroll.frame().y + 2, 0.5);
    int w = 0;
    auto px = drawnPixels(longer, w);
    uint32_t at = px[size_t(knob->midY()) * w + size_t(knob->midX())];
    EXPECT_LT(int(at & 0xFF), 200) << "drawn";
    ASSERT_TRUE(longer.scrollTo(ui::byText("line 19")));
    auto moved = longer.root().find(ui::byKind("ScrollView")).scrollIndicator();
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->maxY(), scroll.frame().maxY() - 2, 0.5);

    ui::Host fits(list(3, true)), hidden(list(20, false));
    fits.layout({0, 0});
    hidden.layout({0, 0});
    EXPECT_FALSE(fits.root().find(ui::byKind("ScrollView")).scrollIndicator());
    EXPECT_FALSE(hidden.root().find(ui::byKind("ScrollView")).scrollIndicator());
}

TEST(Drawing, TrimsAndWrappedTrims) {
    ui::Path square;
    square.addRect({0, 0, 10, 10});
    EXPECT_NEAR(square.length(), 40, 1e-6);
    EXPECT_NEAR(square.trimmed(0, 0.25).length(), 10, 1e-6);
    // From 0.75 round through the start to 0.25: two pieces, half the outline.
    ui::Path wrapped = square.trimmed(0.75, 0.25);
    EXPECT_NEAR(wrapped.length(), 20, 1e-6);
    int moves = 0;
    for (auto& el : wrapped.elements()) moves += el.op == ui::Path::Op::move;
    EXPECT_EQ(moves, 2);
    EXPECT_TRUE(square.trimmed(0.5, 0.5).isEmpty());
}

TEST(Drawing, ContinuousCornersStayInsideTheirRectangle) {
    ui::Path p;
    p.addRoundedRect({0, 0, 40, 20}, 8, true);
    ui::Rect b = p.boundingRect();
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.maxX(), 40.0001);
    EXPECT_LE(b.maxY(), 20.0001);
    ui::Path tight;
    tight.addRoundedRect({0, 0, 10, 10}, 50, true);   // radius clamped to a circle
    EXPECT_LE(tight.boundingRect().maxX(), 10.0001);
}

}  // namespace

namespace {

struct WithSheet {
    int* dismissed;
    bool locked = false;
    ui::View body(ui::Context& ctx) const {
        auto open = ctx.state<bool>("open", false);
        auto* d = dismissed;
        bool lock = locked;
        return ui::Button("Open", [open] { open.set(true); })
            .accessibilityIdentifier("open")
            .sheet(open.binding(), [open, lock] {
                return ui::VStack({ui::Text("Pairing"), ui::Button("Done", [open] { open.set(false); }).accessibilityIdentifier("done")})
                    .padding(20)
                    .interactiveDismissDisabled(lock);
            }, [d] { ++*d; });
    }
};

TEST(Presentations, SheetOpensDismissesAsAPersonAndRunsOnDismiss) {
    int dismissed = 0;
    ui::Host h(ui::view(WithSheet{&dismissed}));
    h.layout({400, 300});
    EXPECT_TRUE(h.presentations().empty());
    h.tap(ui::byId("open"));
    ASSERT_EQ(h.presentations().size(), 1u);
    EXPECT_EQ(h.presentations()[0].texts(), (std::vector<std::string>{"Pairing", "Done"}));
    EXPECT_FALSE(h.pngBytes(1).empty());
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_TRUE(h.presentations().empty());
    EXPECT_EQ(dismissed, 1);
    h.tap(ui::byId("open"));
    h.tap(ui::byId("done"));   // closed by the view itself: onDismiss still runs
    EXPECT_EQ(dismissed, 2);
}

TEST(Presentations, InteractiveDismissCanBeDisabled) {
    int dismissed = 0;
    ui::Host h(ui::view(WithSheet{&dismissed, true}));
    h.layout({400, 300});
    h.tap(ui::byId("open"));
    EXPECT_FALSE(h.dismiss());
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_EQ(h.presentations().size(), 1u);
}

// A window-filling button with a sheet or popover over it, as a click at a point meets them.
ui::View controlsLayeredOver(int& under, int& inside, ui::Binding<bool> shown, bool popover) {
    auto base = ui::Button(ui::Text("Under").frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity)), [&under] { ++under; })
                    .accessibilityIdentifier("under");
    auto layer = [&inside] {
        return ui::VStack({ui::Text("Pairing code 4821"), ui::Button("Done", [&inside] { ++inside; }).accessibilityIdentifier("done")})
            .padding(20);
    };
    return popover ? base.popover(shown, layer) : base.sheet(shown, layer);
}

TEST(Presentations, ClicksReachOnlyTheInnermostLayer) {
    for (bool popover : {false, true}) {
        int under = 0, inside = 0;
        bool shown = true;
        ui::Binding<bool> b([&] { return shown; }, [&](bool v) { shown = v; });
        ui::Host h(controlsLayeredOver(under, inside, b, popover));
        h.layout({400, 300});
        ASSERT_EQ(h.presentations().size(), 1u);
        const ui::Rect layer = h.presentations()[0].frame();
        const ui::Rect done = h.find(ui::byId("done")).frame();
        // On the layer but off its button: its text, which takes no taps, must not pass the click down.
        const ui::Rect text = h.find(ui::byText("Pairing code 4821")).frame();
        EXPECT_FALSE(h.hitTest({text.midX(), text.midY()})) << popover;
        EXPECT_FALSE(h.tapAt({text.midX(), text.midY()}));
        EXPECT_TRUE(h.tapAt({done.midX(), done.midY()}));
        EXPECT_EQ(inside, 1);
        // Beside the layer: a sheet keeps the click from the window; a popover closes.
        ui::Point beside{layer.x > 4 ? 2 : layer.maxX() + 2, 298};
        EXPECT_FALSE(h.hitTest(beside));
        EXPECT_EQ(h.tapAt(beside), popover);
        EXPECT_EQ(under, 0) << popover;
        EXPECT_EQ(shown, !popover);
        if (!popover) continue;
        EXPECT_TRUE(h.tapAt(beside));   // closed: the window takes clicks again
        EXPECT_EQ(under, 1);
    }
}

TEST(Presentations, ConfirmationDialogRunsTheChosenAction) {
    bool shown = true, removed = false;
    ui::Binding<bool> b([&] { return shown; }, [&](bool v) { shown = v; });
    ui::Host h(ui::Text("row").confirmationDialog("Remove this Mac?", b, {{"Remove", [&] { removed = true; }}}));
    h.layout({400, 300});
    EXPECT_TRUE(h.presentations()[0].find(ui::byText("Remove this Mac?")));
    h.tap(ui::byText("Remove"));
    EXPECT_TRUE(removed);
    EXPECT_FALSE(shown);
}

TEST(Containers, SectionsGroupBoxesAndDisclosure) {
    bool open = false;
    ui::Binding<bool> b([&] { return open; }, [&](bool v) { open = v; });
    ui::Host h(ui::Form({ui::Section("General", {ui::LabeledContent("Version", ui::Text("1.2"))}, "Shown in About."),
                         ui::DisclosureGroup(ui::Text("Advanced"), b, ui::Text("Hidden inside"))}));
    h.layout({400, 0});
    EXPECT_TRUE(h.find(ui::byKind("Section")));
    EXPECT_EQ(h.find(ui::byKind("LabeledContent")).text(), "Version 1.2");
    EXPECT_FALSE(h.find(ui::byText("Hidden inside")));
    h.tap(ui::byText("Advanced"));
    EXPECT_TRUE(open);
    h.setRoot(ui::DisclosureGroup(ui::Text("Advanced"), b, ui::Text("Hidden inside")));
    EXPECT_TRUE(h.find(ui::byText("Hidden inside")));
    EXPECT_EQ(h.find(ui::byKind("DisclosureGroup")).prop("isExpanded"), "true");
}

}  // namespace

namespace {

TEST(Controls, ScrollViewReaderBringsAnIdentityToTheTop) {
    std::vector<ui::View> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(ui::Text("row " + std::to_string(i)).frame(100, 20).id(i).accessibilityIdentifier("r" + std::to_string(i)));
    std::optional<ui::ScrollProxy> proxy;
    ui::Host h(ui::ScrollViewReader([&](const ui::ScrollProxy& p) {
        proxy = p;
        return ui::ScrollView(ui::VStack(0, rows)).frame(100, 100).accessibilityIdentifier("scroll");
    }));
    h.layout({100, 100});
    ASSERT_TRUE(proxy);
    ui::withAnimation(ui::Animation::standard(), [&] { proxy->scrollTo("10"); });
    h.update();
    EXPECT_NEAR(h.find(ui::byId("r10")).frame().y, h.find(ui::byId("scroll")).frame().y, 0.01);
    EXPECT_EQ(h.motion().back().name, "scrollTo 10");
    EXPECT_EQ(h.motion().back().animation->describe(), "default");
}

struct ScrolledRows {
    platform::observe::Observed<int>* round = nullptr;
    ui::View body(ui::Context&) const {
        std::vector<ui::View> rows;
        for (int i = 0; i < 20; ++i)
            rows.push_back(ui::Text("row " + std::to_string(i) + " of round " + std::to_string(round->get()))
                               .frame(100, 20)
                               .accessibilityIdentifier("r" + std::to_string(i)));
        return ui::ScrollView(ui::VStack(0, rows)).frame(100, 100).accessibilityIdentifier("scroll");
    }
};

// A redraw keeps where the person scrolled to; content that shrinks pulls the offset back into range.
TEST(Controls, AScrollViewKeepsItsOffsetAcrossRedraws) {
    platform::observe::Observed<int> round(0);
    ui::Host h(ui::view(ScrolledRows{&round}));
    h.layout({100, 100});
    ASSERT_TRUE(h.scrollTo(ui::byId("r10")));
    EXPECT_NEAR(h.find(ui::byId("r10")).frame().y, 0, 0.01);
    round = 1;   // the body runs again and the tree is made afresh
    h.update();
    EXPECT_GE(h.bodyEvaluations(), 1);
    EXPECT_TRUE(h.find(ui::byText("row 10 of round 1")));
    EXPECT_NEAR(h.find(ui::byId("r10")).frame().y, 0, 0.01);
    ASSERT_TRUE(h.scrollTo(ui::byId("r19")));
    EXPECT_NEAR(h.find(ui::byId("r19")).frame().y, 80, 0.01);   // at most to the end: 400 - 100
}

TEST(Controls, DoubleTapAndMeasuring) {
    int opened = 0;
    ui::Host h(ui::Text("file").onTapGesture([&] { ++opened; }, 2));
    h.layout({100, 0});
    EXPECT_FALSE(h.tap(ui::byText("file")));
    EXPECT_TRUE(h.doubleTap(ui::byText("file")));
    EXPECT_EQ(opened, 1);
    ui::Size one = ui::sizeThatFits(ui::Text("a b c d e f g h i j k l m n o p"), {ui::infinity, std::nullopt});
    ui::Size narrow = ui::sizeThatFits(ui::Text("a b c d e f g h i j k l m n o p"), {40.0, std::nullopt});
    EXPECT_GT(narrow.height, one.height * 2);
    ui::Size big = ui::sizeThatFits(ui::Text("a").font(ui::Font::body()), ui::Proposal::unspecified(),
                                    ui::Environment().with(ui::env::dynamicTypeSize, ui::DynamicTypeSize::accessibility3));
    EXPECT_GT(big.height, ui::sizeThatFits(ui::Text("a").font(ui::Font::body()), ui::Proposal::unspecified()).height * 1.5);
}

}  // namespace

#include "platform/ui/Stored.hpp"

namespace {

struct Chime {
    ui::View body(ui::Context& ctx) const {
        auto on = ui::storedBool(ctx, "ui.test.chime", true);
        return ui::Toggle(on.get() ? "Chime on" : "Chime off", on).accessibilityIdentifier("chime");
    }
};

TEST(Controls, StoredSettingsAreLive) {
    auto& d = platform::base::Defaults::standard();
    d.remove("ui.test.chime");
    ui::Host h(ui::view(Chime{}));
    h.layout({200, 0});
    EXPECT_TRUE(h.find(ui::byText("Chime on")));
    h.tap(ui::byId("chime"));
    EXPECT_EQ(d.boolean("ui.test.chime"), false);
    EXPECT_TRUE(h.find(ui::byText("Chime off")));
    d.setBool("ui.test.chime", true);   // written elsewhere
    EXPECT_TRUE(h.needsUpdate());
    EXPECT_TRUE(h.find(ui::byText("Chime on")));
    d.remove("ui.test.chime");
}

}  // namespace

namespace {

struct TwoLists {
    std::vector<std::string>* log;
    ui::View body(ui::Context& ctx) const {
        auto a = ctx.state<bool>("a"), b = ctx.state<bool>("b");
        auto* l = log;
        auto handler = [l](std::string who) {
            return [l, who](const ui::KeyPress& k) {
                if (k.key != ui::KeyEquivalent::downArrow()) return ui::KeyResult::ignored;
                l->push_back(who);
                return ui::KeyResult::handled;
            };
        };
        return ui::VStack({ui::Text("a").focused(a.binding()).onKeyPress(handler("a")).accessibilityIdentifier("a"),
                           ui::Text("b").onKeyPress(handler("b")).focused(b.binding()).accessibilityIdentifier("b")});
    }
};

TEST(Controls, TheFocusedViewHearsKeysFirst) {
    std::vector<std::string> log;
    ui::Host h(ui::view(TwoLists{&log}));
    h.layout({100, 0});
    h.pressKey(ui::KeyEquivalent::downArrow());
    h.focus(ui::byId("b"));
    h.pressKey(ui::KeyEquivalent::downArrow());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

}  // namespace

namespace {

// Two fields, one governed by a focused binding, as the Edit menu reaches them.
struct ControlsEditFields {
    ui::View body(ui::Context& ctx) const {
        auto name = ctx.state<std::string>("name", "");
        auto note = ctx.state<std::string>("note", "");
        auto noteFocus = ctx.state<bool>("noteFocus", false);
        return ui::VStack(8, {ui::TextField("Name", name.binding()).frame(200, 24).accessibilityIdentifier("name"),
                              ui::TextField("Note", note.binding())
                                  .frame(200, 24)
                                  .focused(noteFocus.binding())
                                  .accessibilityIdentifier("note"),
                              ui::Text(noteFocus.get() ? "note focused" : "note not focused")});
    }
};

TEST(Controls, EditCommandsWorkOnTheFocusedField) {
    ui::Host h(ui::view(ControlsEditFields{}));
    h.layout({300, 0});
    std::string board = "pasted";
    auto read = [&] { return board; };
    auto write = [&](const std::string& s) { board = s; };
    EXPECT_FALSE(h.focusedTextField());
    EXPECT_FALSE(h.performEdit("paste:", read, write));   // no field has the focus

    // A click into the field focuses it, its binding included.
    const ui::Rect note = h.find(ui::byId("note")).frame();
    EXPECT_TRUE(h.tapAt({note.midX(), note.midY()}));
    EXPECT_TRUE(h.find(ui::byText("note focused")));
    EXPECT_EQ(h.focusedTextField().identifier(), "note");
    EXPECT_TRUE(h.performEdit("paste:", read, write));
    EXPECT_TRUE(h.typeText(ui::byId("note"), " twice"));
    EXPECT_EQ(h.find(ui::byId("note")).value(), "pasted twice");

    EXPECT_FALSE(h.performEdit("copy:", read, write));   // nothing selected
    EXPECT_TRUE(h.performEdit("selectAll:", read, write));
    EXPECT_TRUE(h.performEdit("copy:", read, write));
    EXPECT_EQ(board, "pasted twice");
    EXPECT_TRUE(h.performEdit("cut:", read, write));
    EXPECT_EQ(h.find(ui::byId("note")).value(), "");
    EXPECT_TRUE(h.performEdit("undo:", read, write));
    EXPECT_EQ(h.find(ui::byId("note")).value(), "pasted twice");
    EXPECT_TRUE(h.performEdit("undo:", read, write));
    EXPECT_EQ(h.find(ui::byId("note")).value(), "pasted");
    EXPECT_TRUE(h.performEdit("redo:", read, write));
    EXPECT_EQ(h.find(ui::byId("note")).value(), "pasted twice");
    EXPECT_TRUE(h.performEdit("selectAll:", read, write));
    EXPECT_TRUE(h.typeText(ui::byId("note"), "over"));   // typing replaces the selection
    EXPECT_EQ(h.find(ui::byId("note")).value(), "over");

    // The other field, once clicked, takes the commands; the first keeps its text.
    const ui::Rect name = h.find(ui::byId("name")).frame();
    EXPECT_TRUE(h.tapAt({name.midX(), name.midY()}));
    EXPECT_TRUE(h.find(ui::byText("note not focused")));
    EXPECT_TRUE(h.performEdit("paste:", read, write));
    EXPECT_EQ(h.find(ui::byId("name")).value(), "pasted twice");
    EXPECT_EQ(h.find(ui::byId("note")).value(), "over");
}

}  // namespace
