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

// Other applications' windows laid once, over the desktop's own backdrop, into one picture of the whole
// screen, for a picture redrawn again and again while they stay as they are: each window's pixels can go as
// soon as they are laid in, the layer is kept deflated, and a redraw starts from it inflated into the kept
// picture instead of painting the desktop and converting every window again.
class SnapshotLayer {
public:
    SnapshotLayer();
    ~SnapshotLayer();
    SnapshotLayer(const SnapshotLayer&) = delete;
    SnapshotLayer& operator=(const SnapshotLayer&) = delete;

    // Starts again, empty, the size of the screens as they are now at the scale.
    void reset(double scale = 1);
    // Lays a window over what is there, as snapshotPNG would draw it beneath.
    void add(const SnapshotBackdrop& window);
    // Gives the pixels back; an empty layer draws nothing.
    void clear();
    bool isEmpty() const;

private:
    friend std::string snapshotPNG(const Application&, const SnapshotLayer&, double);
    struct State;
    std::unique_ptr<State> m;
};

std::string snapshotPNG(const Application& app, const SnapshotLayer& beneath, double scale = 1);

// A preview of the whole stand-in screen, for pictures of windows with their chrome: `arrange` puts this
// application's windows and status items up, worded in the preview's language, and returns what keeps them;
// the screen is pictured once per language and what was kept is released at once.
ui::View screenPreview(std::function<std::shared_ptr<void>(ui::Language)> arrange);

}  // namespace platform::appkit
