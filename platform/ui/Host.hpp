#pragma once
// A host holds a root view, its environment and the view-local state; it resolves, lays out, draws to PNG,
// and lets tests find views and act on them as a person would.
//
//   ui::Host host(ui::view(Card{record}));
//   host.environment(ui::env::language, ui::Language::en);
//   host.layout({360, 0});                          // width 360, height = the root's own
//   auto fold = host.find(ui::byId("question-later-fold"));
//   EXPECT_EQ(fold.text(), "2 more can wait");
//   host.tap(ui::byId("question-later-fold"));      // runs the action, then resolves and lays out again
//   host.drawPNG("out.png");
// Found handles stay valid until the next update (an action, or a change followed by a query).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Painted.hpp"
#include "platform/ui/View.hpp"

namespace platform::ui {

namespace detail {
struct Element;
struct HostCore;
struct HostAccess;
}  // namespace detail

// What to look for.
struct By {
    enum class What { identifier, text, textContains, label, kind, predicate };
    What what = What::identifier;
    std::string value;
    std::function<bool(const class Found&)> test;
};
inline By byId(std::string id) { return {By::What::identifier, std::move(id), {}}; }
inline By byText(std::string text) { return {By::What::text, std::move(text), {}}; }
inline By byTextContaining(std::string text) { return {By::What::textContains, std::move(text), {}}; }
inline By byLabel(std::string label) { return {By::What::label, std::move(label), {}}; }
inline By byKind(std::string kind) { return {By::What::kind, std::move(kind), {}}; }
inline By byPredicate(std::function<bool(const Found&)> test) { return {By::What::predicate, {}, std::move(test)}; }

class Host;

// A view found in the resolved tree.
class Found {
public:
    Found() = default;
    Found(Host* h, detail::Element* e) : m_host(h), m_e(e) {}
    explicit operator bool() const { return m_e != nullptr; }
    detail::Element* element() const { return m_e; }

    std::string kind() const;                 // "Text", "Button", "VStack", a component's type name ...
    std::string text() const;                 // all texts under it, joined by " " (a Text: its own string)
    std::vector<std::string> texts() const;   // each visible text under it, in order
    bool isTruncated() const;                 // a text cut short (an ellipsis) at the frame it was laid out in
    Rect frame() const;                       // in the root's coordinates
    // A scroll view's indicator as drawn (root coordinates); none when it shows none or this is no scroll view.
    std::optional<Rect> scrollIndicator() const;
    std::optional<double> baseline(bool last = false) const;   // its first (or last) text baseline, as a y
    std::string identifier() const;
    std::string label() const;                // the accessibility label (explicit, else from texts)
    std::string value() const;                // the accessibility value
    std::string hint() const;
    AccessibilityTrait traits() const;
    bool hasTrait(AccessibilityTrait t) const;
    bool isHidden() const;                    // not drawn: hidden(), inside something hidden, an unchosen ViewThatFits child
    bool isAccessibilityHidden() const;       // hidden, accessibilityHidden(true), or folded into an ignoring element
    bool isEnabled() const;
    double opacity() const;                   // the product of every opacity on the way to the root
    std::optional<std::string> prop(const std::string& name) const;   // modifiers and node properties
    std::string foregroundToken() const;      // the colour token of the foreground at this view
    Font font() const;                        // the font in effect at this view
    std::vector<std::string> actionNames() const;   // named accessibility actions
    Found find(const By& by) const;
    std::vector<Found> findAll(const By& by) const;
    std::vector<Found> children() const;
    Found parent() const;
    std::string dump() const;                 // the subtree, one element per line with frames and properties

    // Acting (through the host, which resolves and lays out again)
    bool tap() const;
    bool hover(bool inside) const;
    bool typeText(const std::string& text) const;
    bool performAction(const std::string& name) const;

private:
    Host* m_host = nullptr;
    detail::Element* m_e = nullptr;
};

// One recorded motion: a state change inside withAnimation, a model that a view read changed inside
// withAnimation, an implicit animation whose value changed, a view inserted or removed with a transition.
struct MotionRecord {
    enum class Kind { stateChange, implicitAnimation, insertion, removal, feedback, modelChange };
    Kind kind;
    std::string path;       // identity path of the view (state and models: the component's path)
    std::string name;       // the state's name, the view's identifier when it has one, the feedback kind
    std::optional<Animation> animation;
    std::optional<Transition> transition;
};

// The size a view chooses for a proposal in an environment (text heights at a width, for instance).
Size sizeThatFits(const View& v, const Proposal& p, const Environment& env = Environment());

class Host {
public:
    explicit Host(View root = View());
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void setRoot(View root);
    template <class T>
    void environment(const EnvKey<T>& key, T value) { setEnvironment(environmentValue().with(key, std::move(value))); }
    void setEnvironment(Environment env);
    const Environment& environmentValue() const;

    // Builds the resolved tree now (components' bodies run, state is looked up, onAppear/onChange fire).
    void resolve();
    // Resolves when needed, then lays the root out in `size` (a 0 dimension = the root's own along it),
    // centred. Returns the laid-out root size.
    Size layout(Size size);
    // The root's ideal size (or its height at a width).
    Size fittingSize(std::optional<double> width = std::nullopt);
    // Resolves and lays out again at the last size when state, observed models or the clock changed.
    void update();
    bool needsUpdate() const;
    // Called (once per batch) when the tree needs an update: windows schedule a redraw with it.
    void setInvalidationHandler(std::function<void()> handler);

    // Drawing: the last laid-out size times `scale` pixels. Transparent unless `background` is given.
    bool drawPNG(const std::string& path, double scale = 1, std::optional<Color> background = std::nullopt);
    std::string pngBytes(double scale = 1, std::optional<Color> background = std::nullopt);
    // Draws into a cairo context (cairo_t*) already scaled to points; for the window layer.
    void drawInto(void* cairoContext);
    Size size() const;

    // Inspection
    Found root();
    Found find(const By& by);
    std::vector<Found> findAll(const By& by);
    std::vector<std::string> texts();              // every visible text, in tree order
    Found hitTest(Point p);                        // the deepest view at a point that takes taps
    std::string dump();                            // the whole tree (for failure messages)
    std::string accessibilityTree();               // elements with label, value, traits, identifier
    // The elements a screen reader finds, in tree order (at most `most`): role ("AXButton", "AXStaticText",
    // "AXTextField", "AXCheckBox", "AXImage", "AXGroup"), label, value, identifier, frame (root coordinates).
    struct AccessibilityElement {
        std::string role, label, value, identifier;
        Rect frame;
        bool enabled = true;
    };
    std::vector<AccessibilityElement> accessibilityElements(size_t most = 2000);

    // Actions (each resolves and lays out again afterwards)
    bool tap(const By& by);
    bool tapAt(Point p);
    // A press as the pointer makes it: down at a point (root coordinates; `screen` is the same point on the
    // screen, y downward, when a window knows it), moves with the button held, then up. Without a drag gesture
    // under the point the press is a click at once (as tapAt). Under one it waits: the drag starts once the
    // pointer went the gesture's minimum distance, and a release before that is the click where it went down.
    // Each answers whether something took it.
    bool pointerDown(Point p, std::optional<Point> screen = std::nullopt);
    bool pointerDragged(Point p, std::optional<Point> screen = std::nullopt);
    bool pointerUp(Point p, std::optional<Point> screen = std::nullopt);
    bool tracksPointer() const;   // a press waits for its moves and its release
    // Drags a view by an offset as a person would: down in its middle, `steps` moves, up there.
    bool drag(const By& by, Size offset, int steps = 4);
    bool doubleTap(const By& by);   // runs an onTapGesture(count: 2)
    bool hover(const By& by, bool inside);
    // Dragging items in from elsewhere, as a person would. dragOver moves the drag to a point (root
    // coordinates): the deepest drop destination there that takes one of the items' types becomes targeted and
    // the one before is told it no longer is; true when there is one. dragExit carries the drag away. drop
    // moves there and lets go: the destination's handler runs and its answer is returned (false when nothing
    // there takes the items). The By forms use the middle of the view.
    bool dragOver(Point p, const std::vector<ItemProvider>& items);
    bool dragOver(const By& by, const std::vector<ItemProvider>& items);
    void dragExit();
    bool drop(Point p, const std::vector<ItemProvider>& items);
    bool drop(const By& by, const std::vector<ItemProvider>& items);
    bool typeText(const By& by, const std::string& text);     // appends to a text field
    bool setText(const By& by, const std::string& text);      // replaces a text field's text
    bool submit(const By& by);
    // Key handlers of the focused view and its ancestors first, then the others in tree order, then Escape to
    // onExitCommand, then the enabled keyboard shortcuts, then Escape dismisses a sheet; true when handled.
    bool pressKey(const KeyEquivalent& key, EventModifiers modifiers = EventModifiers::none,
                  KeyPhase phase = KeyPhase::down);
    // A key as the window brings it: Return submits the focused text field; then pressKey; what no handler
    // took edits the focused field (delete takes its last character, typed characters are added).
    bool keyInput(const KeyEquivalent& key, EventModifiers modifiers, const std::string& characters,
                  KeyPhase phase = KeyPhase::down);
    bool setPressed(const By& by, bool pressed);             // a custom button style sees isPressed
    bool performAction(const By& by, const std::string& name);
    bool scrollTo(const By& by);
    // A wheel or trackpad at a point (root coordinates), in points toward the content's end (right, down): the
    // innermost scroll view under the point that can still move that way takes it, else the next one out.
    // Answers whether one moved; a delta that is no finite number moves nothing.
    bool scrollWheel(Point p, double dx, double dy);
    // A key that scrolls as a person expects (page up/down, space and shift-space, home/end, the arrows), for
    // the focused scroll view: the one last scrolled or clicked in, else the one holding the focused control,
    // else the largest. Keys a control or handler takes never come here.
    bool scrollByKey(const KeyEquivalent& key, EventModifiers modifiers);
    // Tab and shift-Tab: the keyboard focus goes to the next (previous) control, which its scroll views bring
    // into view. Answers whether there was one.
    bool moveFocus(bool backward);
    // The control the keyboard focus is on after moveFocus, if any.
    Found keyFocus();
    // The offsets of the scroll views, in tree order (for tests and the window's drawing).
    std::vector<double> scrollOffsets();
    // Presented sheets, popovers and dialogs, innermost last; dismiss() closes the last as a person would
    // (Escape or its close control), unless it disabled interactive dismissal.
    std::vector<Found> presentations();
    bool dismiss();
    // Gives focus to the view (its focused binding turns true, every other one false).
    bool focus(const By& by);
    // The text field that has the keyboard focus: the one under an active focused binding, else the one last
    // clicked, focused or typed into.
    Found focusedTextField();
    // The Edit menu's commands on the focused text field: "undo:", "redo:", "cut:", "copy:", "paste:",
    // "selectAll:". A field's selection is all of it or nothing (the caret at the end). Cut and copy hand the
    // selected text to `write`, paste inserts what `read` gives; false when there is nothing to do.
    bool performEdit(const std::string& action, const std::function<std::string()>& read,
                     const std::function<void(const std::string&)>& write);
    // The titles of a view's context menu; choosing one runs its action.
    std::vector<std::string> contextMenuItems(const By& by);
    bool chooseContextMenuItem(const By& by, const std::string& title);
    // Whether an entry can be chosen: an entry made without an action is shown disabled.
    bool contextMenuItemEnabled(const By& by, const std::string& title);

    // Motion log since the host was made (or since clearMotion()).
    const std::vector<MotionRecord>& motion() const;
    void clearMotion();
    // How many times component bodies ran during the last resolve (for the equal-value skip).
    int bodyEvaluations() const;
    // Since the host was made: the layout passes that placed the tree (a layout that found it placed as asked
    // is none), and the sizes views measured in layouts and fitting sizes (a size kept from before is none).
    unsigned layoutPasses() const;
    unsigned measuredSizes() const;
    // The next date a timeline view in the tree wants to be redrawn, if any.
    std::optional<double> nextTimelineDate() const;

    // Logs of unknown symbol names seen so far (each is logged once per process).
    static std::vector<std::string> unknownSymbols();

private:
    friend class Found;
    friend PaintedParts paintedParts(Host& host);
    friend struct detail::HostAccess;
    detail::Element* rootElement();
    void eachAccessibilityElement(const std::function<void(const Found&, int depth)>& fn);
    bool act(detail::Element* e, const std::function<bool(detail::Element*)>& fn);
    bool offerKey(detail::Element* root, const KeyEquivalent& key, EventModifiers modifiers, KeyPhase phase);
    std::shared_ptr<detail::HostCore> m_core;
};

}  // namespace platform::ui
