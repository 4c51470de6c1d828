#pragma once
// Internals of the view layer: resolved elements, the resolver, the layouter, the painter and the node kinds.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/observe/Observation.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Layout.hpp"
#include "platform/ui/View.hpp"

typedef struct _cairo cairo_t;

namespace platform::ui::detail {

std::string num(double v);   // "8", "0.5", "inf"

struct Element {
    std::shared_ptr<const Node> node;
    Element* parent = nullptr;
    std::vector<std::unique_ptr<Element>> children;
    Environment env;
    std::string path;
    Rect frame;
    std::unique_ptr<Context> ctx;
    View lastBody;                              // a component's body of its last evaluation
    observe::detail::ReadSet bodyReads;         // what that body read
    // The clock's wall and continuous time when that body ran, if it read the clock: it runs again once time
    // has moved, as no observation hears time moving.
    std::optional<std::pair<double, double>> bodyTime;
    std::shared_ptr<observe::Cancellable> reads;   // redraws the component when a read changes
    std::optional<Axis> stackAxis;   // the axis of the nearest enclosing stack (spacers and dividers)
    bool inactive = false;           // a ViewThatFits child not chosen
    int chosen = 0;
    double scrollOffset = 0;
    unsigned cacheGeneration = 0;
    std::vector<std::pair<Proposal, Size>> cache;
    bool placedThisPass = false;
    bool pure = false;               // made from its view alone: nothing under it reads the clock or the layout
    bool carried = false;            // kept whole by the last resolve: the sizes in `cache` still hold
    std::shared_ptr<void> extra;     // node-specific data of the resolve (e.g. a button's action)
    Element* previous = nullptr;     // the old tree's element at its path, while its node resolves (none after)
    unsigned keptIn = 0;             // the resolve that carried it into the new tree: nothing more is taken from it
    // While its parent resolves: the old element at its path when it lays out as that one did (its sizes taken).
    Element* twin = nullptr;
    bool envSame = false;            // while it resolves: its environment lays out as the old element's did

    const Node& n() const { return *node; }
    // Most kinds are final: their exact type answers, without a walk of the class tree on every look.
    template <class T>
    const T* as() const {
        if constexpr (std::is_final_v<T>)
            return node && typeid(*node) == typeid(T) ? static_cast<const T*>(node.get()) : nullptr;
        else
            return dynamic_cast<const T*>(node.get());
    }
};

struct Attrs;
const Attrs* attrsOf(const Element& e);

// The rows a lazy stack makes: [first, last), how many rows its last layout needed, and the heights its rows had
// when last made (negative: never made), by index. A row not made keeps the height it had, so the rows around
// the visible part stay where they were when the made ones change; one never made is taken as `estimate` tall
// (the first made rows' average, kept, so that learning more rows never moves those already placed).
struct LazyWindow {
    int first = 0;
    int last = 0;
    int shown = 0;
    double estimate = 0;
    std::vector<double> heights;
};


struct HostCore : std::enable_shared_from_this<HostCore> {
    View rootView;
    Environment env;
    std::unique_ptr<Element> tree;
    std::map<std::string, std::shared_ptr<StateSlotBase>> slots;   // "<path>\x1f<name>"
    bool dirty = true;
    std::set<std::string> dirtyPaths;
    std::set<std::string> dirtiedWhileResolving;   // noted during a resolve: dirty still for the next one
    bool everyPathDirty = true;
    std::function<void()> invalidation;
    bool invalidationPending = false;
    std::optional<Size> lastSize;
    Size laidOutSize;
    std::vector<MotionRecord> motion;
    std::optional<Animation> pendingAnimation;
    int bodyCount = 0;
    unsigned resolves = 0;                         // resolves so far, to tell whether one came after an action
    unsigned heard = 0;                            // changes noted so far, to tell whether an action made any
    bool unpublished = false;                      // an action changed nothing heard: maybe a binding's value
    std::set<std::string> pressed;
    std::set<std::string> hovered;
    std::string dragTarget;                        // path of the drop destination under a drag, if any
    // A press on a view with a drag gesture, from the pointer going down until it goes up.
    struct Press {
        std::string owner;         // the path of the view with the gesture
        Point start;               // root coordinates, where it went down
        Point startLocal;          // the same in the owner's own space then
        Point startScreen;         // the same on the screen
        bool dragging = false;     // it went its minimum distance
        bool knob = false;         // on a scroll view's knob: `owner` is the scroll view, dragged from its offset
        double startOffset = 0;
    };
    std::optional<Press> press;
    std::string scrollFocus;   // the scroll view last scrolled or clicked in, by path
    std::string keyFocus;      // the control Tab last went to, by path
    int resolving = 0;                             // inside resolveCore
    // Running the calls a resolve left: the changes they make are resolved before the tree is laid out, so the
    // window hears of them only if they are still to resolve afterwards.
    int settling = 0;
    bool toldWhileSettling = false;
    bool changedWhileResolving = false;
    std::map<std::string, Size> readerSizes;      // GeometryReader paths -> offered size
    std::map<std::string, Size> reportedSizes;    // onGeometryChange paths -> last reported size
    std::optional<double> nextTimeline;
    std::vector<std::function<void()>> pending;   // lifecycle calls to run after a resolve or layout
    struct ScrollRequest {
        std::string id;
        UnitPoint anchor;
        bool again = false;   // asked again once its lazy row was made
    };
    std::vector<ScrollRequest> scrollRequests;
    std::map<std::string, TaskHandle> tasks;      // running view tasks by path
    std::shared_ptr<void> timelineTimer;
    std::shared_ptr<void> rootReads;              // models read outside any component
    // Text editing: the field last clicked, focused or typed into; whose whole text is selected; undo stacks.
    std::string editField;
    std::set<std::string> selectedAll;
    std::map<std::string, std::vector<std::string>> undoTexts, redoTexts;
    std::map<std::string, Rect> anchorFrames;     // anchored views' bounds at the last layout, by path
    std::set<std::string> anchorReaders;          // GeometryReaders that resolved anchors
    std::map<std::string, Point> readerOrigins;   // those readers' origins at the last layout
    std::map<std::string, LazyWindow> lazyWindows;   // lazy stacks' rows to make, by path (kept when they go)
    // The tree by path, each path to its first element in tree order, and how many elements the tree holds;
    // kept up to date by each resolve (false: to be made afresh).
    std::unordered_map<std::string_view, Element*> index;
    size_t indexedElements = 0;
    bool indexed = false;
    // Fitting sizes of the tree as resolved last, by the width asked for; a resolve forgets them.
    std::vector<std::pair<std::optional<double>, Size>> fitted;

    bool layoutPending = false;   // laid out again at the next update, without a resolve (a scroll asked for)
    // The size the tree was last laid out whole at, while nothing since could have moved a view in it.
    std::optional<Size> placedAt;
    unsigned layouts = 0;         // layout passes that placed the tree (not ones that found it placed)
    unsigned measures = 0;        // sizes measured by a node (not found in an element's kept sizes)

    void invalidate();
    void invalidateLayout();
    void tellHandler();   // the invalidation handler runs once the change in progress is whole
};

// A host's internals, for tests that compare them with what a fresh look at the tree finds.
struct HostAccess {
    static HostCore& core(Host& h) { return *h.m_core; }
};

class Resolver {
public:
    // Hashed, not ordered: paths share long prefixes. The keys are the elements' own paths: the old tree lives
    // until the resolve ends.
    Resolver(HostCore& core, std::unordered_map<std::string_view, Element*> old) : core(core), old(std::move(old)) {}
    HostCore& core;
    std::unordered_map<std::string_view, Element*> old;   // the previous tree by path
    std::vector<Element*> made;                           // the elements made for the new tree (not kept ones)

    // Makes and resolves the element of a child view.
    std::unique_ptr<Element> make(Element* parent, const View& v, const std::string& segment, const Environment& env);
    // Resolves every child view of a node into e.children.
    void resolveChildren(Element& e, const std::vector<View>& views, const Environment& env);
    Element* previous(const std::string& path) const {
        auto it = old.find(path);
        return it == old.end() ? nullptr : it->second;
    }
    // The old tree's element at the path of an element whose node is resolving now.
    Element* previousOf(const Element& e) const { return e.previous; }
    bool pathDirty(const std::string& path) const;
};

class Layouter {
public:
    explicit Layouter(unsigned generation, unsigned* measured = nullptr) : generation(generation), measured(measured) {}
    unsigned generation;
    unsigned* measured;   // counts the sizes a node measured (not found kept)
    unsigned choices = 0;  // ViewThatFits elements whose chosen child this pass changed
    Size size(Element& e, const Proposal& p);
    void place(Element& e, const Rect& r);
    std::optional<double> baseline(const Element& e, bool last = false);
};

class Painter {
public:
    Painter(cairo_t* cr) : cr(cr) {}
    cairo_t* cr;
    std::vector<const Element*> presented;   // drawn after the tree, over it
    void drawElement(const Element& e);
    void drawChildren(const Element& e);
};

// After a layout: notes the anchored views' bounds; true (and dirty) when a reader of them must be built again.
bool noteAnchors(HostCore& core);

// The elements a stack lays out: children, with groups, ForEach and empty views flattened.
void layoutItems(Element& e, std::vector<Element*>& out);
void translate(Element& e, double dx, double dy);

// ---- Node kinds -----------------------------------------------------------------------------------------

struct EmptyNode final : Node {
    std::string kind() const override { return "EmptyView"; }
    bool sameLayout(const Node&) const override { return true; }
    Size size(Element&, const Proposal&, Layouter&) const override { return {}; }
    bool isTransparent(const Element&) const override { return true; }
};

struct GroupNode final : Node {
    std::string name = "Group";
    std::string kind() const override { return name; }
    bool sameLayout(const Node&) const override { return true; }
    bool isTransparent(const Element&) const override { return true; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;   // as a VStack when not in a stack
    void place(Element& e, const Rect& r, Layouter& l) const override;
};

struct StackNode final : Node {
    Axis axis = Axis::vertical;
    HAlign h = HAlign::center;
    VAlign v = VAlign::center;
    std::optional<double> spacing;
    std::string kind() const override { return axis == Axis::vertical ? "VStack" : "HStack"; }
    bool sameLayout(const Node& o) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    std::optional<double> baseline(const Element& e) const override;
    std::optional<double> lastBaseline(const Element& e) const override;
    void describe(PropList& out) const override;
    std::vector<Size> distribute(std::vector<Element*>& items, const Proposal& p, Layouter& l) const;
    double gap() const { return spacing.value_or(8); }
};

// A vertical stack that makes only the rows near the visible part of the vertical scroll view around it; the
// rows not made keep their place at the made rows' average height.
struct LazyStackNode final : Node {
    HAlign h = HAlign::center;
    double spacing = 8;
    int count = 0;
    std::function<View(int)> make;
    std::vector<std::string> ids;   // the rows' identities, when given: a scroll can bring one not made yet
    // The rows made from this node so far: made again, a row is the very same view, so its elements stand.
    // What making a row read counts again whenever the row is taken from here, so the view holding the stack
    // still redraws for it.
    struct MadeRow {
        View view;
        observe::detail::ReadSet reads;
    };
    mutable std::unordered_map<int, MadeRow> madeRows;
    std::string kind() const override { return "LazyVStack"; }
    // Notes again, in the current read scope, what the rows of this element read as they were made.
    void noteReads(const Element& e) const;
    // Where row i lies (root coordinates, as the stack was placed last), made or not: its top and height.
    std::pair<double, double> rowSpot(const Element& e, int i) const;
    void resolve(Resolver& r, Element& e) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void describe(PropList& out) const override;
};
struct ZStackNode final : Node {
    Alignment alignment;
    std::string kind() const override { return "ZStack"; }
    bool sameLayout(const Node& o) const override { return alignment == static_cast<const ZStackNode&>(o).alignment; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
};

struct SpacerNode final : Node {
    std::optional<double> minLength;
    std::string kind() const override { return "Spacer"; }
    bool sameLayout(const Node& o) const override { return minLength == static_cast<const SpacerNode&>(o).minLength; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void describe(PropList& out) const override;
};

struct DividerNode final : Node {
    std::string kind() const override { return "Divider"; }
    bool sameLayout(const Node&) const override { return true; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
};

struct ColorNode final : Node {
    Color color;
    std::string kind() const override { return "Color"; }
    bool sameLayout(const Node&) const override { return true; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct ShapeSpecData {
    std::string kind;
    std::function<Path(Rect)> path;
    double inset = 0;
    double trimFrom = 0, trimTo = 1;
    Path pathIn(Rect r) const;
};

struct ShapeNode final : Node {
    std::shared_ptr<const ShapeSpecData> desc;
    std::optional<ShapeStyle> fill;      // none and no stroke: the foreground
    std::optional<ShapeStyle> stroke;
    StrokeStyle strokeStyle;
    bool border = false;
    std::string kind() const override { return desc->kind; }
    bool sameLayout(const Node&) const override { return true; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct TextNode final : Node {
    std::vector<Text::Run> runs;
    std::string kind() const override { return "Text"; }
    bool sameLayout(const Node& o) const override { return runs == static_cast<const TextNode&>(o).runs; }
    std::string string() const;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    std::optional<double> baseline(const Element& e) const override;
    std::optional<double> lastBaseline(const Element& e) const override;
    void describe(PropList& out) const override;
};

struct ImageData;
uint64_t imageSerial(const ImageData* data);   // one for each picture ever made (0: none)
struct ImageNode final : Node {
    std::string name;            // symbol or resource name
    bool symbol = false;
    bool resizable = false;
    bool isTemplate = false;
    bool nearest = false;
    SymbolRendering rendering = SymbolRendering::monochrome;
    std::shared_ptr<const ImageData> data;   // bitmaps
    std::string kind() const override { return "Image"; }
    bool sameLayout(const Node& o) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    std::optional<double> baseline(const Element& e) const override;
    std::optional<double> lastBaseline(const Element& e) const override;
    void describe(PropList& out) const override;
};

// Single-child wrappers.
struct ModifierNode : Node {
    bool isModifier() const override { return true; }
    bool isTransparent(const Element& e) const override;
    std::optional<double> baseline(const Element& e) const override;
    std::optional<double> lastBaseline(const Element& e) const override;
};

struct PaddingNode final : ModifierNode {
    EdgeInsets insets;
    std::string kind() const override { return "padding"; }
    bool sameLayout(const Node& o) const override { return insets == static_cast<const PaddingNode&>(o).insets; }
    bool isTransparent(const Element&) const override { return false; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void describe(PropList& out) const override;
};

struct FrameNode final : ModifierNode {
    Frame f;
    std::string kind() const override { return "frame"; }
    bool sameLayout(const Node& o) const override;
    bool isTransparent(const Element&) const override { return false; }
    Proposal childProposal(const Proposal& p) const;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void describe(PropList& out) const override;
};

struct FixedSizeNode final : ModifierNode {
    bool h = true, v = true;
    std::string kind() const override { return "fixedSize"; }
    bool sameLayout(const Node& o) const override { auto& x = static_cast<const FixedSizeNode&>(o); return h == x.h && v == x.v; }
    bool isTransparent(const Element&) const override { return false; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void describe(PropList& out) const override;
};

struct OffsetNode final : ModifierNode {
    double dx = 0, dy = 0;
    std::string kind() const override { return "offset"; }
    bool sameLayout(const Node& o) const override { auto& x = static_cast<const OffsetNode&>(o); return dx == x.dx && dy == x.dy; }
    bool isTransparent(const Element&) const override { return false; }
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void describe(PropList& out) const override;
};

struct AspectNode final : ModifierNode {
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;
    std::string kind() const override { return "aspectRatio"; }
    bool sameLayout(const Node& o) const override { auto& x = static_cast<const AspectNode&>(o); return ratio == x.ratio && mode == x.mode; }
    bool isTransparent(const Element&) const override { return false; }
    Size fitted(Element& e, const Proposal& p, Layouter& l) const;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void describe(PropList& out) const override;
};

struct AlignGuideNode final : ModifierNode {
    std::optional<VAlign> vguide;
    std::optional<HAlign> hguide;
    std::function<double(Size)> value;
    std::string kind() const override { return "alignmentGuide"; }
    std::optional<double> baseline(const Element& e) const override;
    std::optional<double> lastBaseline(const Element& e) const override;
};

struct EnvNode final : ModifierNode {
    std::string label;       // "font", "foregroundColor", "disabled", "environment.x" ...
    std::string shown;       // the value, for inspection
    std::function<Environment(const Environment&)> change;
    std::string kind() const override { return label; }
    bool sameLayout(const Node&) const override { return true; }
    void resolve(Resolver& r, Element& e) const override;
    void describe(PropList& out) const override;
};

struct EffectNode final : ModifierNode {
    enum class Type { opacity, shadow, clip, mask, scale, rotation, hidden };
    Type type = Type::opacity;
    double a = 1, b = 1;           // opacity; scale x/y; rotation degrees in a
    UnitPoint anchor;
    ShadowStyle shadow;
    std::shared_ptr<const ShapeSpecData> shape;
    Alignment alignment;           // mask
    std::string kind() const override;
    bool sameLayout(const Node& o) const override;
    bool isTransparent(const Element&) const override { return false; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

// background / overlay: child 0 is the view, child 1 the decoration sized to it.
struct DecorationNode final : ModifierNode {
    bool overlay = false;
    Alignment alignment;
    std::string shown;
    std::string kind() const override { return overlay ? "overlay" : "background"; }
    bool sameLayout(const Node& o) const override { auto& x = static_cast<const DecorationNode&>(o); return overlay == x.overlay && alignment == x.alignment; }
    bool isTransparent(const Element&) const override { return false; }
    void resolve(Resolver& r, Element& e) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct Attrs {
    std::optional<std::string> identity;
    std::optional<std::string> axIdentifier, axLabel, axValue, axHint, help;
    std::optional<bool> axHidden, hidden, hitTesting, focusable, focusRing;
    std::optional<AccessibilityChildren> axChildren;
    AccessibilityTrait traits = AccessibilityTrait::none;
    std::vector<std::pair<std::string, std::function<void()>>> actions;
    std::function<void()> tap;
    int tapCount = 1;
    std::function<void()> simultaneousTap;
    std::function<void(bool)> hover;
    bool drags = false;
    std::function<void(const DragValue&)> dragChanged, dragEnded;
    double dragMinimum = 10;
    CoordinateSpace dragSpace = CoordinateSpace::local;
    std::function<void()> appear, disappear, submit, exitCommand;
    std::function<KeyResult(const KeyPress&)> keyPress;
    KeyPhase keyPhases = KeyPhase::down;
    std::optional<KeyboardShortcut> shortcut;
    std::optional<Transition> transition;
    std::optional<std::pair<std::string, std::string>> matched;
    std::optional<double> priority;
    std::shared_ptr<const ShapeSpecData> contentShape;
    bool ignoresSafeArea = false;
    std::optional<bool> textSelection;
    Binding<bool> focused;
    std::function<void(TaskHandle)> task;
    std::optional<std::string> taskId;
    std::vector<std::pair<std::string, std::function<void()>>> contextMenu;
    std::vector<std::string> dropTypes;   // a drop destination when not empty
    Binding<bool> dropTargeted;
    std::function<bool(const std::vector<ItemProvider>&, Point)> drop;
};

struct AttrNode final : ModifierNode {
    Attrs attrs;
    std::string name;
    std::string kind() const override { return name; }
    bool sameLayout(const Node& o) const override {
        auto& x = static_cast<const AttrNode&>(o);
        return attrs.priority == x.attrs.priority && attrs.identity == x.attrs.identity;
    }
    bool isTransparent(const Element& e) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct ChangeNode final : ModifierNode {
    std::shared_ptr<ValueBox> value;
    std::function<void(const void*)> action;
    std::string kind() const override { return "onChange"; }
    bool sameLayout(const Node&) const override { return true; }
    void resolve(Resolver& r, Element& e) const override;
};

struct ImplicitAnimationNode final : ModifierNode {
    std::optional<Animation> animation;
    std::shared_ptr<ValueBox> value;
    std::string kind() const override { return "animation"; }
    bool sameLayout(const Node&) const override { return true; }
    void resolve(Resolver& r, Element& e) const override;
    void describe(PropList& out) const override;
};

struct LayoutValueNode final : ModifierNode {
    const void* key = nullptr;
    std::string name;
    std::shared_ptr<const void> value;
    std::string kind() const override { return "layoutValue"; }
    void describe(PropList& out) const override { out.push_back({"layoutValue." + name, "set"}); }
};

struct FeedbackNode final : ModifierNode {
    std::string feedback;
    std::shared_ptr<ValueBox> trigger;
    std::string kind() const override { return "sensoryFeedback"; }
    bool sameLayout(const Node&) const override { return true; }
    void resolve(Resolver& r, Element& e) const override;
    void describe(PropList& out) const override { out.push_back({"sensoryFeedback", feedback}); }
};

struct PlatformViewNode final : Node {
    std::shared_ptr<PlatformView> view;
    std::string kind() const override { return view ? view->kind() : "PlatformView"; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
};

struct PresentationNode final : ModifierNode {
    std::string style;   // "sheet", "popover", "confirmationDialog"
    Binding<bool> isPresented;
    std::function<View()> content;
    std::function<void()> onDismiss;
    std::string kind() const override { return style; }
    bool isTransparent(const Element&) const override { return false; }
    void resolve(Resolver& r, Element& e) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override { out.push_back({"isPresented", isPresented.get() ? "true" : "false"}); }
};

// Gives a built-in composite (Label, Picker segments ...) its kind for inspection.
struct KindNode final : ModifierNode {
    std::string name;
    PropList props;
    std::string kind() const override { return name; }
    bool sameLayout(const Node&) const override { return true; }
    bool isModifier() const override { return false; }
    bool isTransparent(const Element&) const override { return false; }
    void describe(PropList& out) const override { out.insert(out.end(), props.begin(), props.end()); }
};

struct ButtonNode final : Node {
    View label;
    std::function<void()> action;
    ButtonRole role = ButtonRole::none;
    std::string kind() const override { return "Button"; }
    bool sameLayout(const Node&) const override { return true; }
    void resolve(Resolver& r, Element& e) const override;
    void draw(const Element& e, Painter& p) const override;
    std::optional<double> baseline(const Element& e) const override;
    void describe(PropList& out) const override;
};

struct ToggleNode final : Node {
    View label;
    Binding<bool> isOn;
    std::string kind() const override { return "Toggle"; }
    void resolve(Resolver& r, Element& e) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct ProgressNode final : Node {
    std::optional<double> value;
    double total = 1;
    std::string kind() const override { return "ProgressView"; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct TextFieldNode final : Node {
    std::string placeholder;
    Binding<std::string> text;
    Axis axis = Axis::horizontal;
    std::string kind() const override { return "TextField"; }
    void resolve(Resolver& r, Element& e) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
};

struct ScrollNode final : Node {
    Axis axis = Axis::vertical;
    bool indicators = true;
    std::string kind() const override { return "ScrollView"; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override;
    // The indicator's knob (root coordinates): shown while the content is longer than the view, none otherwise.
    std::optional<Rect> knob(const Element& e) const;
};

struct FitsNode final : Node {
    Axis axis = Axis::horizontal;
    bool bothAxes = false;
    std::string kind() const override { return "ViewThatFits"; }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    std::optional<double> baseline(const Element& e) const override;
    std::optional<double> lastBaseline(const Element& e) const override;
};

struct CustomLayoutNode final : Node {
    std::shared_ptr<const Layout> layout;
    std::string kind() const override { return layout->name(); }
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
};

struct TimelineNode final : Node {
    TimelineSchedule schedule;
    std::function<View(const TimelineContext&)> content;
    std::string kind() const override { return "TimelineView"; }
    bool isTransparent(const Element&) const override { return false; }
    void resolve(Resolver& r, Element& e) const override;
};

struct GeometryReaderNode final : Node {
    std::function<View(const GeometryProxy&)> content;
    std::string kind() const override { return "GeometryReader"; }
    void resolve(Resolver& r, Element& e) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
};

struct ScrollReaderNode final : Node {
    std::function<View(const ScrollProxy&)> content;
    std::string kind() const override { return "ScrollViewReader"; }
    void resolve(Resolver& r, Element& e) const override;
};

// A value reported to the preference readers above (anchored: made from this element's bounds).
struct PreferenceNode final : ModifierNode {
    const void* key = nullptr;
    std::string name;
    bool anchored = false;
    std::function<std::shared_ptr<const void>(const Anchor*)> make;
    std::string kind() const override { return anchored ? "anchorPreference" : "preference"; }
    bool sameLayout(const Node& o) const override { return anchored == static_cast<const PreferenceNode&>(o).anchored; }
    bool isTransparent(const Element& e) const override { return !anchored && ModifierNode::isTransparent(e); }
    void resolve(Resolver& r, Element& e) const override;
    void describe(PropList& out) const override { out.push_back({kind(), name}); }
};

// Child 0 is the view; child 1 the content made from the preferences under it, sized to it, behind or over it.
struct PreferenceReaderNode final : ModifierNode {
    const void* key = nullptr;
    std::string name;
    PreferenceFold fold;
    std::function<View(const void*)> content;
    bool overlay = false;
    std::string kind() const override { return overlay ? "overlayPreferenceValue" : "backgroundPreferenceValue"; }
    bool isTransparent(const Element&) const override { return false; }
    void resolve(Resolver& r, Element& e) const override;
    Size size(Element& e, const Proposal& p, Layouter& l) const override;
    void place(Element& e, const Rect& r, Layouter& l) const override;
    void draw(const Element& e, Painter& p) const override;
    void describe(PropList& out) const override { out.push_back({"preference", name}); }
};

struct GeometryChangeNode final : ModifierNode {
    std::function<void(Size)> report;
    std::string kind() const override { return "onGeometryChange"; }
    bool sameLayout(const Node&) const override { return true; }
};

// Text engine (pango): measuring and drawing share one configuration.
struct TextRecipe {
    std::vector<Text::Run> runs;
    Font font;
    std::optional<int> lineLimit;
    bool cut = false;   // the runs are the shaped head of a longer text
    TruncationMode truncation = TruncationMode::tail;
    TextAlignment alignment = TextAlignment::leading;
    DynamicTypeSize typeSize = DynamicTypeSize::large;
};
struct TextMetrics {
    Size size;
    double baseline = 0;     // first line, from the top
    double lastBaseline = 0; // last line, from the top
    int lines = 0;
    bool truncated = false;
};
TextRecipe textRecipeFor(const std::vector<Text::Run>& runs, const Environment& env);
TextMetrics measureText(const TextRecipe& desc, std::optional<double> width);
TextMetrics measureTextAfresh(const TextRecipe& desc, std::optional<double> width);   // shaped now, not kept
void drawText(cairo_t* cr, const TextRecipe& desc, const Rect& frame, const Rgba& color, ColorScheme scheme);
// Everything drawing the text at a width reads, as bytes.
std::string textDrawKey(const TextRecipe& desc, double width, ColorScheme scheme);
int unknownGlyphs(const TextRecipe& desc);   // glyphs the installed fonts lack (0 = every glyph drawn)
double pointSizeOf(const Font& f, DynamicTypeSize s);

// Symbols
bool drawSymbol(cairo_t* cr, const std::string& name, const Rect& r, const Rgba& color, Weight weight);
void noteUnknownSymbol(const std::string& name);

// Paths into cairo
void addPath(cairo_t* cr, const Path& p);
// The path as polylines, one per subpath (a closed one ends at its first point), each curve cut into
// `stepsPerCurve` straight pieces: for lengths, trims, points along it and the bounds of its curves.
std::vector<std::vector<Point>> polylines(const Path& p, int stepsPerCurve = 24);
void setSource(cairo_t* cr, const Rgba& c);
// Saves, then clips to the part of the window an element draws in, `spread` points wider on every side (a
// shadow's reach): a group pushed inside, and the paint that puts it back, cost that part's pixels and not the
// whole window's (a switch's knob would cost a window 17 times over). Ended with cairo_restore.
void clipToDrawn(cairo_t* cr, const Element& e, double spread = 0);
void clipToRect(cairo_t* cr, const Rect& r);   // to whole points around r
Rgba resolveStyle(const ShapeStyle& s, const Environment& env);

// Environment keys of the layer's own
extern const EnvKey<ButtonStyle> buttonStyleKey;
extern const EnvKey<TruncationMode> truncationKey;
extern const EnvKey<TextAlignment> textAlignmentKey;
extern const EnvKey<bool> strikeKey;
extern const EnvKey<std::optional<Weight>> fontWeightKey;   // fontWeight(), over whatever font is set inside
extern const EnvKey<bool> monoDigitsKey;
// The font text and symbols are drawn with: the font, then the weight and digit width set around it.
Font fontIn(const Environment& e);
extern const EnvKey<bool> labelsHiddenKey;
extern const EnvKey<std::string> toggleStyleKey;
extern const EnvKey<std::string> textFieldStyleKey;
extern const EnvKey<bool> dismissDisabledKey;

}  // namespace platform::ui::detail
