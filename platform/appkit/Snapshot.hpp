#pragma once
// What this application shows on the screen, drawn as the window server gets it: each window (its chrome and
// content, transparent where its corners are rounded), an open menu and a status item's button, each at a
// scale (pixels a point). Shadows, frosted grounds, the menu bar and the windows' order are the window
// server's (platform/desktop/draw).
#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/Geometry.hpp"
#include "platform/ui/Painted.hpp"
#include "platform/ui/View.hpp"

namespace platform::appkit {

class Menu;
class StatusItem;
class Window;

// Straight RGBA, rows top first.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::string rgba;
};

// A part of a picture, in pixels from its top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

namespace detail {
// The pictures are compared, sent and drawn again by squares of this many pixels a side.
inline constexpr int kSquare = 64;
// The squares of kSquare a picture of a size is cut into, row by row: where square i lies.
struct Squares {
    int width = 0, height = 0;
    int columns() const { return (width + kSquare - 1) / kSquare; }
    size_t count() const { return size_t(columns()) * size_t((height + kSquare - 1) / kSquare); }
    PixelRect at(size_t i) const {
        const int x = int(i % size_t(columns())) * kSquare, y = int(i / size_t(columns())) * kSquare;
        return {x, y, std::min(kSquare, width - x), std::min(kSquare, height - y)};
    }
};

// The pixel size of a window's picture of a size in points at a scale; none past the largest picture.
std::optional<std::pair<int, int>> pictureSize(double width, double height, double scale);

WindowPixels drawWindowPixels(const Window& window, double scale);
// Only a part of the window's picture, exactly as the whole picture has it there: drawn `margin` pixels wider
// (the reach of what is drawn around it), then cut to the part.
WindowPixels drawWindowPixels(const Window& window, double scale, const PixelRect& part, int margin);
// What the window's content draws where, in points from the top left of its picture; none when some view
// draws by itself (what it draws could be anywhere). The chrome is not in it.
std::optional<ui::PaintedParts> windowParts(const Window& window);
// The squares of the window's picture that changed from what its content drew before (`before`) to what it draws
// now (`after`), drawn again (by square number, straight RGBA rows of the square's own width): over the picture
// drawn before they make the picture drawn whole now. None when it is drawn whole (what changed cannot be told,
// or most of it did); none of them when nothing did.
std::optional<std::map<size_t, std::string>> redrawSquares(const Window& window, double scale, const ui::PaintedParts& before,
                                                           const ui::PaintedParts& after);
Size menuSize(const Menu& menu);
WindowPixels drawMenuPixels(const Menu& menu, double scale);
// The item drawn at a height from the menu's top; none on a separator, the padding or past the end.
class MenuItem* menuItemAt(const Menu& menu, double fromTop);
WindowPixels drawStatusItemPixels(StatusItem& item, double scale);
// A picture's bytes, done with (sent, or cut up): kept for the next picture of about their size (any thread).
void givePixels(std::string&& rgba);
// The bytes kept so, for now.
size_t keptPixelBytes();
}  // namespace detail

// A preview of the whole stand-in screen, for pictures of windows with their chrome: `arrange` puts this
// application's windows and status items up, worded in the preview's language, and returns what keeps them;
// the screen is pictured once per language (on a desktop of its own, as the window server composes it) and
// what was kept is released at once.
ui::View screenPreview(std::function<std::shared_ptr<void>(ui::Language)> arrange);

}  // namespace platform::appkit
