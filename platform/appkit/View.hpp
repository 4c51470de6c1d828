#pragma once
// Platform views: a frame in the parent's coordinates (bottom left, y up), subviews, autoresizing, and the
// hosting view that carries a declarative root (ui::Host) into a window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Event.hpp"
#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/Responder.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Keys.hpp"

namespace platform::appkit {

class Window;

enum class AutoresizingMask : unsigned {
    none = 0, minXMargin = 1, widthSizable = 2, maxXMargin = 4, minYMargin = 8, heightSizable = 16, maxYMargin = 32
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b) { return AutoresizingMask(unsigned(a) | unsigned(b)); }
constexpr bool has(AutoresizingMask s, AutoresizingMask f) { return (unsigned(s) & unsigned(f)) != 0; }

class View : public Responder {
public:
    explicit View(Rect frame = {});
    ~View() override;

    Rect frame() const { return m_frame; }
    virtual void setFrame(Rect frame);
    void setFrameSize(Size size) { setFrame({m_frame.x, m_frame.y, size.width, size.height}); }
    Rect bounds() const { return {0, 0, m_frame.width, m_frame.height}; }
    AutoresizingMask autoresizingMask = AutoresizingMask::none;
    bool autoresizesSubviews = true;
    bool isHidden = false;

    void addSubview(std::shared_ptr<View> view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    View* superview() const { return m_superview; }
    Window* window() const;

    // This view's point in the window's content coordinates (bottom left).
    Point convertToWindow(Point p) const;
    Rect convertToWindow(Rect r) const;

    virtual Size intrinsicContentSize() const { return {-1, -1}; }   // -1: none
    virtual void invalidateIntrinsicContentSize() {}
    virtual bool acceptsFirstMouse(const Event*) const { return false; }
    // As a window's content: it reaches under the title bar and draws its own toolbar there.
    virtual bool drawsToolbarUnderTitlebar() const { return false; }
    // Deepest visible view at a point of this view's superview coordinates.
    virtual View* hitTest(Point pointInSuperview);
    // A click delivered to this view at a point of its own coordinates (bottom left).
    virtual bool mouseDown(const Event&, Point) { return false; }
    // After a mouse down that this view took and asked to follow (it made itself the mouse tracker): the moves
    // with the button held and the release, wherever the pointer is, at points of its own coordinates.
    virtual bool mouseDragged(const Event&, Point) { return false; }
    virtual bool mouseUp(const Event&, Point) { return false; }
    // The view that follows the pointer until the button goes up, if any (cleared when it goes away).
    static View* mouseTracker();
    static void setMouseTracker(View* view);
    // A wheel's turn over this view at a point of its own coordinates; whether it scrolled (else it goes to the
    // superview).
    virtual bool scrollWheel(const Event&, Point) { return false; }
    virtual bool keyDown(const Event&) { return false; }
    virtual bool performKeyEquivalent(const Event&) { return false; }
    // Draws itself (not the subviews) into a cairo context whose user space is this view's bounds with y down.
    virtual void draw(void* cairoContext) const { (void)cairoContext; }
    virtual std::string className() const { return "NSView"; }
    // The window's visibility, screen or frame may have changed: told to every view of the window.
    virtual void windowStateChanged();

private:
    friend class Window;
    void resizeSubviews(Size oldSize);
    Rect m_frame;
    std::vector<std::shared_ptr<View>> m_subviews;
    View* m_superview = nullptr;
    Window* m_window = nullptr;   // set on the content view only
};

// A declarative root in a window. Its intrinsic size is the root's fitting size; when the tree changes and
// that size differs, it invalidates its intrinsic content size.
class HostingView : public View {
public:
    explicit HostingView(ui::View rootView, Rect frame = {});
    ~HostingView() override;

    ui::Host& host() { return *m_host; }
    void setRootView(ui::View root);
    Size fittingSize();
    Size intrinsicContentSize() const override;
    void invalidateIntrinsicContentSize() override;
    void setFrame(Rect frame) override;
    // A press on a drag gesture of the tree waits for its moves and release (the view becomes the mouse tracker);
    // any other press is a click at once.
    bool mouseDown(const Event& e, Point p) override;
    bool mouseDragged(const Event& e, Point p) override;
    bool mouseUp(const Event& e, Point p) override;
    // A drag from elsewhere over the view (p in its own coordinates): the declarative tree's drop destinations
    // are told (true when one takes the items); performDrop lets go there and answers the destination's answer.
    bool draggingUpdated(Point p, const std::vector<ui::ItemProvider>& items);
    void draggingExited();
    bool performDrop(Point p, const std::vector<ui::ItemProvider>& items);
    // The tree's scroll views take the wheel; keys no control takes scroll the focused one, and Tab moves the
    // keyboard focus.
    bool scrollWheel(const Event& e, Point p) override;
    bool keyDown(const Event& e) override;
    bool performKeyEquivalent(const Event& e) override;
    void draw(void* cairoContext) const override;
    std::string className() const override { return "NSHostingView"; }
    // Scene bridging of toolbars: the root's toolbar content becomes the window's toolbar. The stand-in draws
    // it as the top strip of the content, which then reaches under the title bar, with room for the window's
    // buttons at its leading edge.
    void setSceneBridgingToolbars(bool bridging);
    bool sceneBridgingToolbars() const { return m_bridgesToolbars; }
    bool drawsToolbarUnderTitlebar() const override { return m_bridgesToolbars; }
    // The editing commands (undo:, copy:, paste: ...) reach the content through this, when set.
    std::function<bool(const std::string& action)> editingHandler;
    bool respondsTo(const std::string& action) const override;
    bool perform(const std::string& action, const void* sender) override;

    int invalidations() const { return m_invalidations; }
    void windowStateChanged() override;

    // While the window is ordered out a change only marks the tree stale: it is resolved, laid out and drawn
    // once when the window is shown again (queries and size questions still resolve it on demand). Off by
    // default: a hidden tree's onChange and onAppear then wait for the show.
    bool defersWhileOrderedOut = false;
    bool isStale() const { return m_stale; }

private:
    void layoutHost() const;
    void refresh();
    void refreshAtTurnEnd();
    bool orderedOut() const;
    void takeFocusFromTree();
    void followReduceMotion();
    std::unique_ptr<ui::Host> m_host;
    mutable Size m_lastFitting{-1, -1};
    int m_invalidations = 0;
    bool m_stale = false;
    bool m_refreshQueued = false;
    std::shared_ptr<HostingView*> m_self = std::make_shared<HostingView*>(this);   // for the turn's end
    bool m_bridgesToolbars = false;
    platform::observe::Cancellable m_screens;
    platform::observe::Cancellable m_accessibility;
};

// A hosting view whose first click into an inactive window acts, and that reports size changes.
class FirstMouseHostingView : public HostingView {
public:
    using HostingView::HostingView;
    std::function<void()> onSizeChange;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void invalidateIntrinsicContentSize() override {
        HostingView::invalidateIntrinsicContentSize();
        if (onSizeChange) onSizeChange();
    }
};

}  // namespace platform::appkit
