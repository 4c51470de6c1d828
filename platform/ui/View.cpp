#include "platform/ui/View.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/detail/Impl.hpp"

namespace platform::ui {

using namespace detail;

namespace detail {

std::string num(double v) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // As "%g" writes it, at a fraction of snprintf's cost: a dump formats every frame and number it holds.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string demangle(const char* mangled) {
    int status = 0;
    char* s = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && s ? s : mangled;
    std::free(s);
    // The plain name: "mv::QuestionCard" -> "QuestionCard".
    auto lt = out.find('<');
    auto cut = out.rfind("::", lt == std::string::npos ? std::string::npos : lt);
    if (cut != std::string::npos) out = out.substr(cut + 2);
    return out;
}

std::string idString(const std::string& s) { return s; }
std::string idString(const char* s) { return s; }

const EnvKey<ButtonStyle> buttonStyleKey{"buttonStyle", ButtonStyle("automatic")};
const EnvKey<TruncationMode> truncationKey{"truncationMode", TruncationMode::tail};
const EnvKey<TextAlignment> textAlignmentKey{"multilineTextAlignment", TextAlignment::leading};
const EnvKey<bool> strikeKey{"strikethrough", false};
const EnvKey<std::optional<Weight>> fontWeightKey{"fontWeight", std::optional<Weight>{}};
const EnvKey<bool> monoDigitsKey{"monospacedDigit", false};

Font fontIn(const Environment& e) {
    Font f = e.get(env::font);
    if (auto w = e.get(fontWeightKey)) f = f.weight(*w);
    if (e.get(monoDigitsKey)) f = f.monospacedDigit();
    return f;
}
const EnvKey<bool> labelsHiddenKey{"labelsHidden", false};
const EnvKey<std::string> toggleStyleKey{"toggleStyle", std::string("switch")};
const EnvKey<bool> dismissDisabledKey{"interactiveDismissDisabled", false};
const EnvKey<std::string> textFieldStyleKey{"textFieldStyle", std::string("roundedBorder")};

namespace {
template <class N>
std::shared_ptr<N> wrap(const View& v) {
    auto n = std::make_shared<N>();
    n->children.push_back(v);
    return n;
}
View attr(const View& v, const std::string& name, const std::function<void(Attrs&)>& set) {
    auto n = wrap<AttrNode>(v);
    n->name = name;
    set(n->attrs);
    return View(n);
}
View envChange(const View& v, std::string label, std::string shown, std::function<Environment(const Environment&)> fn) {
    auto n = wrap<EnvNode>(v);
    n->label = std::move(label);
    n->shown = std::move(shown);
    n->change = std::move(fn);
    return View(n);
}
View effect(const View& v, EffectNode::Type t, const std::function<void(EffectNode&)>& set) {
    auto n = wrap<EffectNode>(v);
    n->type = t;
    set(*n);
    return View(n);
}
std::shared_ptr<const ShapeSpecData> specOf(const Shape& s);
}  // namespace

View withEnvironment(const View& v, std::string label, std::function<Environment(const Environment&)> change) {
    return envChange(v, std::move(label), "", std::move(change));
}
View withChangeWatch(const View& v, std::shared_ptr<ValueBox> value, std::function<void(const void*)> action) {
    auto n = wrap<ChangeNode>(v);
    n->value = std::move(value);
    n->action = std::move(action);
    return View(n);
}
View withImplicitAnimation(const View& v, std::optional<Animation> a, std::shared_ptr<ValueBox> value) {
    auto n = wrap<ImplicitAnimationNode>(v);
    n->animation = a;
    n->value = std::move(value);
    return View(n);
}
View withLayoutValue(const View& v, const void* key, std::string name, std::shared_ptr<const void> value) {
    auto n = wrap<LayoutValueNode>(v);
    n->key = key;
    n->name = std::move(name);
    n->value = std::move(value);
    return View(n);
}
View withFeedback(const View& v, std::string kind, std::shared_ptr<ValueBox> trigger) {
    auto n = wrap<FeedbackNode>(v);
    n->feedback = std::move(kind);
    n->trigger = std::move(trigger);
    return View(n);
}
View platformViewNode(std::shared_ptr<PlatformView> v) {
    auto n = std::make_shared<PlatformViewNode>();
    n->view = std::move(v);
    return View(n);
}
View makeForEach(std::vector<View> children) {
    auto n = std::make_shared<GroupNode>();
    n->name = "ForEach";
    n->children = std::move(children);
    return View(n);
}
View named(const View& content, std::string kind, PropList props = {}) {
    auto n = wrap<KindNode>(content);
    n->name = std::move(kind);
    n->props = std::move(props);
    return View(n);
}

}  // namespace detail

// ---- View basics

View::View() : m_node(std::make_shared<EmptyNode>()) {}
View::View(const Color& c) {
    auto n = std::make_shared<ColorNode>();
    n->color = c;
    m_node = n;
}
bool View::isEmpty() const { return dynamic_cast<const EmptyNode*>(m_node.get()) != nullptr; }
std::string View::kind() const { return m_node->kind(); }

// ---- Layout modifiers

View View::padding(double all) const { return padding(EdgeInsets::all(all)); }
View View::padding(Edge edges, double len) const {
    EdgeInsets in;
    if (has(edges, Edge::top)) in.top = len;
    if (has(edges, Edge::leading)) in.leading = len;
    if (has(edges, Edge::bottom)) in.bottom = len;
    if (has(edges, Edge::trailing)) in.trailing = len;
    return padding(in);
}
View View::padding(EdgeInsets insets) const {
    auto n = wrap<PaddingNode>(*this);
    n->insets = insets;
    return View(n);
}
View View::frame(double w, double h, Alignment a) const { return frame(Frame().width(w).height(h).alignment(a)); }
View View::frame(const Frame& f) const {
    auto n = wrap<FrameNode>(*this);
    n->f = f;
    return View(n);
}
View View::fixedSize(bool h, bool v) const {
    auto n = wrap<FixedSizeNode>(*this);
    n->h = h;
    n->v = v;
    return View(n);
}
View View::layoutPriority(double p) const { return attr(*this, "layoutPriority", [p](Attrs& a) { a.priority = p; }); }
View View::offset(double x, double y) const {
    auto n = wrap<OffsetNode>(*this);
    n->dx = x;
    n->dy = y;
    return View(n);
}
View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    auto n = wrap<AspectNode>(*this);
    n->ratio = ratio;
    n->mode = mode;
    return View(n);
}
View View::alignmentGuide(VAlign guide, std::function<double(Size)> value) const {
    auto n = wrap<AlignGuideNode>(*this);
    n->vguide = guide;
    n->value = std::move(value);
    return View(n);
}
View View::alignmentGuide(HAlign guide, std::function<double(Size)> value) const {
    auto n = wrap<AlignGuideNode>(*this);
    n->hguide = guide;
    n->value = std::move(value);
    return View(n);
}
View View::id(const std::string& identity) const { return attr(*this, "id", [&](Attrs& a) { a.identity = identity; }); }
View View::ignoresSafeArea() const { return attr(*this, "ignoresSafeArea", [](Attrs& a) { a.ignoresSafeArea = true; }); }
View View::hidden(bool isHidden) const {
    if (!isHidden) return *this;
    return effect(*this, EffectNode::Type::hidden, [](EffectNode&) {});
}

// ---- Drawing modifiers

View View::foregroundColor(const Color& c) const { return foregroundStyle(ShapeStyle(c)); }
View View::foregroundStyle(const ShapeStyle& s) const {
    return envChange(*this, "foregroundStyle", s.token(), [s](const Environment& e) { return e.with(env::foreground, s); });
}
View View::background(const View& content, Alignment a) const {
    auto n = std::make_shared<DecorationNode>();
    n->children = {*this, content};
    n->alignment = a;
    n->shown = content.kind();
    return View(n);
}
View View::background(const Color& c) const { return background(View(c)); }
View View::background(const ShapeStyle& s) const { return background(Rectangle().fill(s)); }
View View::background(const ShapeStyle& s, const Shape& in) const { return background(in.fill(s)); }
View View::overlay(const View& content, Alignment a) const {
    auto n = std::make_shared<DecorationNode>();
    n->children = {*this, content};
    n->alignment = a;
    n->overlay = true;
    n->shown = content.kind();
    return View(n);
}
View View::opacity(double o) const { return effect(*this, EffectNode::Type::opacity, [o](EffectNode& n) { n.a = o; }); }
View View::shadow(Color color, double radius, double x, double y) const {
    return effect(*this, EffectNode::Type::shadow, [&](EffectNode& n) { n.shadow = {color, radius, x, y}; });
}
View View::clipShape(const Shape& s) const {
    return effect(*this, EffectNode::Type::clip, [&](EffectNode& n) { n.shape = specOf(s); });
}
View View::clipped() const { return clipShape(Rectangle()); }
View View::cornerRadius(double r) const { return clipShape(RoundedRectangle(r, false)); }
View View::mask(const View& content, Alignment a) const {
    auto n = std::make_shared<EffectNode>();
    n->type = EffectNode::Type::mask;
    n->alignment = a;
    n->children = {*this, content};
    return View(n);
}
View View::scaleEffect(double x, double y, UnitPoint anchor) const {
    return effect(*this, EffectNode::Type::scale, [&](EffectNode& n) { n.a = x, n.b = y, n.anchor = anchor; });
}
View View::rotationEffect(double degrees, UnitPoint anchor) const {
    return effect(*this, EffectNode::Type::rotation, [&](EffectNode& n) { n.a = degrees, n.anchor = anchor; });
}
View View::contentShape(const Shape& s) const {
    auto desc = specOf(s);
    return attr(*this, "contentShape", [&](Attrs& a) { a.contentShape = desc; });
}
View View::tint(const Color& c) const {
    return envChange(*this, "tint", c.name(), [c](const Environment& e) { return e.with(env::tint, c); });
}
View View::glassEffect(const Shape& in) const {
    auto glass = in.fill(ShapeStyle(Color::dynamic(Color::white(1, 0.62), Color::white(0.16, 0.62))))
                     .overlay(in.strokeBorder(ShapeStyle(Color::dynamic(Color::white(1, 0.85), Color::white(1, 0.18))), 1))
                     .overlay(in.strokeBorder(ShapeStyle(Color::black().opacity(0.08)), 0.5));
    return named(background(glass), "GlassEffect", {{"shape", in.shapeKind()}});
}

View View::preferredColorScheme(ColorScheme s) const {
    return envChange(*this, "colorScheme", s == ColorScheme::dark ? "dark" : "light",
                     [s](const Environment& e) { return e.with(env::colorScheme, s); });
}

// ---- Text modifiers

View View::font(const Font& f) const {
    return envChange(*this, "font", f.describe(), [f](const Environment& e) { return e.with(env::font, f); });
}
// Weight and digit width are values of their own, so that they hold over a font set further in (the
// way a text style is applied inside a component).
View View::fontWeight(Weight w) const {
    return envChange(*this, "fontWeight", Font().weight(w).describe(),
                     [w](const Environment& e) { return e.with(fontWeightKey, std::optional<Weight>(w)); });
}
View View::monospacedDigit() const {
    return envChange(*this, "monospacedDigit", "true", [](const Environment& e) { return e.with(monoDigitsKey, true); });
}
View View::lineLimit(std::optional<int> lines) const {
    return envChange(*this, "lineLimit", lines ? std::to_string(*lines) : "none",
                     [lines](const Environment& e) { return e.with(env::lineLimit, lines); });
}
View View::truncationMode(TruncationMode m) const {
    static const char* names[] = {"tail", "middle", "head"};
    return envChange(*this, "truncationMode", names[int(m)], [m](const Environment& e) { return e.with(truncationKey, m); });
}
View View::multilineTextAlignment(TextAlignment a) const {
    static const char* names[] = {"leading", "center", "trailing"};
    return envChange(*this, "multilineTextAlignment", names[int(a)],
                     [a](const Environment& e) { return e.with(textAlignmentKey, a); });
}
View View::strikethrough(bool on, std::optional<Color>) const {
    return envChange(*this, "strikethrough", on ? "true" : "false", [on](const Environment& e) { return e.with(strikeKey, on); });
}
View View::textSelection(bool enabled) const {
    return attr(*this, "textSelection", [enabled](Attrs& a) { a.textSelection = enabled; });
}

// ---- Control modifiers

View View::buttonStyle(const ButtonStyle& style) const {
    return envChange(*this, "buttonStyle", style.name(), [style](const Environment& e) { return e.with(buttonStyleKey, style); });
}
View View::controlSize(ControlSize s) const {
    static const char* names[] = {"mini", "small", "regular", "large"};
    return envChange(*this, "controlSize", names[int(s)], [s](const Environment& e) { return e.with(env::controlSize, s); });
}
View View::disabled(bool isDisabled) const {
    return envChange(*this, "disabled", isDisabled ? "true" : "false", [isDisabled](const Environment& e) {
        return isDisabled ? e.with(env::isEnabled, false) : e;
    });
}
View View::allowsHitTesting(bool enabled) const {
    return attr(*this, "allowsHitTesting", [enabled](Attrs& a) { a.hitTesting = enabled; });
}
View View::help(const std::string& text) const { return attr(*this, "help", [&](Attrs& a) { a.help = text; }); }
View View::keyboardShortcut(KeyEquivalent key, EventModifiers modifiers) const {
    return attr(*this, "keyboardShortcut", [&](Attrs& a) { a.shortcut = KeyboardShortcut{key, modifiers}; });
}
View View::keyboardShortcut(ShortcutRole role) const {
    return attr(*this, "keyboardShortcut", [&](Attrs& a) {
        KeyboardShortcut s;
        s.isCancel = role == ShortcutRole::cancelAction;
        s.isDefault = role == ShortcutRole::defaultAction;
        a.shortcut = s;
    });
}
View View::labelsHidden() const {
    return envChange(*this, "labelsHidden", "true", [](const Environment& e) { return e.with(labelsHiddenKey, true); });
}
View View::toggleStyle(const std::string& style) const {
    return envChange(*this, "toggleStyle", style, [style](const Environment& e) { return e.with(toggleStyleKey, style); });
}
View View::textFieldStyle(const std::string& style) const {
    return envChange(*this, "textFieldStyle", style, [style](const Environment& e) { return e.with(textFieldStyleKey, style); });
}
View View::submitLabel(const std::string& label) const {
    return envChange(*this, "submitLabel", label, [](const Environment& e) { return e; });
}
View View::focusable(bool on, bool ring) const {
    return attr(*this, "focusable", [&](Attrs& a) { a.focusable = on, a.focusRing = ring; });
}
View View::focused(Binding<bool> binding) const {
    return attr(*this, "focused", [&](Attrs& a) { a.focused = binding; });
}

// ---- Events

View View::onTapGesture(std::function<void()> action, int count) const {
    return attr(*this, "onTapGesture", [&](Attrs& a) { a.tap = std::move(action), a.tapCount = count; });
}
View View::simultaneousTap(std::function<void()> action) const {
    return attr(*this, "simultaneousGesture", [&](Attrs& a) { a.simultaneousTap = std::move(action); });
}
View View::onHover(std::function<void(bool)> action) const {
    return attr(*this, "onHover", [&](Attrs& a) { a.hover = std::move(action); });
}
View View::onDragGesture(std::function<void(const DragValue&)> changed, std::function<void(const DragValue&)> ended,
                         double minimumDistance, CoordinateSpace space) const {
    return attr(*this, "gesture", [&](Attrs& a) {
        a.drags = true, a.dragChanged = std::move(changed), a.dragEnded = std::move(ended);
        a.dragMinimum = std::isfinite(minimumDistance) ? std::max(0.0, minimumDistance) : 0.0, a.dragSpace = space;
    });
}
View View::onDrop(std::vector<std::string> types, Binding<bool> isTargeted,
                  std::function<bool(const std::vector<ItemProvider>&, Point)> perform) const {
    return attr(*this, "onDrop", [&](Attrs& a) {
        a.dropTypes = std::move(types), a.dropTargeted = std::move(isTargeted), a.drop = std::move(perform);
    });
}
View View::onAppear(std::function<void()> action) const {
    return attr(*this, "onAppear", [&](Attrs& a) { a.appear = std::move(action); });
}
View View::onDisappear(std::function<void()> action) const {
    return attr(*this, "onDisappear", [&](Attrs& a) { a.disappear = std::move(action); });
}
View View::onKeyPress(std::function<KeyResult(const KeyPress&)> handler, KeyPhase phases) const {
    return attr(*this, "onKeyPress", [&](Attrs& a) { a.keyPress = std::move(handler), a.keyPhases = phases; });
}
View View::onSubmit(std::function<void()> action) const {
    return attr(*this, "onSubmit", [&](Attrs& a) { a.submit = std::move(action); });
}
View View::onExitCommand(std::function<void()> action) const {
    return attr(*this, "onExitCommand", [&](Attrs& a) { a.exitCommand = std::move(action); });
}

View View::task(std::function<void(TaskHandle)> start) const {
    return attr(*this, "task", [&](Attrs& a) { a.task = std::move(start); });
}
View View::task(const std::string& id, std::function<void(TaskHandle)> start) const {
    return attr(*this, "task", [&](Attrs& a) { a.task = std::move(start), a.taskId = id; });
}
namespace {
// The toolbar's strip: placements in their places, the bar material under them, a hairline below.
struct ToolbarStrip {
    std::vector<ToolbarItem> items;
    View body(Context& ctx) const {
        std::vector<View> row;
        if (double inset = ctx.env(env::toolbarLeadingInset); inset > 0) row.push_back(EmptyView().frame(Frame().width(inset)));
        auto put = [&](std::initializer_list<ToolbarPlacement> ps) {
            for (auto& i : items)
                for (auto p : ps)
                    if (i.placement == p) row.push_back(i.content);
        };
        put({ToolbarPlacement::navigation});
        row.push_back(Spacer(8));
        bool principal = false;
        for (auto& i : items) principal |= i.placement == ToolbarPlacement::principal;
        if (principal) {
            put({ToolbarPlacement::principal});
            row.push_back(Spacer(8));
        }
        put({ToolbarPlacement::primaryAction, ToolbarPlacement::automatic});
        return HStack(VAlign::center, 10, std::move(row))
            .padding(Edge::horizontal, 12)
            .frame(Frame().height(52).maxWidth(infinity))
            .background(ShapeStyle::material(Material::bar))
            .overlay(Rectangle().fill(ShapeStyle(Color::separator())).frame(Frame().height(0.5)), Alignment::bottom());
    }
};
}  // namespace

View View::toolbar(std::vector<ToolbarItem> items) const {
    // The toolbar stands at the top of the space; the content takes the rest of it, centred as in a window.
    return named(VStack(HAlign::center, 0, {view(ToolbarStrip{std::move(items)}),
                                            frame(Frame().maxWidth(infinity).maxHeight(infinity))}),
                 "Toolbar");
}

View View::contextMenu(std::vector<std::pair<std::string, std::function<void()>>> items) const {
    return attr(*this, "contextMenu", [&](Attrs& a) { a.contextMenu = std::move(items); });
}

namespace {
View presentation(const View& v, std::string style, Binding<bool> b, std::function<View()> content, std::function<void()> onDismiss) {
    auto n = wrap<PresentationNode>(v);
    n->style = std::move(style);
    n->isPresented = std::move(b);
    n->content = std::move(content);
    n->onDismiss = std::move(onDismiss);
    return View(n);
}
}  // namespace
View View::sheet(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss) const {
    return presentation(*this, "sheet", std::move(isPresented), std::move(content), std::move(onDismiss));
}
View View::popover(Binding<bool> isPresented, std::function<View()> content) const {
    return presentation(*this, "popover", std::move(isPresented), std::move(content), {});
}
View View::confirmationDialog(const std::string& title, Binding<bool> isPresented,
                              std::vector<std::pair<std::string, std::function<void()>>> actions, const std::string& message) const {
    auto b = isPresented;
    return presentation(*this, "confirmationDialog", std::move(isPresented), [title, actions, message, b] {
        std::vector<View> rows{Text(title).font(Font::headline())};
        if (!message.empty()) rows.push_back(Text(message).font(Font::callout()).foregroundColor(Color::secondary()));
        for (auto& [name, fn] : actions) {
            auto act = fn;
            rows.push_back(Button(name, [act, b] {
                b.set(false);
                if (act) act();
            }).buttonStyle(ButtonStyle::bordered));
        }
        rows.push_back(Button("Cancel", [b] { b.set(false); }, ButtonRole::cancel).keyboardShortcut(ShortcutRole::cancelAction));
        return VStack(HAlign::center, 10, rows).padding(20);
    }, {});
}
View View::interactiveDismissDisabled(bool disabled) const {
    return envChange(*this, "interactiveDismissDisabled", disabled ? "true" : "false",
                     [disabled](const Environment& e) { return e.with(dismissDisabledKey, disabled); });
}

// A form scrolls, as a settings page longer than its window must.
View Form(std::vector<View> children) {
    return named(ScrollView(VStack(HAlign::leading, 18, std::move(children)).padding(20)), "Form");
}
View Section(View header, std::vector<View> children, View footer) {
    std::vector<View> rows;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i) rows.push_back(Divider());
        rows.push_back(children[i].frame(Frame().maxWidth(infinity).alignment(Alignment::leading())).padding(EdgeInsets{6, 10, 6, 10}));
    }
    return named(VStack(HAlign::leading, 6, {header.font(Font::headline()),
                                             VStack(0, rows).background(RoundedRectangle(8).fill(Color::controlBackground()))
                                                 .overlay(RoundedRectangle(8).strokeBorder(Color::separator(), 0.5)),
                                             footer.font(Font::footnote()).foregroundColor(Color::secondary())}),
                 "Section");
}
View Section(const std::string& header, std::vector<View> children, const std::string& footer) {
    return Section(header.empty() ? View() : View(Text(header)), std::move(children), footer.empty() ? View() : View(Text(footer)));
}
View GroupBox(View label, View content) {
    return named(VStack(HAlign::leading, 6, {label.font(Font::headline()),
                                             content.padding(10).frame(Frame().maxWidth(infinity).alignment(Alignment::leading()))
                                                 .background(RoundedRectangle(8).fill(Color::black().opacity(0.04)))}),
                 "GroupBox");
}
View DisclosureGroup(View label, Binding<bool> isExpanded, View content) {
    bool open = isExpanded.get();
    auto b = isExpanded;
    return named(VStack(HAlign::leading, 6, {Button(HStack(6, {Image::system("chevron.right").font(Font::system(10, Weight::bold)).rotationEffect(open ? 90 : 0), label}),
                                                    [b] { b.set(!b.get()); })
                                                 .buttonStyle(ButtonStyle::plain),
                                             open ? content.padding(Edge::leading, 16) : View()}),
                 "DisclosureGroup", {{"isExpanded", open ? "true" : "false"}});
}
View LabeledContent(const std::string& label, View value) {
    return named(HStack(VAlign::firstTextBaseline, 8, {Text(label), Spacer(), value.foregroundColor(Color::secondary())}), "LabeledContent",
                 {{"label", label}});
}

struct TaskHandle::Shared {
    bool cancelled = false;
    std::vector<std::function<void()>> onCancel;
};
TaskHandle::TaskHandle() : m(std::make_shared<Shared>()) {}
bool TaskHandle::isCancelled() const { return m->cancelled; }
void TaskHandle::onCancel(std::function<void()> fn) const {
    if (m->cancelled) fn();
    else m->onCancel.push_back(std::move(fn));
}
void TaskHandle::cancel() const {
    if (m->cancelled) return;
    m->cancelled = true;
    auto fns = std::move(m->onCancel);
    m->onCancel.clear();
    for (auto& f : fns) f();
}

// ---- Motion

View View::transition(const Transition& t) const { return attr(*this, "transition", [&](Attrs& a) { a.transition = t; }); }
View View::matchedGeometryEffect(const std::string& id, const std::string& ns) const {
    return attr(*this, "matchedGeometryEffect", [&](Attrs& a) { a.matched = std::make_pair(id, ns); });
}

// ---- Accessibility

View View::accessibilityIdentifier(const std::string& id) const {
    return attr(*this, "accessibilityIdentifier", [&](Attrs& a) { a.axIdentifier = id; });
}
View View::accessibilityLabel(const std::string& label) const {
    return attr(*this, "accessibilityLabel", [&](Attrs& a) { a.axLabel = label; });
}
View View::accessibilityValue(const std::string& value) const {
    return attr(*this, "accessibilityValue", [&](Attrs& a) { a.axValue = value; });
}
View View::accessibilityHint(const std::string& hint) const {
    return attr(*this, "accessibilityHint", [&](Attrs& a) { a.axHint = hint; });
}
View View::accessibilityHidden(bool hidden) const {
    return attr(*this, "accessibilityHidden", [&](Attrs& a) { a.axHidden = hidden; });
}
View View::accessibilityElement(AccessibilityChildren children) const {
    return attr(*this, "accessibilityElement", [&](Attrs& a) { a.axChildren = children; });
}
View View::accessibilityAddTraits(AccessibilityTrait traits) const {
    return attr(*this, "accessibilityAddTraits", [&](Attrs& a) { a.traits = traits; });
}
View View::accessibilityAction(const std::string& name, std::function<void()> action) const {
    return attr(*this, "accessibilityAction", [&](Attrs& a) { a.actions.push_back({name, std::move(action)}); });
}

// ---- Primitives

View EmptyView() { return View(); }
View ColorView(const Color& c) { return View(c); }
View Spacer(std::optional<double> minLength) {
    auto n = std::make_shared<SpacerNode>();
    n->minLength = minLength;
    return View(n);
}
View Divider() { return View(std::make_shared<DividerNode>()); }
View Group(std::vector<View> children) {
    auto n = std::make_shared<GroupNode>();
    n->children = std::move(children);
    return View(n);
}

namespace {
View stack(Axis axis, std::optional<HAlign> h, std::optional<VAlign> v, std::optional<double> spacing, std::vector<View> kids) {
    auto n = std::make_shared<StackNode>();
    n->axis = axis;
    if (h) n->h = *h;
    if (v) n->v = *v;
    n->spacing = spacing;
    n->children = std::move(kids);
    return View(n);
}
}  // namespace

View VStack(std::vector<View> c) { return stack(Axis::vertical, {}, {}, {}, std::move(c)); }
View VStack(HAlign a, std::vector<View> c) { return stack(Axis::vertical, a, {}, {}, std::move(c)); }
View VStack(double s, std::vector<View> c) { return stack(Axis::vertical, {}, {}, s, std::move(c)); }
View VStack(HAlign a, double s, std::vector<View> c) { return stack(Axis::vertical, a, {}, s, std::move(c)); }
View HStack(std::vector<View> c) { return stack(Axis::horizontal, {}, {}, {}, std::move(c)); }
View HStack(VAlign a, std::vector<View> c) { return stack(Axis::horizontal, {}, a, {}, std::move(c)); }
View HStack(double s, std::vector<View> c) { return stack(Axis::horizontal, {}, {}, s, std::move(c)); }
View HStack(VAlign a, double s, std::vector<View> c) { return stack(Axis::horizontal, {}, a, s, std::move(c)); }
View ZStack(std::vector<View> c, Alignment a) {
    auto n = std::make_shared<ZStackNode>();
    n->alignment = a;
    n->children = std::move(c);
    return View(n);
}
View ViewThatFits(std::vector<View> c, Axis axis) {
    auto n = std::make_shared<FitsNode>();
    n->axis = axis;
    n->children = std::move(c);
    return View(n);
}
View ViewThatFitsBoth(std::vector<View> c) {
    auto n = std::make_shared<FitsNode>();
    n->bothAxes = true;
    n->children = std::move(c);
    return View(n);
}
View ScrollView(View content, Axis axis, bool indicators) {
    auto n = std::make_shared<ScrollNode>();
    n->axis = axis;
    n->indicators = indicators;
    n->children = {std::move(content)};
    return View(n);
}
View ForEach(int count, const std::function<View(int)>& make) {
    std::vector<View> kids;
    for (int i = 0; i < count; ++i) kids.push_back(make(i).id(std::to_string(i)));
    return makeForEach(std::move(kids));
}

// ---- Text

Text::Text(std::string text) : Text(std::vector<Run>{Run{std::move(text)}}) {}
Text::Text(std::vector<Run> runs) {
    auto n = std::make_shared<TextNode>();
    n->runs = std::move(runs);
    m_node = n;
}
const std::vector<Text::Run>& Text::runs() const { return static_cast<const TextNode&>(*m_node).runs; }
std::string Text::string() const { return static_cast<const TextNode&>(*m_node).string(); }
Text Text::mapRuns(const std::function<void(Run&)>& fn) const {
    auto r = runs();
    for (auto& run : r) fn(run);
    return Text(std::move(r));
}
Text Text::font(const Font& f) const { return mapRuns([&](Run& r) { r.font = f; }); }
Text Text::fontWeight(Weight w) const { return mapRuns([&](Run& r) { r.weight = w; }); }
Text Text::italic() const { return mapRuns([](Run& r) { r.italic = true; }); }
Text Text::foregroundColor(const Color& c) const { return mapRuns([&](Run& r) { r.color = c; }); }
Text Text::strikethrough(bool on) const { return mapRuns([&](Run& r) { r.strike = on; }); }
Text Text::underline(bool on) const { return mapRuns([&](Run& r) { r.underline = on; }); }
Text Text::monospacedDigit() const { return mapRuns([](Run& r) { r.monoDigits = true; }); }
Text Text::operator+(const Text& o) const {
    auto r = runs();
    r.insert(r.end(), o.runs().begin(), o.runs().end());
    return Text(std::move(r));
}

// ---- Shapes

struct Shape::Desc : ShapeSpecData {};

namespace detail {
namespace {
std::shared_ptr<const ShapeSpecData> specOf(const Shape& s) {
    auto* n = dynamic_cast<const ShapeNode*>(s.node().get());
    return n ? n->desc : nullptr;
}
}  // namespace
}  // namespace detail

Shape::Shape(std::string kind, std::function<Path(Rect)> path) {
    auto desc = std::make_shared<Desc>();
    desc->kind = std::move(kind);
    desc->path = std::move(path);
    m_spec = desc;
    auto n = std::make_shared<ShapeNode>();
    n->desc = desc;
    m_node = n;
}
Shape::Shape(std::shared_ptr<const Desc> desc) : m_spec(std::move(desc)) {
    auto n = std::make_shared<ShapeNode>();
    n->desc = m_spec;
    m_node = n;
}
View Shape::painted(std::optional<ShapeStyle> fill, std::optional<ShapeStyle> stroke, StrokeStyle st, bool border) const {
    auto n = std::make_shared<ShapeNode>();
    n->desc = m_spec;
    n->fill = std::move(fill);
    n->stroke = std::move(stroke);
    n->strokeStyle = std::move(st);
    n->border = border;
    return View(n);
}
View Shape::fill(const ShapeStyle& style) const { return painted(style, std::nullopt, {}, false); }
View Shape::stroke(const ShapeStyle& style, double w) const {
    StrokeStyle st;
    st.lineWidth = w;
    return painted(std::nullopt, style, st, false);
}
View Shape::stroke(const ShapeStyle& style, const StrokeStyle& st) const { return painted(std::nullopt, style, st, false); }
View Shape::strokeBorder(const ShapeStyle& style, double w) const {
    StrokeStyle st;
    st.lineWidth = w;
    return painted(std::nullopt, style, st, true);
}
View Shape::strokeBorder(const ShapeStyle& style, const StrokeStyle& st) const { return painted(std::nullopt, style, st, true); }
Shape Shape::trim(double from, double to) const {
    auto s = std::make_shared<Desc>(*m_spec);
    s->trimFrom = from;
    s->trimTo = to;
    return Shape(std::shared_ptr<const Desc>(s));
}
Shape Shape::inset(double amount) const {
    auto s = std::make_shared<Desc>(*m_spec);
    s->inset += amount;
    return Shape(std::shared_ptr<const Desc>(s));
}
Path Shape::path(Rect r) const { return m_spec->pathIn(r); }
const std::string& Shape::shapeKind() const { return m_spec->kind; }

Shape Rectangle() { return Shape("Rectangle", [](Rect r) { return Path().addRect(r); }); }
Shape RoundedRectangle(double radius, bool continuous) {
    return Shape("RoundedRectangle", [=](Rect r) { return Path().addRoundedRect(r, radius, continuous); });
}
Shape Capsule(bool continuous) {
    return Shape("Capsule", [=](Rect r) { return Path().addRoundedRect(r, std::min(r.width, r.height) / 2, false); });
}
Shape Circle() {
    return Shape("Circle", [](Rect r) {
        double d = std::min(r.width, r.height);
        return Path().addEllipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
    });
}
Shape Ellipse() { return Shape("Ellipse", [](Rect r) { return Path().addEllipse(r); }); }
Shape PathShape(std::function<Path(Rect)> path, std::string kind) { return Shape(std::move(kind), std::move(path)); }

namespace detail {
Path ShapeSpecData::pathIn(Rect r) const {
    Rect in = inset ? r.insetBy(inset, inset) : r;
    if (in.width < 0 || in.height < 0) return {};
    Path p = path(in);
    if (trimFrom != 0 || trimTo != 1) p = p.trimmed(trimFrom, trimTo);
    return p;
}
}  // namespace detail

// ---- Controls

View ButtonStyle::makeBody(const ButtonConfiguration& c) const { return m_body ? (*m_body)(c) : c.label; }
ButtonStyle ButtonStyle::custom(std::string name, std::function<View(const ButtonConfiguration&)> makeBody) {
    ButtonStyle s(std::move(name));
    s.m_body = std::make_shared<const std::function<View(const ButtonConfiguration&)>>(std::move(makeBody));
    return s;
}

View Button(View label, std::function<void()> action, ButtonRole role) {
    auto n = std::make_shared<ButtonNode>();
    n->label = std::move(label);
    n->action = std::move(action);
    n->role = role;
    return View(n);
}
View Button(const std::string& title, std::function<void()> action, ButtonRole role) {
    return Button(Text(title), std::move(action), role);
}
View Label(const std::string& title, const std::string& systemImage) {
    return named(HStack(VAlign::firstTextBaseline, 6, {Image::system(systemImage), Text(title)}), "Label",
                 {{"title", title}, {"systemImage", systemImage}});
}
View Toggle(View label, Binding<bool> isOn) {
    auto n = std::make_shared<ToggleNode>();
    n->label = std::move(label);
    n->isOn = std::move(isOn);
    return View(n);
}
View Toggle(const std::string& title, Binding<bool> isOn) { return Toggle(Text(title), std::move(isOn)); }
View ProgressView() { return View(std::make_shared<ProgressNode>()); }
View ProgressView(double value, double total) {
    auto n = std::make_shared<ProgressNode>();
    n->value = value;
    n->total = total;
    return View(n);
}
View TextField(const std::string& placeholder, Binding<std::string> text, Axis axis) {
    auto n = std::make_shared<TextFieldNode>();
    n->placeholder = placeholder;
    n->text = std::move(text);
    n->axis = axis;
    return View(n);
}
View Picker(const std::string& title, Binding<std::string> selection, std::vector<std::pair<std::string, View>> options,
            const std::string& style) {
    std::vector<View> segments;
    std::string current = selection.get();
    for (auto& [tag, label] : options) {
        bool on = tag == current;
        auto seg = Button(label.padding(Edge::horizontal, 8).padding(Edge::vertical, 3),
                          [selection, tag = tag] { selection.set(tag); })
                       .buttonStyle(ButtonStyle::plain)
                       .background(on ? RoundedRectangle(5).fill(Color::controlBackground()) : View())
                       .accessibilityAddTraits(on ? AccessibilityTrait::isSelected : AccessibilityTrait::none);
        segments.push_back(seg.id(tag));
    }
    View body = HStack(2, std::move(segments)).padding(2).background(RoundedRectangle(7).fill(Color::black().opacity(0.06)));
    return named(body, "Picker", {{"title", title}, {"selection", current}, {"pickerStyle", style}}).accessibilityLabel(title);
}

// ---- Timelines and geometry

double TimelineSchedule::entryAt(double now) const {
    switch (kind) {
    case Kind::periodic:
        if (interval <= 0 || now < start) return start;
        return start + std::floor((now - start) / interval) * interval;
    case Kind::everyMinute: return std::floor(now / 60) * 60;
    case Kind::explicitDates: {
        double best = dates.empty() ? now : dates.front();
        for (double d : dates)
            if (d <= now) best = d;
        return best;
    }
    case Kind::animation: return now;
    }
    return now;
}
std::optional<double> TimelineSchedule::nextAfter(double now) const {
    switch (kind) {
    case Kind::periodic:
        if (interval <= 0) return std::nullopt;
        if (now < start) return start;
        return entryAt(now) + interval;
    case Kind::everyMinute: return std::floor(now / 60) * 60 + 60;
    case Kind::explicitDates:
        for (double d : dates)
            if (d > now) return d;
        return std::nullopt;
    case Kind::animation:
        if (paused) return std::nullopt;
        return now + interval;
    }
    return std::nullopt;
}

View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content) {
    auto n = std::make_shared<TimelineNode>();
    n->schedule = std::move(schedule);
    n->content = std::move(content);
    return View(n);
}
View ScrollViewReader(std::function<View(const ScrollProxy&)> content) {
    auto n = std::make_shared<ScrollReaderNode>();
    n->content = std::move(content);
    return View(n);
}
View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    auto n = std::make_shared<GeometryReaderNode>();
    n->content = std::move(content);
    return View(n);
}
View onGeometryChange(View content, std::function<void(Size)> report) {
    auto n = wrap<GeometryChangeNode>(content);
    n->report = std::move(report);
    return View(n);
}

}  // namespace platform::ui
