#pragma once
// A picture of the stand-in screen for runs without a display: the other applications' windows as the
// desktop draws them, then the menu bar with the status item, the open menu and every visible window by level,
// written to a PNG at most once a second after something on screen changed (a window's place, order or title,
// the status item's mark, count or tool tip, an open menu, or whatever marks it as changed). The other
// applications' windows are laid once into one kept layer beneath our own, and captured and laid again only
// when the desktop's window list says something of them changed (which windows, their order, place, owner,
// size, title or alpha; their moving alone does not redraw).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Snapshot.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/ui/View.hpp"

namespace platform::appkit {
class StatusItem;
}  // namespace platform::appkit

namespace mv {

class LiveScreen {
public:
    explicit LiveScreen(std::string path);
    // Something drawn inside a window changed: the next check redraws.
    void markChanged() { m_changed = true; }
    // What the screen shows now, reduced to one number.
    static uint64_t fingerprint();
    int writes() const { return m_writes; }
    // Captures asked of the desktop so far.
    int captures() const { return m_captureCount; }
    void check();

    // A preview of the whole screen: `arrange` puts windows up while the application's language is the
    // preview's (its own texts and the library's), and returns what keeps them until the picture is taken.
    static platform::ui::View preview(std::function<std::shared_ptr<void>(bool chinese)> arrange);
    // The status item with the mark, and the waiting count beside it when there is one, for a preview.
    static std::shared_ptr<platform::appkit::StatusItem> previewMark(int waiting);

private:
    void layBackdrop();

    std::string m_path;
    platform::appkit::SnapshotLayer m_layer;
    uint64_t m_layerKey = 0;   // the window list the layer was laid from; 0 when it must be laid again
    int m_captureCount = 0;
    platform::loop::Timer m_timer;
    uint64_t m_last = 0;
    bool m_changed = true;
    int m_writes = 0;
    bool m_failing = false;   // the last write failed (and was logged)
};

}  // namespace mv
