// A window drawn again after a change draws only the squares around what changed, and those squares laid over
// the picture it had make exactly the picture a whole drawing makes now, byte for byte: where a part moved or went,
// a text changed, a list scrolled, a thick line reaches far past its frame, an unchanged shadow reaches into the
// squares from outside them, the change lies under glass, or inside a translucent group. The desktop then holds
// that same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/View.hpp"
#include "tests/platform/appkit/OneScreenDesktop.hpp"

namespace {

struct RedrawCase {
    const char* name;
    std::function<pui::View(int step)> content;
    // What changes it, when not a new content: done to the window's host after the first drawing.
    std::function<void(pui::Host&)> change = {};
};

pui::View redrawGround(pui::View v) { return pui::ZStack({pui::ColorView(pui::Color::white(1)), std::move(v)}, pui::Alignment::topLeading()).frame(320, 240); }

const std::vector<RedrawCase>& redrawCases() {
    static const std::vector<RedrawCase> all = {
        {"a square moves",
         [](int step) {
             return redrawGround(pui::Rectangle().fill(pui::Color::rgb(0.9, 0.2, 0.1)).frame(20, 20).offset(40 + step * 30, 60));
         }},
        {"a text changes",
         [](int step) {
             return redrawGround(pui::VStack(pui::HAlign::leading, 6,
                                       {pui::Text("Kept above"), pui::Text(step ? "Synced 12 minutes ago" : "Synced 11 minutes ago"),
                                        pui::Text("Kept below")})
                               .padding(20));
         }},
        {"a shadow reaches into the changed squares from outside them",
         [](int step) {
             return redrawGround(pui::HStack(pui::VAlign::top, 0,
                                       {pui::RoundedRectangle(8).fill(pui::Color::rgb(0.2, 0.5, 0.9)).frame(60, 60)
                                            .shadow(pui::Color::black().opacity(0.6), 10, 40, 8),
                                        pui::Spacer().frame(70, 10), pui::Text(step ? "Two" : "One").frame(40, 20)})
                               .padding(20));
         }},
        {"a text changes under glass",
         [](int step) {
             return redrawGround(pui::ZStack({pui::Text(step ? "Behind the glass, after" : "Behind the glass").frame(200, 40),
                                        pui::ColorView(pui::Color::clear()).frame(160, 30).glassEffect(pui::RoundedRectangle(10))})
                               .offset(30, 80));
         }},
        {"a translucent group's content changes",
         [](int step) {
             return redrawGround(pui::VStack({pui::Text("Faded"), pui::Text(step ? "Faded 2" : "Faded 1"),
                                        pui::Circle().fill(pui::Color::rgb(0.1, 0.7, 0.3)).frame(24, 24)})
                               .opacity(0.55)
                               .offset(180, 120));
         }},
        {"its list scrolls",
         [](int) {
             std::vector<pui::View> rows;
             for (int i = 0; i < 6; ++i) rows.push_back(pui::Text("Row " + std::to_string(i)).frame(100, 20));
             return redrawGround(pui::ScrollView(pui::VStack(rows)).frame(110, 60).offset(40, 40));
         },
         [](pui::Host& host) { ASSERT_TRUE(host.scrollTo(pui::byText("Row 2"))); }},
        {"a badge goes",
         [](int step) {
             std::vector<pui::View> row = {pui::Text("Inbox")};
             if (!step) row.push_back(pui::Circle().fill(pui::Color::rgb(0.9, 0.1, 0.1)).frame(14, 14));
             return redrawGround(pui::HStack(pui::VAlign::center, 6, row).padding(30));
         }},
        // Half the line past its frame, out of the squares around the frame.
        {"a thick stroke's colour changes",
         [](int step) {
             return redrawGround(pui::Rectangle()
                                     .stroke(step ? pui::Color::rgb(0.1, 0.3, 0.9) : pui::Color::rgb(0.9, 0.3, 0.1), 100)
                                     .frame(20, 20)
                                     .offset(144, 96));
         }},
    };
    return all;
}

// Bytes that differ between two pictures of a size, and where the first one is.
std::string pictureDifferences(const ak::WindowPixels& a, const ak::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i] && count++ == 0) first = i;
    if (!count) return "";
    const size_t pixel = first / 4;
    return std::to_string(count) + " bytes, the first at pixel (" + std::to_string(pixel % size_t(a.width)) + ", " +
           std::to_string(pixel / size_t(a.width)) + ")";
}

// A desktop large enough for a window drawn again in part, with the window server started on it.
std::unique_ptr<dk::Desktop> startedDesktop() {
    auto desk = appkit_test::oneScreenDesktop(1600, 1000);
    ak::WindowServer::shared().start(desk.get());
    return desk;
}

void layOverPicture(ak::WindowPixels& picture, const std::map<size_t, std::string>& squares) {
    const ak::detail::Squares grid{picture.width, picture.height};
    for (const auto& [i, px] : squares) {
        const ak::PixelRect r = grid.at(i);
        for (int row = 0; row < r.height; ++row)
            std::copy_n(px.data() + size_t(row) * size_t(r.width) * 4, size_t(r.width) * 4,
                        picture.rgba.data() + (size_t(r.y + row) * size_t(picture.width) + size_t(r.x)) * 4);
    }
}

TEST(PartialRedraw, TheChangedSquaresOverTheOldPictureMakeTheNewOneExactly) {
    t::Stage stage;
    t::setScreens({ak::Screen::make({0, 0, 800, 600}, 25, "Built-in", 2)});
    for (const double scale : {1.0, 2.0})
        for (const auto& c : redrawCases()) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(int(scale)));
            ak::Window w({100, 100, 320, 240}, ak::styleMask::titled);
            w.title = "Overview";
            auto hosting = std::make_shared<ak::HostingView>(c.content(0));
            w.setContentView(hosting);
            auto before = ak::detail::windowParts(w);
            ak::WindowPixels picture = ak::detail::drawWindowPixels(w, scale);
            if (c.change) c.change(hosting->host());
            else hosting->setRootView(c.content(1));
            auto after = ak::detail::windowParts(w);
            ASSERT_TRUE(before && after);
            auto squares = ak::detail::redrawSquares(w, scale, *before, *after);
            if (!squares) {
                ADD_FAILURE() << "drawn whole, not in part";
                continue;
            }
            EXPECT_FALSE(squares->empty());
            layOverPicture(picture, *squares);
            EXPECT_EQ(pictureDifferences(picture, ak::detail::drawWindowPixels(w, scale)), "");
            // Drawn again as it is, nothing changed.
            auto same = ak::detail::redrawSquares(w, scale, *after, *ak::detail::windowParts(w));
            ASSERT_TRUE(same);
            EXPECT_TRUE(same->empty());
        }
}

// The view layer's own previews, in a window: each change drawn in part is the whole picture.
TEST(PartialRedraw, EveryPreviewOfTheViewLayerDrawnInPartIsTheWholePicture) {
    t::Stage stage;
    ASSERT_GT(pui::layerSampleCount(), 0);
    int checked = 0;
    for (const auto& p : pui::Previews::sorted()) {
        if (p.file.find("/platform/") == std::string::npos) continue;
        EXPECT_EQ(t::partialRedrawDifference(p), "") << p.name;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Through the window server: each change reaches the desktop as the squares around it, and the desktop's picture
// of the window is the whole drawing's.
TEST(PartialRedraw, TheDesktopHoldsTheWholeDrawingAfterEachPartialOne) {
    t::Stage stage;
    auto desk = startedDesktop();
    ak::WindowServer& server = ak::WindowServer::shared();
    const auto& c = redrawCases()[1];
    // Large enough to be drawn again in part.
    ak::Window w({100, 100, 800, 700}, ak::styleMask::borderless);
    auto hosting = std::make_shared<ak::HostingView>(c.content(0));
    w.setContentView(hosting);
    w.orderFront();
    platform::loop::RunLoop::main().drain();
    server.commit();
    const int inPart = server.partDrawings();
    hosting->setRootView(c.content(1));
    platform::loop::RunLoop::main().drain();
    server.commit();
    EXPECT_EQ(server.partDrawings(), inPart + 1);
    auto number = server.numberOf(w);
    ASSERT_TRUE(number);
    int lastRegions = -1;
    const Json log = *desk->call("test.log", Json::object());
    for (const auto& e : log)
        if (e["kind"] == "windowDraw") lastRegions = e["regions"].get<int>();
    EXPECT_GE(lastRegions, 1);
    EXPECT_LE(lastRegions, 2) << "the squares of the changed line, not the window";
    dk::CaptureRequest req;
    req.window = *number;
    req.width = 800;
    req.height = 700;
    auto shot = desk->screenshot(req, nullptr);
    ASSERT_TRUE(shot);
    const ak::WindowPixels whole = ak::detail::drawWindowPixels(w, 1);
    ASSERT_EQ(shot->rgba.size(), whole.rgba.size());
    EXPECT_EQ(pictureDifferences(ak::WindowPixels{shot->width, shot->height, shot->rgba}, whole), "");
    server.stop();
}

// A drawing the desktop refused leaves it holding another picture than the window's: the window is sent whole
// as soon as the desktop takes pictures again, and a later change drawn in part lies over the right picture, never
// over an older one or over nothing. While the desktop refuses, it is not drawn again and again.
TEST(PartialRedraw, AfterARefusedDrawingTheWindowIsSentWholeAndLaterPartsFit) {
    struct Case {
        const char* name;
        bool first;   // the very first picture is refused, not a later one
        std::function<void(ak::Window&)> refusedChange;
    };
    auto square = [](int step) {
        return pui::ZStack({pui::ColorView(pui::Color::white(1)),
                            pui::Rectangle().fill(pui::Color::rgb(0.9, 0.2, 0.1)).frame(40, 40).offset(60 + step * 200, 80 + step * 150)},
                           pui::Alignment::topLeading())
            .frame(800, 700);
    };
    std::shared_ptr<ak::HostingView> hosting;
    const std::vector<Case> cases = {
        {"a drawing in part refused", false, [&](ak::Window&) { hosting->setRootView(square(1)); }},
        {"a whole drawing refused", false,
         [&](ak::Window& w) {
             w.title = "Drawn whole";   // what the window's drawing depends on, so it is drawn whole
             hosting->setRootView(square(1));
         }},
        {"the first picture refused", true, [](ak::Window&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t::Stage stage;
        auto desk = startedDesktop();
        ak::WindowServer& server = ak::WindowServer::shared();
        auto settle = [&] {
            platform::loop::RunLoop::main().drain();
            server.commit();
            platform::loop::RunLoop::main().drain();
        };
        auto refuse = [&](bool on) {
            ASSERT_TRUE(desk->call("test.set", Json{{"key", "answers"},
                                                    {"value", on ? Json{{"windows.draw", {{"error", "busy"}}}} : Json::object()}}));
        };
        ak::Window w({100, 100, 800, 700}, ak::styleMask::borderless);
        hosting = std::make_shared<ak::HostingView>(square(0));
        w.setContentView(hosting);
        if (c.first) refuse(true);
        w.orderFront();
        settle();
        if (!c.first) {
            refuse(true);
            c.refusedChange(w);
            settle();
        }
        const int refused = server.drawings();
        for (int i = 0; i < 3; ++i) settle();
        EXPECT_LE(server.drawings(), refused + 1) << "drawn again and again while the desktop refuses";
        refuse(false);
        settle();
        // A change in part, far from the square's earlier places.
        hosting->setRootView(square(2));
        settle();
        auto number = server.numberOf(w);
        ASSERT_TRUE(number);
        dk::CaptureRequest req;
        req.window = *number;
        req.width = 800;
        req.height = 700;
        auto shot = desk->screenshot(req, nullptr);
        ASSERT_TRUE(shot);
        EXPECT_EQ(pictureDifferences(ak::WindowPixels{shot->width, shot->height, shot->rgba}, ak::detail::drawWindowPixels(w, 1)), "");
        server.stop();
        hosting.reset();
    }
}

}  // namespace

// A picture's bytes are kept for the next picture of about their size: a picture drawn in them is the picture
// fresh bytes make, whatever they held (another window's picture of other sides, or bytes never cleared).
TEST(PartialRedraw, APictureDrawnInKeptBytesHoldsNothingOfWhatTheyHeld) {
    t::Stage stage;
    ak::Window red({0, 0, 400, 300}, ak::styleMask::borderless);
    red.backgroundColor = pui::Color::rgb(0.9, 0.1, 0.1);
    ak::Window dot({0, 0, 300, 400}, ak::styleMask::borderless);
    dot.isOpaque = false;
    dot.backgroundColor = pui::Color::clear();
    dot.setContentView(std::make_shared<ak::HostingView>(
        pui::ZStack({pui::Circle().fill(pui::Color::rgb(0.1, 0.3, 0.9)).frame(20, 20)}, pui::Alignment::topLeading()).frame(300, 400)));
    // Only the dot is drawn, some 300 pixels of 120000: the rest is clear, as in fresh bytes.
    auto drawnPixels = [](const ak::WindowPixels& p) {
        int drawn = 0;
        for (size_t i = 0; i + 4 <= p.rgba.size(); i += 4) drawn += std::memcmp(p.rgba.data() + i, "\0\0\0\0", 4) != 0;
        return drawn;
    };
    struct Case {
        const char* name;
        std::function<std::string()> held;
    };
    const Case cases[] = {
        {"another window's picture, of the same bytes and other sides", [&] { return ak::detail::drawWindowPixels(red, 1).rgba; }},
        {"bytes never cleared, a little more than the picture needs",
         [] { return std::string(size_t(300) * 400 * 4 + 4000, '\xff'); }},
    };
    ak::WindowPixels first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string held = c.held();
        ASSERT_EQ(std::count(held.begin(), held.begin() + 4096, '\0'), 0) << "the bytes hold something";
        const size_t size = held.capacity();
        ak::detail::givePixels(std::move(held));
        const size_t kept = ak::detail::keptPixelBytes();
        ASSERT_GE(kept, size) << "kept";
        ak::WindowPixels p = ak::detail::drawWindowPixels(dot, 1);
        EXPECT_LE(ak::detail::keptPixelBytes(), kept - size) << "the picture was drawn in the kept bytes";
        ASSERT_EQ(p.width, 300);
        ASSERT_EQ(p.height, 400);
        ASSERT_EQ(p.rgba.size(), size_t(300) * 400 * 4);
        EXPECT_GT(drawnPixels(p), 250);
        EXPECT_LT(drawnPixels(p), 500);
        if (first.rgba.empty()) first = p;
        else EXPECT_EQ(pictureDifferences(first, p), "");
    }
}

// What is kept of pictures' bytes stays bounded however many are given back, of whatever sizes.
TEST(PartialRedraw, TheKeptBytesOfPicturesAreBounded) {
    for (int i = 0; i < 40; ++i) ak::detail::givePixels(std::string(size_t(100 + i * 23) << 10, '\x7f'));
    EXPECT_LE(ak::detail::keptPixelBytes(), size_t(3) << 20);
    ak::detail::givePixels(std::string(size_t(2) << 20, '\x7f'));
    EXPECT_LE(ak::detail::keptPixelBytes(), size_t(3) << 20);
}
