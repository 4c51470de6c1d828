#pragma once
// The picture of the stand-in screen with other applications' windows beneath this application's own, as the
// stand-in desktop draws them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.hpp"
#include "platform/ui/View.hpp"

namespace platform::appkit {

class Application;

struct SnapshotBackdrop {
    Rect frame;            // screen coordinates (origin at the bottom left), as a window's frame
    int width = 0;         // pixels of rgba
    int height = 0;
    std::string rgba;      // width * height * 4 bytes, rows top first, not premultiplied
};

// Back to front: the first is drawn first. A backdrop whose bytes do not match its size is left out. Made for
// a picture written again and again: quick to encode rather than small.
std::string snapshotPNG(const Application& app, const std::vector<SnapshotBackdrop>& beneath, double scale = 1);

// A preview of the whole stand-in screen, for pictures of windows with their chrome: `arrange` puts this
// application's windows and status items up, worded in the preview's language, and returns what keeps them;
// the screen is pictured once per language and what was kept is released at once.
ui::View screenPreview(std::function<std::shared_ptr<void>(ui::Language)> arrange);

}  // namespace platform::appkit
