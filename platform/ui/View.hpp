#pragma once
// Declarative views: immutable values built by free functions and modifier members.
//
// Quick guide
//   #include "platform/ui/View.hpp"            (the alias `ui` = platform::ui comes with it)
//   ui::View v = ui::VStack(ui::HAlign::leading, 6, {
//       ui::Text("Title").font(ui::Font::headline()),
//       ui::HStack({ui::Image::system("clock"), ui::Text("3 min"), ui::Spacer()}),
//       ui::Button("Done", [] { ... }).buttonStyle(ui::ButtonStyle::plain).accessibilityIdentifier("done"),
//   }).padding(12).frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading))
//     .background(ui::RoundedRectangle(10).fill(ui::Color::hex(0xF2F2F2)));
//
// Components: a struct with inputs and `ui::View body(ui::Context&) const`; `ui::view(Card{...})` makes a node
// that expands when the host resolves the tree. In body:
//   ctx.env(key)                       typed environment value (platform/ui/Environment.hpp; env::language ...)
//   auto open = ctx.state<bool>("open", false);  open.get(), open.set(true), open.binding()
//       state lives as long as the view's identity (its place in the tree, or .id(x) / ForEach ids);
//       the Context stays alive while the resolved tree does, so closures may capture `&ctx`.
//   model.status.get()                 reading a Published/Observed property redraws the view when it changes
//                                      (no ctx.observe for models; a change inside withAnimation is recorded)
//   ctx.now()                          the run loop's clock
// A component with operator== is compared by value before its body runs again; equal = body skipped.
//
// Layout follows propose-then-choose: stacks (spacing, alignment incl. first text baseline), Spacer(minLength),
// frame (fixed or min/ideal/max with alignment), padding per edge, fixedSize, overlay/background, ZStack,
// ViewThatFits (one axis or both), custom layouts (platform/ui/Layout.hpp), ScrollView, lineLimit + truncation.
// Hosting, drawing to PNG, inspection and actions for tests: platform/ui/Host.hpp.  Previews: Preview.hpp.
// Extension modifiers of a library: `.modifier(MyModifier{...})` calls `MyModifier::operator()(ui::View)`.
// A colour as a view: ui::ColorView(c) (Color is a value). Stored settings: platform/ui/Stored.hpp.
// Motion (withAnimation, .animation(a, value), .transition(t)), haptics and scrolls are recorded in
// Host::motion(), never played. Sheets/popovers/dialogs: .sheet(binding, content, onDismiss), .sheet(item, ...),
// Host::dismiss(). Preferences and anchors: PreferenceKey, .anchorPreference, .backgroundPreferenceValue.
// Tasks: .task(id, [](ui::TaskHandle h) {...}) start on appear, cancel on leave or id change.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/ui/Environment.hpp"
#include "platform/ui/Geometry.hpp"
#include "platform/ui/Keys.hpp"
#include "platform/ui/Motion.hpp"
#include "platform/ui/Path.hpp"
#include "platform/ui/Style.hpp"

namespace platform::ui {

namespace detail {
struct Node;
}
class Shape;
class Context;
class ButtonStyle;
template <class T> class Binding;
template <class T> struct LayoutValueKey;
class ItemProvider;
struct ToolbarItem;

// Frames: ui::Frame().width(20).height(16), ui::Frame().minHeight(26).maxWidth(ui::infinity).alignment(...)
struct Frame {
    std::optional<double> minW, idealW, maxW, minH, idealH, maxH;
    std::optional<double> fixedW, fixedH;
    Alignment align = Alignment::center();
    Frame& width(double v) { fixedW = v; return *this; }
    Frame& height(double v) { fixedH = v; return *this; }
    Frame& minWidth(double v) { minW = v; return *this; }
    Frame& idealWidth(double v) { idealW = v; return *this; }
    Frame& maxWidth(double v) { maxW = v; return *this; }
    Frame& minHeight(double v) { minH = v; return *this; }
    Frame& idealHeight(double v) { idealH = v; return *this; }
    Frame& maxHeight(double v) { maxH = v; return *this; }
    Frame& alignment(Alignment a) { align = a; return *this; }
};

enum class TruncationMode { tail, middle, head };
// Where a drag gesture measures: the view's own space, or the screen's (y downward), which stays steady under a
// view that moves with the pointer, as a window dragged by its content does.
enum class CoordinateSpace { local, global };
struct DragValue {
    Point startLocation, location;   // in the gesture's space
    Size translation;                // location minus startLocation
};
enum class TextAlignment { leading, center, trailing };
enum class ContentMode { fit, fill };
enum class AccessibilityChildren { ignore, combine, contain };
enum class AccessibilityTrait : unsigned { none = 0, isButton = 1, isSelected = 2, isHeader = 4, isToggle = 8,
                                           isImage = 16, isStaticText = 32, isLink = 64 };
constexpr AccessibilityTrait operator|(AccessibilityTrait a, AccessibilityTrait b) {
    return AccessibilityTrait(unsigned(a) | unsigned(b));
}
enum class ButtonRole { none, destructive, cancel };

struct StrokeStyle {
    enum class Cap { butt, round, square };
    enum class Join { miter, round, bevel };
    double lineWidth = 1;
    Cap lineCap = Cap::butt;
    Join lineJoin = Join::miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    bool operator==(const StrokeStyle&) const = default;
};

struct ShadowStyle {
    Color color = Color::black().opacity(0.33);
    double radius = 0, x = 0, y = 0;
};

// The handle of a view's task: cancelled when the view leaves (or its task id changes).
class TaskHandle {
public:
    TaskHandle();
    bool isCancelled() const;
    // Runs at once when already cancelled.
    void onCancel(std::function<void()> fn) const;
    void cancel() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m;
};

// Preferences: values that views report up the tree to a reader above them, combined in tree order.
//   inline const ui::PreferenceKey<std::map<std::string, ui::Anchor>> cardKey{"cards", {},
//       [](auto& value, const auto& next) { for (auto& [k, a] : next) value[k] = a; }};
//   card.anchorPreference(cardKey, [](const ui::Anchor& a) { return std::map<std::string, ui::Anchor>{{"this", a}}; })
//   stack.backgroundPreferenceValue(cardKey, [](const auto& cards) {
//       return ui::GeometryReader([cards](const ui::GeometryProxy& g) { ... g[cards.at("this")] ... }); })
template <class T>
class PreferenceKey {
public:
    // reduce(value, next): folds the value of a view that comes later in the tree into the value so far.
    PreferenceKey(const char* name, T defaultValue, std::function<void(T&, const T&)> reduce)
        : m_name(name), m_default(std::move(defaultValue)), m_reduce(std::move(reduce)) {}
    PreferenceKey(const PreferenceKey&) = delete;
    PreferenceKey& operator=(const PreferenceKey&) = delete;
    const char* name() const { return m_name; }
    const T& defaultValue() const { return m_default; }
    void reduce(T& value, const T& next) const {
        if (m_reduce) m_reduce(value, next);
        else value = next;
    }

private:
    const char* m_name;
    T m_default;
    std::function<void(T&, const T&)> m_reduce;
};

// The bounds of a view that reported an anchor preference; a GeometryProxy resolves it into its own space.
struct Anchor {
    std::string source;   // the identity path of the anchored view
    bool operator==(const Anchor&) const = default;
};

// An immutable view node. Copying shares the node.
class View {
public:
    View();                                   // an empty view (takes no space, no spacing in stacks)
    View(const Color& color);                 // NOLINT: a colour is a view that fills its space
    explicit View(std::shared_ptr<const detail::Node> node) : m_node(std::move(node)) {}

    const std::shared_ptr<const detail::Node>& node() const { return m_node; }
    bool isEmpty() const;
    std::string kind() const;

    // Layout
    View padding(double all = 16) const;
    View padding(Edge edges, double length = 16) const;
    View padding(EdgeInsets insets) const;
    View frame(double width, double height, Alignment a = Alignment::center()) const;
    View frame(const Frame& f) const;
    View fixedSize() const { return fixedSize(true, true); }
    View fixedSize(bool horizontal, bool vertical) const;
    View layoutPriority(double p) const;
    View offset(double x, double y) const;
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View aspectRatio(ContentMode mode) const { return aspectRatio(std::nullopt, mode); }
    // Moves the view's first text baseline (or other vertical guide) to a computed offset from its top.
    View alignmentGuide(VAlign guide, std::function<double(Size)> value) const;
    View alignmentGuide(HAlign guide, std::function<double(Size)> value) const;
    View id(const std::string& identity) const;
    View id(long long identity) const { return id(std::to_string(identity)); }
    template <class T>
    View layoutValue(const LayoutValueKey<T>& key, T value) const;
    View ignoresSafeArea() const;
    // Preferences (platform/ui/View.hpp, PreferenceKey): a value for the readers above, or one made from
    // this view's bounds; a reader draws content made from the combined value behind or over the view.
    template <class T>
    View preference(const PreferenceKey<T>& key, T value) const;
    template <class T>
    View anchorPreference(const PreferenceKey<T>& key, std::function<T(const Anchor&)> value) const;
    template <class T>
    View backgroundPreferenceValue(const PreferenceKey<T>& key, std::function<View(const T&)> content) const;
    template <class T>
    View overlayPreferenceValue(const PreferenceKey<T>& key, std::function<View(const T&)> content) const;
    View hidden(bool isHidden = true) const;

    // Drawing
    View foregroundColor(const Color& c) const;
    View foregroundStyle(const ShapeStyle& s) const;
    View background(const View& content, Alignment a = Alignment::center()) const;
    View background(const Color& c) const;
    View background(const ShapeStyle& s) const;
    View background(const ShapeStyle& s, const Shape& in) const;
    View overlay(const View& content, Alignment a = Alignment::center()) const;
    View opacity(double o) const;
    View shadow(Color color, double radius, double x = 0, double y = 0) const;
    View clipShape(const Shape& s) const;
    View clipped() const;
    View cornerRadius(double r) const;
    View mask(const View& content, Alignment a = Alignment::center()) const;
    View scaleEffect(double s, UnitPoint anchor = UnitPoint::center()) const { return scaleEffect(s, s, anchor); }
    View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center()) const;
    View rotationEffect(double degrees, UnitPoint anchor = UnitPoint::center()) const;
    View rotation(double degrees) const { return rotationEffect(degrees); }
    View contentShape(const Shape& s) const;
    View tint(const Color& c) const;
    View preferredColorScheme(ColorScheme s) const;
    // The system's regular glass in a shape behind the view. Approximated: a bright translucent fill with a
    // light rim; inspectable as kind "GlassEffect".
    View glassEffect(const Shape& in) const;
    template <class T>
    View environment(const EnvKey<T>& key, T value) const;

    // Text
    View font(const Font& f) const;
    View fontWeight(Weight w) const;
    View monospacedDigit() const;
    View bold() const { return fontWeight(Weight::bold); }
    View lineLimit(std::optional<int> lines) const;
    View truncationMode(TruncationMode m) const;
    View multilineTextAlignment(TextAlignment a) const;
    View strikethrough(bool on = true, std::optional<Color> color = std::nullopt) const;
    View textSelection(bool enabled) const;

    // Controls
    View buttonStyle(const ButtonStyle& style) const;
    View controlSize(ControlSize s) const;
    View disabled(bool isDisabled = true) const;
    View allowsHitTesting(bool enabled) const;
    View help(const std::string& text) const;
    View keyboardShortcut(KeyEquivalent key, EventModifiers modifiers = EventModifiers::command) const;
    View keyboardShortcut(ShortcutRole role) const;
    View labelsHidden() const;
    View toggleStyle(const std::string& style) const;       // "switch" (default) or "checkbox"
    View textFieldStyle(const std::string& style) const;    // "roundedBorder" (default) or "plain"
    View submitLabel(const std::string& label) const;       // recorded ("send", "done" ...)
    View focusable(bool on = true, bool showsFocusRing = true) const;
    View focused(Binding<bool> binding) const;

    // Events
    View onTapGesture(std::function<void()> action, int count = 1) const;
    View simultaneousTap(std::function<void()> action) const;
    View onHover(std::function<void(bool)> action) const;
    // A drag: once a press on the view has gone minimumDistance points from where it went down, measured in
    // `space`, `changed` hears that move and each later one, and `ended` the release. A press released sooner is
    // a click for the taps under it: the drag and the taps of the views inside both stay enabled.
    View onDragGesture(std::function<void(const DragValue&)> changed, std::function<void(const DragValue&)> ended,
                       double minimumDistance = 10, CoordinateSpace space = CoordinateSpace::local) const;
    // A drop destination for the given type ids (ItemProvider's dropType). While a drag that carries one of
    // them is over the view, isTargeted reads true; `perform` gets the dragged items and the drop point in the
    // view's own coordinates and says whether it took the drop.
    View onDrop(std::vector<std::string> types, Binding<bool> isTargeted,
                std::function<bool(const std::vector<ItemProvider>& items, Point location)> perform) const;
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // Runs `action(newValue)` when `value` differs from the one of the previous resolve (never the first time).
    template <class T>
    View onChange(const T& value, std::function<void(const T&)> action) const;
    View onKeyPress(std::function<KeyResult(const KeyPress&)> handler, KeyPhase phases = KeyPhase::down) const;
    View onSubmit(std::function<void()> action) const;
    View onExitCommand(std::function<void()> action) const;
    // Starts when the view appears; cancelled when it leaves. With an id, restarted when the id changes.
    View task(std::function<void(TaskHandle)> start) const;
    View task(const std::string& id, std::function<void(TaskHandle)> start) const;
    // Haptic feedback is a recorded no-op here: the host logs it when `trigger` changes.
    template <class T>
    View sensoryFeedback(const std::string& kind, const T& trigger) const;
    // Presentations: drawn over the whole host; find() reaches them; Host::dismiss() or Escape closes them as
    // a person would (the binding's setter runs only then). onDismiss runs after every dismissal.
    View sheet(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss = {}) const;
    // A sheet bound to a value: shown while the value is present, built from it; dismissing it clears the value.
    // The sheet's content reads the presenting view's environment.
    template <class T>
    View sheet(Binding<std::optional<T>> item, std::function<View(const T&)> content,
               std::function<void()> onDismiss = {}) const;
    View popover(Binding<bool> isPresented, std::function<View()> content) const;
    View confirmationDialog(const std::string& title, Binding<bool> isPresented,
                            std::vector<std::pair<std::string, std::function<void()>>> actions,
                            const std::string& message = {}) const;
    View interactiveDismissDisabled(bool disabled = true) const;
    // Toolbar content: a 52 pt strip above the view, navigation items at its leading edge, principal ones in
    // the middle, primary actions (and automatic ones) at the trailing edge. In a window whose hosting view
    // bridges toolbars the strip is the window's toolbar (env::toolbarLeadingInset leaves room for its buttons).
    View toolbar(std::vector<ToolbarItem> items) const;
    // A secondary-click menu: (title, action) pairs; an empty title is a divider, an entry without an action
    // is shown disabled.
    View contextMenu(std::vector<std::pair<std::string, std::function<void()>>> items) const;

    // Motion (recorded, not played)
    View transition(const Transition& t) const;
    template <class T>
    View animation(std::optional<Animation> a, const T& value) const;
    View matchedGeometryEffect(const std::string& id, const std::string& nameSpace) const;

    // Accessibility
    View accessibilityIdentifier(const std::string& id) const;
    View accessibilityLabel(const std::string& label) const;
    View accessibilityValue(const std::string& value) const;
    View accessibilityHint(const std::string& hint) const;
    View accessibilityHidden(bool hidden = true) const;
    View accessibilityElement(AccessibilityChildren children = AccessibilityChildren::ignore) const;
    View accessibilityAddTraits(AccessibilityTrait traits) const;
    View accessibilityAction(const std::string& name, std::function<void()> action) const;

    // A library's own modifier: m(view).
    template <class M>
    auto modifier(const M& m) const -> decltype(m(std::declval<const View&>())) { return m(*this); }

protected:
    std::shared_ptr<const detail::Node> m_node;
};

enum class ToolbarPlacement { automatic, navigation, principal, primaryAction };
struct ToolbarItem {
    ToolbarPlacement placement = ToolbarPlacement::automatic;
    View content;
};

// ---- Primitives ---------------------------------------------------------------------------------------

View EmptyView();
// A colour as a view: fills the space it is offered (Color itself is a value; views take it where a style goes).
View ColorView(const Color& c);
View Spacer(std::optional<double> minLength = std::nullopt);
View Divider();
View Group(std::vector<View> children);

struct StackOptions {
    std::optional<HAlign> horizontal;
    std::optional<VAlign> vertical;
    std::optional<double> spacing;
};
View VStack(std::vector<View> children);
View VStack(HAlign alignment, std::vector<View> children);
View VStack(double spacing, std::vector<View> children);
View VStack(HAlign alignment, double spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View HStack(VAlign alignment, std::vector<View> children);
View HStack(double spacing, std::vector<View> children);
View HStack(VAlign alignment, double spacing, std::vector<View> children);
// A VStack of `count` rows that makes row i (make(i)) only while it is near the visible part of the vertical
// scroll view it is in; outside one every row is made. Rows keep their identity (.id, else their index), so a
// row that scrolls away disappears and loses its state, and one that comes back appears afresh. Rows not made
// are neither drawn nor found; they keep their place at the made rows' average height.
View LazyVStack(HAlign alignment, double spacing, int count, std::function<View(int)> make);
// The same, row i carrying the identity ids[i]: a ScrollViewReader's scrollTo finds a row by it before it is
// made (the stack makes the rows around it, then brings it to the anchor).
View LazyVStack(HAlign alignment, double spacing, std::vector<std::string> ids, std::function<View(int)> make);
View ZStack(std::vector<View> children, Alignment alignment = Alignment::center());
// The first child whose ideal size fits the proposal along `axis` (the other axis stays free); else the last.
View ViewThatFits(std::vector<View> children, Axis axis = Axis::horizontal);
// The same, fitting along both axes: the first child whose ideal width and height both fit the proposal.
View ViewThatFitsBoth(std::vector<View> children);
View ScrollView(View content, Axis axis = Axis::vertical, bool showsIndicators = true);

// Text: runs with their own font, weight and colour; `Text(a) + Text(b)` joins runs.
class Text : public View {
public:
    struct Run {
        std::string text;
        std::optional<Font> font;
        std::optional<Weight> weight;
        std::optional<Color> color;
        bool strike = false, underline = false, italic = false, monoDigits = false;
        bool operator==(const Run&) const = default;
    };
    // Text can come from another program at any length, and shaping costs by the line: a text view lays out at
    // most this head of it (cut at a character, ended with "…"), so a huge text costs no more than a page.
    static constexpr size_t kShapedBytes = 16 * 1024;
    static constexpr int kShapedLines = 400;

    explicit Text(std::string text);
    explicit Text(std::vector<Run> runs);
    static Text verbatim(std::string text) { return Text(std::move(text)); }
    const std::vector<Run>& runs() const;
    std::string string() const;

    Text font(const Font& f) const;
    Text fontWeight(Weight w) const;
    Text bold() const { return fontWeight(Weight::bold); }
    Text italic() const;
    Text foregroundColor(const Color& c) const;
    Text strikethrough(bool on = true) const;
    Text underline(bool on = true) const;
    Text monospacedDigit() const;
    Text operator+(const Text& other) const;
    using View::background;
    using View::frame;
    using View::padding;

private:
    Text mapRuns(const std::function<void(Run&)>& fn) const;
};

enum class SymbolRendering { monochrome, hierarchical, multicolor };

class Image : public View {
public:
    // One of our own glyphs under a system symbol name; an unknown name draws a neutral placeholder.
    static Image system(const std::string& name);
    // A resource of the main bundle ("name.png" / "name.jpg" under Resources), drawn at its pixel size
    // unless resizable.
    static Image named(const std::string& name);
    static Image fromFile(const std::string& path);
    static Image fromBytes(std::string bytes, std::string label = {});
    // A raw RGBA bitmap (QR codes and similar), drawn with nearest-neighbour scaling.
    static Image fromRgba(int width, int height, std::vector<unsigned char> rgba);
    Image resizable() const;
    Image renderingModeTemplate(bool isTemplate = true) const;
    Image interpolationNone() const;
    Image symbolRendering(SymbolRendering r) const;
    bool exists() const;                 // false for a bundle image that could not be found or decoded
    const std::string& name() const;

    // Whether the glyph catalogue knows a symbol name.
    static bool hasSystemSymbol(const std::string& name);
    static std::vector<std::string> systemSymbolNames();

private:
    explicit Image(std::shared_ptr<const detail::Node> n) : View(std::move(n)) {}
};

// Shapes fill their space with the foreground style unless painted with fill/stroke/strokeBorder.
class Shape : public View {
public:
    Shape(std::string kind, std::function<Path(Rect)> path);
    View fill(const ShapeStyle& style = ShapeStyle()) const;
    View stroke(const ShapeStyle& style, double lineWidth = 1) const;
    View stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const;
    View strokeBorder(const ShapeStyle& style, double lineWidth = 1) const;
    View strokeBorder(const ShapeStyle& style, const StrokeStyle& strokeStyle) const;
    Shape trim(double from, double to) const;
    Shape inset(double amount) const;
    Path path(Rect r) const;
    const std::string& shapeKind() const;

private:
    struct Desc;
    explicit Shape(std::shared_ptr<const Desc> desc);
    View painted(std::optional<ShapeStyle> fill, std::optional<ShapeStyle> stroke, StrokeStyle st, bool border) const;
    std::shared_ptr<const Desc> m_spec;
    friend struct detail::Node;
};

Shape Rectangle();
Shape RoundedRectangle(double cornerRadius, bool continuous = true);
Shape Capsule(bool continuous = true);
Shape Circle();
Shape Ellipse();
Shape PathShape(std::function<Path(Rect)> path, std::string kind = "Path");

// ---- Bindings and controls ------------------------------------------------------------------------------

template <class T>
class Binding {
public:
    Binding() = default;
    Binding(std::function<T()> get, std::function<void(T)> set) : m_get(std::move(get)), m_set(std::move(set)) {}
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    T get() const { return m_get ? m_get() : T{}; }
    void set(T v) const { if (m_set) m_set(std::move(v)); }
    T operator*() const { return get(); }
    explicit operator bool() const { return bool(m_get); }

private:
    std::function<T()> m_get;
    std::function<void(T)> m_set;
};

struct ButtonConfiguration {
    View label;
    bool isPressed = false;
    ButtonRole role = ButtonRole::none;
};

class ButtonStyle {
public:
    static const ButtonStyle automatic, plain, borderless, link, bordered, borderedProminent;
    static ButtonStyle custom(std::string name, std::function<View(const ButtonConfiguration&)> makeBody);
    const std::string& name() const { return m_name; }
    bool isCustom() const { return bool(m_body); }
    View makeBody(const ButtonConfiguration& c) const;
    explicit ButtonStyle(std::string name) : m_name(std::move(name)) {}
    bool operator==(const ButtonStyle& o) const { return m_name == o.m_name; }

private:
    std::string m_name;
    std::shared_ptr<const std::function<View(const ButtonConfiguration&)>> m_body;
};
inline const ButtonStyle ButtonStyle::automatic{"automatic"};
inline const ButtonStyle ButtonStyle::plain{"plain"};
inline const ButtonStyle ButtonStyle::borderless{"borderless"};
inline const ButtonStyle ButtonStyle::link{"link"};
inline const ButtonStyle ButtonStyle::bordered{"bordered"};
inline const ButtonStyle ButtonStyle::borderedProminent{"borderedProminent"};

View Button(View label, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Button(const std::string& title, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Label(const std::string& title, const std::string& systemImage);
View Toggle(View label, Binding<bool> isOn);
View Toggle(const std::string& title, Binding<bool> isOn);
// Indeterminate (a spinner) or determinate (value of total).
View ProgressView();
View ProgressView(double value, double total = 1);
View TextField(const std::string& placeholder, Binding<std::string> text, Axis axis = Axis::horizontal);
// A segmented or menu picker over tagged options.
View Picker(const std::string& title, Binding<std::string> selection,
            std::vector<std::pair<std::string, View>> options, const std::string& style = "segmented");

// Programmatic scrolling: proxy.scrollTo(id) brings the view with `.id(id)` to the top of its scroll view at
// the next layout (the animation of the current transaction is recorded with it).
class ScrollProxy {
public:
    explicit ScrollProxy(std::function<void(std::string, UnitPoint)> request) : m_request(std::move(request)) {}
    void scrollTo(const std::string& id, UnitPoint anchor = UnitPoint::top()) const { m_request(id, anchor); }

private:
    std::function<void(std::string, UnitPoint)> m_request;
};
View ScrollViewReader(std::function<View(const ScrollProxy&)> content);

// Settings containers.
View Form(std::vector<View> children);
View Section(const std::string& header, std::vector<View> children, const std::string& footer = {});
View Section(View header, std::vector<View> children, View footer = View());
View GroupBox(View label, View content);
View DisclosureGroup(View label, Binding<bool> isExpanded, View content);
View LabeledContent(const std::string& label, View value);

// Views over time: the content is built for the schedule's current date, taken from the run loop's clock.
struct TimelineSchedule {
    enum class Kind { periodic, explicitDates, animation, everyMinute };
    Kind kind = Kind::periodic;
    double start = 0, interval = 1;
    std::vector<double> dates;
    bool paused = false;
    static TimelineSchedule periodic(double from, double by) { return {Kind::periodic, from, by, {}, false}; }
    static TimelineSchedule explicitDates(std::vector<double> dates) { return {Kind::explicitDates, 0, 0, std::move(dates), false}; }
    static TimelineSchedule animation(double minimumInterval = 1.0 / 60, bool paused = false) {
        return {Kind::animation, 0, minimumInterval, {}, paused};
    }
    static TimelineSchedule everyMinute() { return {Kind::everyMinute, 0, 60, {}, false}; }
    // The entry shown at `now`, and the next one (none when the schedule has no later date).
    double entryAt(double now) const;
    std::optional<double> nextAfter(double now) const;
};
struct TimelineContext {
    double date = 0;
};
View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content);

// The proxy a GeometryReader's content is built with: the size it was offered.
struct GeometryProxy {
    Size size;
    // An anchor's bounds in this reader's coordinates; none until the anchored view has been laid out (the
    // reader is built again once it has, and whenever those bounds move).
    std::function<std::optional<Rect>(const Anchor&)> resolveAnchor;
    std::optional<Rect> operator[](const Anchor& a) const {
        return resolveAnchor ? resolveAnchor(a) : std::nullopt;
    }
};
View GeometryReader(std::function<View(const GeometryProxy&)> content);

// Calls `report(size)` with the view's laid-out size after each layout in which it changed (the first included).
View onGeometryChange(View content, std::function<void(Size)> report);

}  // namespace platform::ui

#include "platform/ui/detail/Node.hpp"
#include "platform/ui/Context.hpp"

namespace platform::ui {

// ---- Components -----------------------------------------------------------------------------------------

namespace detail {
std::string demangle(const char* mangled);

template <class C>
struct ComponentNode final : ComponentBase {
    C value;
    explicit ComponentNode(C v) : ComponentBase(demangle(typeid(C).name())), value(std::move(v)) {}
    View body(Context& ctx) const override { return value.body(ctx); }
    const void* typeTag() const override { return &typeid(C); }
    bool sameValue(const ComponentBase& other) const override {
        if constexpr (std::equality_comparable<C>) {
            if (other.typeTag() != typeTag()) return false;
            return static_cast<const ComponentNode&>(other).value == value;
        } else {
            return false;
        }
    }
};
View makeForEach(std::vector<View> children);
std::string idString(const std::string& s);
std::string idString(const char* s);
template <class T>
    requires std::is_arithmetic_v<T>
std::string idString(T v) { return std::to_string(v); }
}  // namespace detail

template <class C>
View view(C component) {
    return View(std::make_shared<const detail::ComponentNode<C>>(std::move(component)));
}

// One child per item, identified by idOf(item): state follows the item, not its position.
template <class Range, class IdFn, class Make>
View ForEach(const Range& items, IdFn idOf, Make make) {
    std::vector<View> kids;
    for (const auto& item : items) kids.push_back(View(make(item)).id(detail::idString(idOf(item))));
    return detail::makeForEach(std::move(kids));
}
// Children identified by offset.
View ForEach(int count, const std::function<View(int)>& make);

// ---- Hosted platform views (a view of the window layer inside the tree)

class PlatformView {
public:
    virtual ~PlatformView() = default;   // dismantled when its view leaves the tree
    virtual std::string kind() const { return "PlatformView"; }
    // None: take the proposal (10 x 10 when unspecified).
    virtual std::optional<Size> sizeThatFits(const Proposal&) { return std::nullopt; }
    virtual void draw(void* cairoContext, const Rect& frame) { (void)cairoContext, (void)frame; }
    Rect frame;   // set at every layout
};

namespace detail {
View platformViewNode(std::shared_ptr<PlatformView> v);
}

// R: std::shared_ptr<PlatformView> makeView(Context&) const;  void updateView(PlatformView&, Context&) const;
// The view is made once per identity and updated on every resolve.
template <class R>
View representable(R r) {
    struct Holder {
        R rep;
        View body(Context& ctx) const {
            auto v = ctx.stateObject<std::shared_ptr<PlatformView>>("platformView", [&] { return rep.makeView(ctx); });
            if (v.get()) rep.updateView(*v.get(), ctx);
            return detail::platformViewNode(v.get());
        }
    };
    return view(Holder{std::move(r)});
}

// ---- Template modifiers ---------------------------------------------------------------------------------

template <class T>
View View::environment(const EnvKey<T>& key, T value) const {
    auto v = std::make_shared<const T>(std::move(value));
    return detail::withEnvironment(*this, std::string("environment.") + key.name(),
                                   [&key, v](const Environment& e) { return e.with(key, *v); });
}

template <class T>
View View::onChange(const T& value, std::function<void(const T&)> action) const {
    static_assert(std::equality_comparable<T>, "onChange needs a value with ==");
    auto box = std::make_shared<const T>(value);
    return detail::withChangeWatch(*this, std::make_shared<detail::ValueBox>(
        box, [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); }),
        [action](const void* v) { action(*static_cast<const T*>(v)); });
}

template <class T>
View View::sensoryFeedback(const std::string& kind, const T& trigger) const {
    static_assert(std::equality_comparable<T>, "sensoryFeedback needs a trigger with ==");
    auto box = std::make_shared<const T>(trigger);
    return detail::withFeedback(*this, kind, std::make_shared<detail::ValueBox>(
        box, [](const void* x, const void* y) { return *static_cast<const T*>(x) == *static_cast<const T*>(y); }));
}

template <class T>
View View::animation(std::optional<Animation> a, const T& value) const {
    static_assert(std::equality_comparable<T>, "animation(_, value) needs a value with ==");
    auto box = std::make_shared<const T>(value);
    return detail::withImplicitAnimation(*this, a, std::make_shared<detail::ValueBox>(
        box, [](const void* x, const void* y) { return *static_cast<const T*>(x) == *static_cast<const T*>(y); }));
}

namespace detail {
View withPreference(const View& v, const void* key, std::string name,
                    std::function<std::shared_ptr<const void>(const Anchor*)> make, bool anchored);
struct PreferenceFold {
    std::function<std::shared_ptr<void>()> start;
    std::function<void(void* value, const void* next)> reduce;
};
View withPreferenceReader(const View& v, const void* key, std::string name, PreferenceFold fold,
                          std::function<View(const void*)> content, bool overlay);
template <class T>
PreferenceFold preferenceFold(const PreferenceKey<T>& key) {
    return {[&key] { return std::static_pointer_cast<void>(std::make_shared<T>(key.defaultValue())); },
            [&key](void* value, const void* next) { key.reduce(*static_cast<T*>(value), *static_cast<const T*>(next)); }};
}
}  // namespace detail

template <class T>
View View::preference(const PreferenceKey<T>& key, T value) const {
    auto v = std::make_shared<const T>(std::move(value));
    return detail::withPreference(*this, &key, key.name(), [v](const Anchor*) { return std::shared_ptr<const void>(v); }, false);
}
template <class T>
View View::anchorPreference(const PreferenceKey<T>& key, std::function<T(const Anchor&)> value) const {
    return detail::withPreference(*this, &key, key.name(), [value](const Anchor* a) {
        return std::static_pointer_cast<const void>(std::make_shared<const T>(value(*a)));
    }, true);
}
template <class T>
View View::backgroundPreferenceValue(const PreferenceKey<T>& key, std::function<View(const T&)> content) const {
    return detail::withPreferenceReader(*this, &key, key.name(), detail::preferenceFold(key),
                                        [content](const void* v) { return content(*static_cast<const T*>(v)); }, false);
}
template <class T>
View View::overlayPreferenceValue(const PreferenceKey<T>& key, std::function<View(const T&)> content) const {
    return detail::withPreferenceReader(*this, &key, key.name(), detail::preferenceFold(key),
                                        [content](const void* v) { return content(*static_cast<const T*>(v)); }, true);
}

template <class T>
View View::sheet(Binding<std::optional<T>> item, std::function<View(const T&)> content, std::function<void()> onDismiss) const {
    Binding<bool> shown([item] { return item.get().has_value(); }, [item](bool on) {
        if (!on) item.set(std::nullopt);
    });
    return sheet(shown, [item, content]() -> View {
        auto v = item.get();
        return v ? content(*v) : View();
    }, std::move(onDismiss));
}

}  // namespace platform::ui

namespace ui = platform::ui;
