#pragma once
// Windows and panels: frames in screen coordinates (bottom left, y up), style, level, collection behaviour,
// visibility and ordering, key and main status, child windows, a delegate, content views.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/Responder.hpp"
#include "platform/appkit/Toolbar.hpp"
#include "platform/appkit/View.hpp"
#include "platform/ui/Style.hpp"

namespace platform::appkit {

struct Screen;
class Window;

namespace styleMask {
inline constexpr unsigned borderless = 0, titled = 1, closable = 2, miniaturizable = 4, resizable = 8;
inline constexpr unsigned utilityWindow = 1u << 4, nonactivatingPanel = 1u << 7, unifiedTitleAndToolbar = 1u << 12;
inline constexpr unsigned hudWindow = 1u << 13, fullScreen = 1u << 14, fullSizeContentView = 1u << 15;
}  // namespace styleMask

namespace collectionBehavior {
inline constexpr unsigned none = 0, canJoinAllSpaces = 1, moveToActiveSpace = 2, managed = 4, transient = 8;
inline constexpr unsigned stationary = 16, participatesInCycle = 32, ignoresCycle = 64, fullScreenPrimary = 128;
inline constexpr unsigned fullScreenAuxiliary = 256, fullScreenNone = 512;
}  // namespace collectionBehavior

namespace windowLevel {
inline constexpr int normal = 0, floating = 3, tornOffMenu = 3, modalPanel = 8, mainMenu = 24, status = 25;
inline constexpr int popUpMenu = 101, screenSaver = 1000, shielding = 2147483628;
}  // namespace windowLevel

enum class OrderingMode { below = -1, out = 0, above = 1 };
enum class SharingType { none, readOnly, readWrite };
enum class TitleVisibility { visible, hidden };
enum class ToolbarStyle { automatic, expanded, preference, unified, unifiedCompact };

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    virtual void windowDidBecomeKey(Window&) {}
    virtual void windowDidResignKey(Window&) {}
    virtual void windowDidMove(Window&) {}
    virtual void windowDidResize(Window&) {}
};

// Notification names on the default centre; the object is the Window*.
namespace notifications {
inline constexpr const char* windowDidBecomeKey = "NSWindowDidBecomeKeyNotification";
inline constexpr const char* windowDidResignKey = "NSWindowDidResignKeyNotification";
inline constexpr const char* windowWillClose = "NSWindowWillCloseNotification";
inline constexpr const char* windowDidMove = "NSWindowDidMoveNotification";
inline constexpr const char* windowDidResize = "NSWindowDidResizeNotification";
inline constexpr const char* windowDidChangeOcclusionState = "NSWindowDidChangeOcclusionStateNotification";
}  // namespace notifications

namespace testing {
void setOccluded(Window& window, bool occluded);
}

class Window : public Responder {
public:
    // contentRect: the content area in screen coordinates.
    Window(Rect contentRect, unsigned styleMask, bool deferred = false);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    static constexpr double titleBarHeight = 28;
    // Title bar and toolbar together: 28 without a toolbar; with a visible one 52 (unified), 38 (unified
    // compact) or 78 (title row above the items: preference, expanded, automatic).
    double chromeHeight() const;
    // The height the chrome takes from the content: none for an untitled window, full-size content, or a
    // content view that draws its own toolbar under the title bar.
    double contentInsetTop() const;

    // Geometry
    Rect frame() const { return m_frame; }
    // Kept within minSize/maxSize and contentMinSize/contentMaxSize; the origin stays.
    void setFrame(Rect frame, bool display = true, bool animate = false);
    void setFrameOrigin(Point origin);
    void setFrameTopLeftPoint(Point topLeft);
    Rect contentRectForFrame(Rect frame) const;
    Rect frameRectForContentRect(Rect content) const;
    Size contentSize() const { return contentRectForFrame(m_frame).size(); }
    void setContentSize(Size size);          // keeps the top-left corner
    std::optional<Size> minSize, maxSize, contentMinSize, contentMaxSize;
    void center();
    // The screen holding most of the frame (none when off every screen).
    std::optional<Screen> screen() const;
    int frameChanges() const { return m_frameChanges; }   // setFrame calls that changed the frame

    // The frame size within the window's size limits (content limits included).
    Size constrainedFrameSize(Size frameSize) const;
    // A frame within the size limits that lies inside the visible frame of the screen holding most of it.
    Rect constrainedToScreens(Rect frame) const;

    // Frame autosave under the user defaults "NSWindow Frame <name>". A restored frame is kept within the size
    // limits and moved onto a screen.
    bool setFrameUsingName(const std::string& name);
    void setFrameAutosaveName(const std::string& name);
    const std::string& frameAutosaveName() const { return m_autosave; }

    // Style and appearance
    unsigned styleMask() const { return m_style; }
    void setStyleMask(unsigned mask) { m_style = mask; }
    bool isTitled() const { return (m_style & styleMask::titled) != 0; }
    bool isNonactivatingPanel() const { return (m_style & styleMask::nonactivatingPanel) != 0; }
    std::string title;
    TitleVisibility titleVisibility = TitleVisibility::visible;
    bool titlebarAppearsTransparent = false;
    bool standardButtonsHidden = false;
    ToolbarStyle toolbarStyle = ToolbarStyle::automatic;
    bool isOpaque = true;
    ui::Color backgroundColor = ui::Color::white(0.96);
    bool hasShadow = true;
    // A window that is not opaque keeps the shadow worked out from its content until this is called: after a
    // move or a change of shape the old one would stay where the window was. The frame it was last worked out
    // at, and how often.
    void invalidateShadow() {
        m_shadowFrame = frame();
        ++m_shadowInvalidations;
    }
    std::optional<Rect> shadowFrame() const { return m_shadowFrame; }
    int shadowInvalidations() const { return m_shadowInvalidations; }
    double alphaValue = 1;
    bool isReleasedWhenClosed = false;
    bool isMovableByWindowBackground = false;
    bool hidesOnDeactivate = false;
    bool animationsEnabled = true;
    SharingType sharingType = SharingType::readOnly;
    int level = windowLevel::normal;
    unsigned collectionBehavior = collectionBehavior::none;
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    void setIgnoresMouseEvents(bool v) { m_ignoresMouse = v; ++m_ignoresMouseSets; }
    int ignoresMouseEventsSets() const { return m_ignoresMouseSets; }
    bool deferred() const { return m_deferred; }
    virtual std::string className() const { return "NSWindow"; }

    // Toolbar. Setting one keeps the content size and the top-left corner.
    Toolbar* toolbar() const { return m_toolbar.get(); }
    void setToolbar(std::shared_ptr<Toolbar> toolbar);
    // Each visible item's frame in screen coordinates, in item order.
    std::vector<std::pair<ToolbarItem*, Rect>> toolbarItemFrames() const;

    // Content
    View* contentView() const { return m_content.get(); }
    void setContentView(std::shared_ptr<View> view);
    // First responder: a view of this window, or none (the window itself).
    View* firstResponder() const { return m_firstResponder; }
    bool makeFirstResponder(View* view);

    // Key and main
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    bool isKeyWindow() const;
    bool isMainWindow() const;
    void makeKeyWindow();
    void makeKeyAndOrderFront();
    virtual bool performKeyEquivalent(const Event& e);

    // Visibility and ordering
    bool isVisible() const { return m_visible; }
    void orderFront();
    void orderFrontRegardless();             // in front, without activating the application or becoming key
    void orderBack();
    void orderOut();                         // hides without the close notifications
    void orderWindow(OrderingMode mode, Window* relativeTo);
    void close();                            // willClose, then hidden; kept unless released when closed
    void performClose();
    void miniaturize();
    bool isMiniaturized() const { return m_miniaturized; }
    void zoom();
    bool isZoomed() const { return m_zoomed; }
    bool occlusionVisible() const { return m_occlusionVisible; }
    // Spaces: a window lives on the space where it was first ordered front (moveToActiveSpace: the latest),
    // unless it joins all spaces; in another application's full-screen space only full-screen auxiliary
    // windows that join all spaces show. Windows off the active space are visible but not on screen.
    bool isOnActiveSpace() const;
    int space() const { return m_space; }

    // Child windows follow their parent's moves and are ordered right next to it.
    void addChildWindow(Window* child, OrderingMode mode);
    void removeChildWindow(Window* child);
    const std::vector<Window*>& childWindows() const { return m_children; }
    Window* parentWindow() const { return m_parent; }
    OrderingMode childOrdering() const { return m_childOrdering; }

    WindowDelegate* delegate = nullptr;
    int windowNumber() const { return m_number; }

    // Converting between window (content) and screen coordinates.
    Point convertToScreen(Point windowPoint) const;
    Rect convertToScreen(Rect windowRect) const;
    Point convertFromScreen(Point screenPoint) const;

    bool respondsTo(const std::string& action) const override;
    bool perform(const std::string& action, const void* sender) override;

private:
    friend class Application;
    friend struct WindowServerAccess;
    friend void testing::setOccluded(Window&, bool);
    void layoutContent(Size oldSize);
    Rect m_frame;
    unsigned m_style;
    bool m_deferred;
    bool m_visible = false;
    bool m_miniaturized = false, m_zoomed = false, m_occlusionVisible = false;
    bool m_ignoresMouse = false;
    int m_ignoresMouseSets = 0;
    std::optional<Rect> m_shadowFrame;
    int m_shadowInvalidations = 0;
    int m_frameChanges = 0;
    int m_space = 0;   // 0: not yet on any
    void takeSpace();
    std::shared_ptr<View> m_content;
    std::shared_ptr<Toolbar> m_toolbar;
    View* m_firstResponder = nullptr;
    std::vector<Window*> m_children;
    Window* m_parent = nullptr;
    OrderingMode m_childOrdering = OrderingMode::above;
    std::string m_autosave;
    int m_number;
    std::optional<Rect> m_unzoomed;
};

class Panel : public Window {
public:
    using Window::Window;
    bool isFloatingPanel() const { return m_floating; }
    void setFloatingPanel(bool v) { m_floating = v; if (v) level = windowLevel::floating; }
    bool becomesKeyOnlyIfNeeded = false;
    bool worksWhenModal = false;
    bool canBecomeMainWindow() const override { return false; }
    std::string className() const override { return "NSPanel"; }

private:
    bool m_floating = false;
};

}  // namespace platform::appkit
