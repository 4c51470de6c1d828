// Previews of the operations on screen: the pointer at named moments of a glide, a click, a drag, typing, a
// key combination and a scroll, and the window frame with its badge above and inside a window. Each scene is
// played on a manual clock and its layers are drawn at their presentation values at the times shown.
#include <cstdio>
#include <functional>
#include <memory>

#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "main/Operations/OverlayBadge.hpp"
#include "main/Operations/OverlayInk.hpp"
#include "main/Operations/PointerView.hpp"
#include "main/Operations/WindowFrame.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Environment.hpp"
#include "platform/ui/Layer.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace overlay_previews {

namespace ui = platform::ui;
namespace ak = platform::appkit;
using platform::loop::ManualClock;

constexpr double kWide = 260, kHigh = 150;

// Every preview keeps what it drew: the canvases draw the layers when the picture is taken.
std::vector<std::shared_ptr<void>>& kept() {
    static std::vector<std::shared_ptr<void>> k;
    return k;
}

// A light stand-in for the window the kernel works in.
ui::View windowMock(double w, double h) {
    return ui::VStack(ui::HAlign::leading, 0,
                      {ui::Rectangle().fill(ui::ShapeStyle(ui::Color::hex(0xEFECE6))).frame(ui::Frame().height(20)),
                       ui::Rectangle().fill(ui::ShapeStyle(ui::Color::hex(0xFBFAF8)))})
        .clipShape(ui::RoundedRectangle(8))
        .frame(w, h);
}

// The window on a grey ground, under the pointer.
ui::View backdrop(double w, double h) {
    return ui::ZStack({ui::Rectangle().fill(ui::ShapeStyle(ui::Color::hex(0xDAD5CC))), windowMock(w - 20, h - 20)}).frame(w, h);
}

struct Shot {
    std::shared_ptr<PointerView> view;
    double t0 = 0;   // layer time of the step the moments count from
};

// Plays a scene on a clock of its own: `act` makes the steps and answers the layer time to count from.
Shot play(const std::function<double(PointerView&, ManualClock&)>& act) {
    ManualClock clock;
    Shot s{std::make_shared<PointerView>(ak::Rect{0, 0, kWide, kHigh})};
    s.t0 = act(*s.view, clock);
    kept().push_back(s.view);
    return s;
}

ui::View moments(const Shot& s, std::vector<double> times) {
    std::vector<ui::View> cells;
    for (double at : times) {
        char label[32];
        std::snprintf(label, sizeof label, "t = %.2f s", at);
        cells.push_back(ui::VStack(ui::HAlign::center, 4,
                                   {ui::ZStack({backdrop(kWide, kHigh), ui::LayerCanvas(s.view->layer(), {kWide, kHigh}, s.t0 + at)}),
                                    ui::Text(ui::Text::verbatim(label))
                                        .font(ui::Font::system(11).monospacedDigit())
                                        .foregroundStyle(ui::ShapeStyle::secondary())
                                        .fixedSize()}));
    }
    return ui::HStack(ui::VAlign::top, 10, std::move(cells)).padding(12).fixedSize().background(ui::Color::whiteColor());
}

// The pointer appears at `from`, and a second later the step of interest begins.
double after(PointerView& v, ManualClock& c, ui::Point from) {
    v.show("move", from, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    c.advance(1);
    return ui::Layer::mediaTime();
}

ui::View glide() {
    return mvInLanguage([](MvLanguage) {
        auto s = play([](PointerView& v, ManualClock& c) {
            double t = after(v, c, {50, 40});
            v.show("move", {200, 110}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            return t;
        });
        return moments(s, {0, 0.06, 0.12, 0.3});
    });
}

ui::View click(bool twice) {
    return mvInLanguage([twice](MvLanguage l) {
        auto s = play([&](PointerView& v, ManualClock& c) {
            double t = after(v, c, {60, 50});
            if (twice) v.show("double_click", {160, 90}, std::nullopt, l.pick("双击", "Double-click"), std::nullopt, std::nullopt);
            else v.show("click", {160, 90}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            return t;
        });
        return moments(s, twice ? std::vector<double>{0.35, 0.5, 0.7} : std::vector<double>{0.2, 0.36, 0.5});
    });
}

ui::View dragging() {
    return mvInLanguage([](MvLanguage l) {
        auto s = play([&](PointerView& v, ManualClock& c) {
            double t = after(v, c, {60, 40});
            // Ending where its caption, 21 points right of the tip, still fits inside the scene.
            v.show("drag", {60, 40}, ui::Point{170, 112}, l.pick("拖动", "Dragging"), std::nullopt, std::nullopt);
            c.advance(0.35);   // the drag begins after the halo
            return t;
        });
        return moments(s, {0.45, 0.7, 1.0, 1.6});
    });
}

ui::View typing() {
    return mvInLanguage([](MvLanguage) {
        auto s = play([](PointerView& v, ManualClock& c) {
            double t = after(v, c, {110, 95});
            v.show("type", {110, 95}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            return t;
        });
        return moments(s, {0.1, 0.3, 0.7});
    });
}

ui::View keys() {
    return mvInLanguage([](MvLanguage) {
        auto s = play([](PointerView& v, ManualClock& c) {
            double t = after(v, c, {70, 100});
            v.show("key", {70, 100}, std::nullopt, std::nullopt, PointerView::Chords{{"⌘", "⇧", "K"}, {"esc"}}, std::nullopt);
            return t;
        });
        return moments(s, {0.25, 0.42, 0.64});
    });
}

ui::View scrolling(const char* direction) {
    return mvInLanguage([direction](MvLanguage) {
        auto s = play([&](PointerView& v, ManualClock& c) {
            double t = after(v, c, {120, 90});
            v.show("scroll", {120, 90}, std::nullopt, std::nullopt, std::nullopt, std::string(direction));
            return t;
        });
        return moments(s, {0.15, 0.3});
    });
}

// The frame and badge around a window on a small screen with a menu bar, placed by the frame itself.
ui::View framed(bool maximised) {
    return mvInLanguage([maximised](MvLanguage l) -> ui::View {
        const double W = 720, H = 450, bar = 25;
        auto before = ak::Screen::screens();
        ak::Screen::configure({ak::Screen::make({0, 0, W, H}, bar)});
        ak::Rect window = maximised ? ak::Rect{0, 0, W, H - bar} : ak::Rect{150, 70, 420, 260};
        auto frame = std::make_shared<WindowFrame>();
        std::string label = l.pick("Vond 正在替你在 Claude 里打字 · 修好登录跳转", "Vond is typing in Claude for you · Fix the login redirect");
        frame->show(window, label, "run-1");
        ak::Rect outer = frame->panel().frame(), badge = frame->badgePanel().frame();
        ak::Screen::configure(before);
        kept().push_back(frame);
        auto top = [&](const ak::Rect& r) { return H - r.maxY(); };
        std::vector<ui::View> layers{
            ui::Rectangle().fill(ui::ShapeStyle(ui::Color::hex(0x8FA3B0))).frame(W, H),
            ui::Rectangle().fill(ui::ShapeStyle(ui::Color::white(0.96, 0.9))).frame(W, bar),
            windowMock(window.width, window.height).offset(window.x, top(window)),
            ui::LayerCanvas(frame->outline(), {outer.width, outer.height}).offset(outer.x, top(outer)),
            // The badge at the start of its dot's pulse, the dot at full opacity (a still picture would otherwise
            // show the pulse's far end, a quarter).
            ui::view(OverlayBadge{label, "run-1"})
                .environment(ui::env::reduceMotion, true)
                .frame(badge.width, badge.height)
                .offset(badge.x, top(badge)),
        };
        return ui::ZStack(std::move(layers), ui::Alignment::topLeading()).frame(W, H).clipped();
    });
}

}  // namespace overlay_previews
}  // namespace mv

UI_PREVIEW("PointerView/glide at 0, 0.06, 0.12 and 0.3 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::glide(); });
UI_PREVIEW("PointerView/click with its halo at 0.2, 0.36 and 0.5 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::click(false); });
UI_PREVIEW("PointerView/double click at 0.35, 0.5 and 0.7 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::click(true); });
UI_PREVIEW("PointerView/drag with its trail at 0.45, 0.7, 1.0 and 1.6 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::dragging(); });
UI_PREVIEW("PointerView/typing with the caret at 0.1, 0.3 and 0.7 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::typing(); });
UI_PREVIEW("PointerView/key combination at 0.25, 0.42 and 0.64 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::keys(); });
UI_PREVIEW("PointerView/scroll down at 0.15 and 0.3 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::scrolling("down"); });
UI_PREVIEW("PointerView/scroll right at 0.15 and 0.3 s", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::scrolling("right"); });
UI_PREVIEW("WindowFrame/badge above a window", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::framed(false); });
UI_PREVIEW("WindowFrame/badge inside a maximised window", platform::ui::Size{0, 0}, [] { return mv::overlay_previews::framed(true); });
