#pragma once
// Small application views shared by several windows: the inline failure line, another application's icon,
// the reveal-in-file-manager button and the area from which the application's own bundle is dragged.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct VondErrorLine {
    std::string text;
    std::function<void()> retry;

    // The sentence without its standard retry advice (unchanged when it has none, or is nothing else).
    static std::string withoutRetry(const std::string& text);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// What these views need of the desktop that the window layer does not offer yet: icon images, cursors and
// dragging sessions. The application fills them at launch; until then icons are absent and drags do nothing.
namespace AppShellHooks {
enum class Cursor { arrow, openHand, closedHand };
struct DragRequest {
    std::string fileURL;         // the pasteboard content
    std::string iconPath;        // whose file-manager icon is shown
    platform::ui::Rect imageFrame;   // in the view's coordinates
};
// An image file showing the icon of the application with this bundle identifier; none set: bundleIcon.
inline std::function<std::optional<std::string>(const std::string& bundleId)> appIcon;
// The installed application's own icon (its CFBundleIconFile, else AppIcon, as a PNG in its resources).
std::optional<std::string> bundleIcon(const std::string& bundleId);
// A file URL of a path, escaped ("file:///Applications/Mirravel%20Vond.app").
std::string fileURL(const std::string& path);
inline std::function<void(Cursor)> setCursor;
// Starts a dragging session with one item; false when none could start.
inline std::function<bool(const DragRequest&)> beginDrag;
// The application's own bundle path.
std::string ownBundlePath();
}  // namespace AppShellHooks

struct AppIcon {
    std::optional<std::string> bundleId;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const AppIcon&) const = default;
};

// Asks the file system on every draw, so it has no == (an equal path must not keep an old answer).
struct RevealInFinderButton {
    std::string path;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// The window-layer view under AppBundleDragSource: hover and press tracking, and one drag per press.
class DragView : public platform::ui::PlatformView {
public:
    enum class Operation : unsigned { none = 0, copy = 1, link = 2, generic = 4 };
    std::function<void(bool)> onHover = [](bool) {};
    std::optional<platform::ui::Point> downAt;

    std::string kind() const override { return "DragView"; }
    void mouseEntered();
    void mouseExited();
    void mouseDown(platform::ui::Point inWindow);
    void mouseUp();
    // Starts a session once the pointer is more than 3 points from the press; true when one started.
    bool mouseDragged(platform::ui::Point inWindow, platform::ui::Point inView);
    // Copy, link and generic outside the application; nothing inside it.
    static unsigned sourceOperations(bool outsideApplication);
    int sessionsStarted = 0;
};

struct AppBundleDragSource {
    platform::ui::Binding<bool> hover;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
