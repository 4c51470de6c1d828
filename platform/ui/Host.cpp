// The host: resolving components with state and lifecycle, layout passes, drawing to PNG, inspection, actions.
#include "platform/ui/Host.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <utility>

#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/Observation.hpp"
#include "platform/ui/ItemProvider.hpp"
#include "platform/ui/detail/Impl.hpp"

namespace platform::ui {

double Context::now() const { return loop::Clock::current().now(); }

namespace detail {

// ---- State store

namespace {
std::string slotKey(const std::string& path, const std::string& name) { return path + '\x1f' + name; }
}  // namespace

std::shared_ptr<StateSlotBase> findSlot(const std::weak_ptr<HostCore>& wcore, const std::string& path,
                                        const std::string& name, const std::type_info& type) {
    auto core = wcore.lock();
    if (!core) return nullptr;
    auto it = core->slots.find(slotKey(path, name));
    if (it == core->slots.end() || *it->second->type != type) return nullptr;
    return it->second;
}

void storeSlot(const std::weak_ptr<HostCore>& wcore, const std::shared_ptr<StateSlotBase>& slot) {
    if (auto core = wcore.lock()) core->slots[slotKey(slot->path, slot->name)] = slot;
}

// The handler (a window's redraw) waits for the change in progress to be made whole: a model announces before
// it changes, and several of its values may change in one step.
void HostCore::invalidate() {
    dirty = true;
    placedAt.reset();
    if (resolving) changedWhileResolving = true;
    tellHandler();
}

void HostCore::tellHandler() {
    if (settling) {
        toldWhileSettling = true;
        return;
    }
    if (invalidation && !invalidationPending) {
        invalidationPending = true;
        auto run = [weak = weak_from_this()] {
            auto core = weak.lock();
            if (!core) return;
            if (core->invalidation) core->invalidation();
            else core->invalidationPending = false;
        };
        // A change made while the tree is being resolved (a body publishing) waits for the run loop: the
        // handler resolves again, and doing that inside a resolve would free the tree it is walking.
        if (resolving) loop::Queue::main().async(run);
        else observe::Batch::afterward(run);
    }
}

// A scroll changes no view, only where the content lies: the tree is laid out again, not resolved.
void HostCore::invalidateLayout() {
    if (resolving) return invalidate();   // as any change made while the tree is resolved
    layoutPending = true;
    placedAt.reset();
    tellHandler();
}

void noteStateChange(const std::weak_ptr<HostCore>& wcore, const std::string& path, const std::string& name) {
    auto core = wcore.lock();
    if (!core) return;
    core->dirtyPaths.insert(path);
    ++core->heard;
    if (core->resolving) core->dirtiedWhileResolving.insert(path);
    auto anim = currentAnimation();
    if (anim) core->pendingAnimation = anim;
    core->motion.push_back({MotionRecord::Kind::stateChange, path, name, anim, std::nullopt});
    core->invalidate();
}

void noteObservedChange(const std::weak_ptr<HostCore>& wcore, const std::string& path) {
    auto core = wcore.lock();
    if (!core) return;
    core->dirtyPaths.insert(path);
    ++core->heard;
    if (core->resolving) core->dirtiedWhileResolving.insert(path);
    if (auto anim = currentAnimation()) {
        core->pendingAnimation = anim;
        core->motion.push_back({MotionRecord::Kind::modelChange, path, "", anim, std::nullopt});
    }
    core->invalidate();
}

const Attrs* attrsOf(const Element& e) {
    auto* a = e.as<AttrNode>();
    return a ? &a->attrs : nullptr;
}

// ---- Resolver

bool Resolver::pathDirty(const std::string& path) const {
    if (core.everyPathDirty) return true;
    for (auto& p : core.dirtyPaths)
        if (p.compare(0, path.size(), path) == 0 && (p.size() == path.size() || p[path.size()] == '/')) return true;
    return false;
}

std::string segmentFor(const View& v, size_t i);
namespace {
bool markSeen(Resolver& r, Element& e, bool ownReads = true);
// Keys only drawing reads: a colour set anew with each body lays out as the old one did.
bool drawnOnly(const void* key) { return key == &env::foreground || key == &env::tint; }
bool inheritsStackAxis(const Element& parent) {
    return !(parent.as<ZStackNode>() || parent.as<CustomLayoutNode>() || parent.as<ScrollNode>() ||
             parent.as<FitsNode>() || parent.as<GeometryReaderNode>());
}
}  // namespace
std::string segmentFor(const View& v, size_t i) {
    if (auto* a = dynamic_cast<const AttrNode*>(v.node().get()); a && a->attrs.identity) return "#" + *a->attrs.identity;
    if (auto* c = dynamic_cast<const ComponentBase*>(v.node().get())) return std::to_string(i) + ":" + c->typeName;
    return std::to_string(i);
}
namespace {
// A subtree kept whole sizes as it did, so its elements keep their sizes for the next layout; not one with a
// hosted platform view in it, whose size can change without the tree changing.
// What a kept lazy stack's rows read as they were made counts again for the component holding it (not for one
// further out: a nested component follows its own reads).
bool markSeen(Resolver& r, Element& e, bool ownReads) {
    e.keptIn = r.core.resolves;
    if (auto* lazy = e.as<LazyStackNode>(); lazy && ownReads) lazy->noteReads(e);
    bool keeps = !e.as<PlatformViewNode>();
    for (auto& c : e.children) keeps = markSeen(r, *c, ownReads && !c->as<ComponentBase>()) && keeps;
    e.carried = keeps;
    return keeps;
}
}  // namespace

std::unique_ptr<Element> Resolver::make(Element* parent, const View& v, const std::string& segment, const Environment& env) {
    std::string path;
    if (parent) {
        path.reserve(parent->path.size() + 1 + segment.size());
        path += parent->path;
        path += '/';
    }
    path += segment;
    // Looked up once: the node's own resolve asks for it through previousOf.
    Element* const prev = previous(path);
    // The very view it was made from, in the same place and environment, with nothing changed under it: the old
    // element and everything under it stand as they were (a body kept for a change deeper down makes again only
    // the way to that change).
    // An old element already carried into the new tree (a path repeated by equal ids) gives nothing again.
    if (parent && prev && prev->keptIn != core.resolves && prev->pure && prev->node == v.node() && prev->parent &&
        !pathDirty(path) && prev->env.sameAs(env))
        for (auto& slot : prev->parent->children)
            if (slot.get() == prev) {
                std::unique_ptr<Element> kept = std::move(slot);
                kept->parent = parent;
                markSeen(*this, *kept, !kept->as<ComponentBase>());
                return kept;
            }
    auto e = std::make_unique<Element>();
    e->node = v.node();
    e->parent = parent;
    e->env = env;
    e->path = std::move(path);
    made.push_back(e.get());
    if (parent) {
        if (auto* s = parent->as<StackNode>()) e->stackAxis = s->axis;
        else if (inheritsStackAxis(*parent)) e->stackAxis = parent->stackAxis;
    }
    // A scroll view keeps where it was scrolled to across redraws (its place clamps it to the new content).
    if (e->as<ScrollNode>())
        if (prev && prev->as<ScrollNode>()) e->scrollOffset = prev->scrollOffset;
    e->previous = prev;
    // Whether what it makes lays out as the old element did, its sizes taken: its environment is looked at
    // first, as its children's look leans on it.
    std::vector<Element*> prevKids;
    const Node* const prevNode = prev ? prev->node.get() : nullptr;
    const Node* const nowNode = e->node.get();
    if (prevNode && prev->carried && prev->keptIn != core.resolves && e->stackAxis == prev->stackAxis &&
        typeid(*prevNode) == typeid(*nowNode)) {
        e->envSame = (parent && parent->envSame && prev->parent && parent->previous == prev->parent &&
                      e->env.sharesEntries(parent->env) && prev->env.sharesEntries(prev->parent->env)) ||
                     e->env.sameEntriesAs(prev->env, drawnOnly);
        if (e->envSame)
            for (auto& c : prev->children) prevKids.push_back(c.get());
    }
    e->node->resolve(*this, *e);
    e->previous = nullptr;
    if (std::exchange(e->envSame, false)) {
        bool same = e->children.size() == prevKids.size() && e->node->sameLayout(*prevNode);
        for (size_t i = 0; same && i < prevKids.size(); ++i) {
            const Element* c = e->children[i].get();
            same = c && prevKids[i] && (c == prevKids[i] ? c->carried : c->twin == prevKids[i]);
        }
        if (same) {
            e->cache = std::move(prev->cache);
            e->carried = true;
            e->twin = prev;
        }
    }
    for (auto& c : e->children)
        if (c) c->twin = nullptr;
    if (const Attrs* a = attrsOf(*e)) {
        bool isNew = prev == nullptr;
        if (a->task) {
            const Attrs* pa = prev ? attrsOf(*prev) : nullptr;
            auto running = core.tasks.find(e->path);
            bool restart = running == core.tasks.end() || !pa || pa->taskId != a->taskId;
            if (restart) {
                if (running != core.tasks.end()) {
                    TaskHandle old = running->second;
                    core.pending.push_back([old] { old.cancel(); });
                }
                TaskHandle h;
                core.tasks[e->path] = h;
                auto fn = a->task;
                core.pending.push_back([fn, h] { fn(h); });
            }
        }
        if (isNew && a->appear) core.pending.push_back(a->appear);
        if (isNew && a->transition && core.tree)
            core.motion.push_back({MotionRecord::Kind::insertion, e->path, a->axIdentifier.value_or(""),
                                   core.pendingAnimation, a->transition});
    }
    // Timelines read the clock, geometry readers the last layout, and presentations, toggles and fields their
    // bindings, which may hold anything: those are made again every time.
    e->pure = !e->as<TimelineNode>() && !e->as<GeometryReaderNode>() && !e->as<PresentationNode>() &&
              !e->as<ToggleNode>() && !e->as<TextFieldNode>();
    // A component whose value cannot be compared, or whose body read the clock, never stands as it was: its
    // body may run again.
    if (auto* c = e->as<ComponentBase>()) e->pure = e->pure && c->sameValue(*c) && !e->bodyTime;
    for (auto& c : e->children) e->pure = e->pure && c && c->pure;
    return e;
}

void Resolver::resolveChildren(Element& e, const std::vector<View>& views, const Environment& env) {
    e.children.reserve(e.children.size() + views.size());
    for (size_t i = 0; i < views.size(); ++i) e.children.push_back(make(&e, views[i], segmentFor(views[i], i), env));
}

}  // namespace detail

using namespace detail;

// ---- Node resolve hooks

namespace detail {

namespace {
// Redraws the component when anything its body or the plain views under it read changes.
void followReads(Element& e, const observe::detail::ReadSet& viewReads) {
    observe::detail::ReadSet all = e.bodyReads;
    for (auto& r : viewReads)
        if (std::find(all.begin(), all.end(), r) == all.end()) all.push_back(r);
    e.reads = std::make_shared<observe::Cancellable>(observe::whenChanged(all, e.ctx->invalidator()));
}

std::pair<double, double> timeNow() {
    auto& clock = loop::Clock::current();
    return {clock.now(), clock.continuous()};
}

bool timeMovedFor(const Element& e) { return e.bodyTime && *e.bodyTime != timeNow(); }
}  // namespace

void ComponentBase::resolve(Resolver& r, Element& e) const {
    Element* old = r.previousOf(e);
    if (old && old->ctx && !old->children.empty() && old->keptIn != r.core.resolves) {
        auto* oc = old->as<ComponentBase>();
        // An environment that differs only in keys read by bodies only, none of them by this body, is the same
        // to it: its kept elements may hold the old value of such a key, which nothing in them reads. The very
        // node it was made from is the same value too, comparable or not (a root, or a view its parent kept):
        // its body stands, and what it made is made again from that body, so what changes by itself under it
        // (a timeline, a reader) is up to date.
        const bool equal = oc && oc->typeTag() == typeTag() && sameValue(*oc);
        // After an action nobody heard of, a body that is not known equal runs again: it may read a binding
        // the action changed without publishing. A body that read the clock runs again once time has moved.
        if ((equal || (oc == this && !r.core.unpublished)) && !timeMovedFor(*old) &&
            old->env.sameAs(e.env, old->ctx->envKeysRead())) {
            if (equal && !r.pathDirty(e.path)) {   // nothing changed at or under it: keep the whole subtree
                e.ctx = std::move(old->ctx);
                e.reads = std::move(old->reads);
                e.bodyReads = std::move(old->bodyReads);
                e.bodyTime = old->bodyTime;
                e.lastBody = old->lastBody;
                e.children = std::move(old->children);
                old->children.clear();
                for (auto& c : e.children) {
                    c->parent = &e;
                    markSeen(r, *c, false);   // its own reads, kept with it
                }
                return;
            }
            if (!r.core.dirtyPaths.count(e.path)) {   // only something under it changed: keep the body
                e.ctx = std::move(old->ctx);
                e.bodyReads = std::move(old->bodyReads);
                e.bodyTime = old->bodyTime;
                e.lastBody = old->lastBody;
                observe::ReadScope viewReads;
                e.children.push_back(r.make(&e, e.lastBody, "body", e.env));
                followReads(e, viewReads.take());
                return;
            }
        }
    }
    e.ctx = std::make_unique<Context>(r.core.weak_from_this(), e.path, e.env);
    ++r.core.bodyCount;
    // What the body and the plain views under it read (a binding, a timeline's content) redraws this
    // component when it changes; nested components answer for their own reads.
    observe::ReadScope bodyReads;
    const unsigned long clockReads = loop::Clock::readsOnThisThread();
    e.lastBody = body(*e.ctx);
    e.bodyReads = bodyReads.take();
    if (loop::Clock::readsOnThisThread() != clockReads) e.bodyTime = timeNow();
    observe::ReadScope viewReads;
    e.children.push_back(r.make(&e, e.lastBody, "body", e.env));
    followReads(e, viewReads.take());
}

bool ComponentBase::isTransparent(const Element& e) const {
    return !e.children.empty() && e.children[0]->n().isTransparent(*e.children[0]);
}

void EnvNode::resolve(Resolver& r, Element& e) const { r.resolveChildren(e, children, change(e.env)); }
void EnvNode::describe(PropList& out) const { out.push_back({label, shown}); }

// Whether a watched value changed since the last pass. Each value type has its own comparison, so a different
// one means a watch of another type now stands where the old one stood (a branch of the tree changed): that
// watch is new, not changed, and the old value must never be read as the new type.
static bool changedValue(const ValueBox& before, const ValueBox& now) {
    return before.equals == now.equals && !now.equals(before.value.get(), now.value.get());
}

void ChangeNode::resolve(Resolver& r, Element& e) const {
    if (Element* old = r.previousOf(e))
        if (auto* on = old->as<ChangeNode>(); on && changedValue(*on->value, *value)) {
            auto v = value;
            auto act = action;
            r.core.pending.push_back([v, act] { act(v->value.get()); });
        }
    r.resolveChildren(e, children, e.env);
}

void ImplicitAnimationNode::resolve(Resolver& r, Element& e) const {
    if (Element* old = r.previousOf(e))
        if (auto* on = old->as<ImplicitAnimationNode>(); on && changedValue(*on->value, *value))
            r.core.motion.push_back({MotionRecord::Kind::implicitAnimation, e.path, "", animation, std::nullopt});
    r.resolveChildren(e, children, e.env);
}
void ImplicitAnimationNode::describe(PropList& out) const {
    out.push_back({"animation", animation ? animation->describe() : "none"});
}

void TimelineNode::resolve(Resolver& r, Element& e) const {
    double now = loop::Clock::current().now();
    View content = this->content(TimelineContext{schedule.entryAt(now)});
    if (auto next = schedule.nextAfter(now))
        r.core.nextTimeline = r.core.nextTimeline ? std::min(*r.core.nextTimeline, *next) : *next;
    e.children.push_back(r.make(&e, content, "content", e.env));
}

void GeometryReaderNode::resolve(Resolver& r, Element& e) const {
    Size s = r.core.readerSizes.count(e.path) ? r.core.readerSizes[e.path] : Size{};
    GeometryProxy proxy{s};
    std::weak_ptr<HostCore> weakCore = r.core.weak_from_this();
    std::string path = e.path;
    proxy.resolveAnchor = [weakCore, path](const Anchor& a) -> std::optional<Rect> {
        auto core = weakCore.lock();
        if (!core) return std::nullopt;
        core->anchorReaders.insert(path);   // built again whenever anchored bounds move
        auto f = core->anchorFrames.find(a.source);
        auto o = core->readerOrigins.find(path);
        if (f == core->anchorFrames.end() || o == core->readerOrigins.end()) return std::nullopt;
        return Rect{f->second.x - o->second.x, f->second.y - o->second.y, f->second.width, f->second.height};
    };
    e.children.push_back(r.make(&e, content(proxy), "content", e.env));
    e.extra = std::make_shared<std::weak_ptr<HostCore>>(r.core.weak_from_this());   // weak: the core owns the tree
}
Size GeometryReaderNode::size(Element&, const Proposal& p, Layouter&) const { return p.replacingUnspecified({10, 10}); }
void GeometryReaderNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    auto weak = std::static_pointer_cast<std::weak_ptr<HostCore>>(e.extra);
    auto core = weak ? weak->lock() : nullptr;
    if (core) {
        auto it = core->readerSizes.find(e.path);
        if (it == core->readerSizes.end() || it->second != r.size()) {
            core->readerSizes[e.path] = r.size();
            core->dirty = true;
            core->dirtyPaths.insert(e.path);
        }
        if (core->anchorReaders.count(e.path)) {
            auto o = core->readerOrigins.find(e.path);
            if (o == core->readerOrigins.end() || o->second != Point{r.x, r.y}) {
                core->readerOrigins[e.path] = {r.x, r.y};
                core->dirty = true;
                core->dirtyPaths.insert(e.path);
            }
        }
    }
    for (auto& c : e.children) {
        Size s = l.size(*c, Proposal::of(r.size()));
        l.place(*c, {r.x, r.y, s.width, s.height});
    }
}

void ScrollReaderNode::resolve(Resolver& r, Element& e) const {
    std::weak_ptr<HostCore> weak = r.core.weak_from_this();
    ScrollProxy proxy([weak](std::string id, UnitPoint anchor) {
        if (auto core = weak.lock()) {
            core->scrollRequests.push_back({std::move(id), anchor});
            core->motion.push_back({MotionRecord::Kind::stateChange, "", "scrollTo " + core->scrollRequests.back().id,
                                    currentAnimation(), std::nullopt});
            core->invalidateLayout();
        }
    });
    e.children.push_back(r.make(&e, content(proxy), "content", e.env));
}

void FeedbackNode::resolve(Resolver& r, Element& e) const {
    if (Element* old = r.previousOf(e))
        if (auto* on = old->as<FeedbackNode>(); on && changedValue(*on->trigger, *trigger))
            r.core.motion.push_back({MotionRecord::Kind::feedback, e.path, feedback, std::nullopt, std::nullopt});
    r.resolveChildren(e, children, e.env);
}

void PresentationNode::resolve(Resolver& r, Element& e) const {
    r.resolveChildren(e, {children[0]}, e.env);
    bool shown = isPresented.get();
    Element* old = r.previousOf(e);
    bool wasShown = old && old->as<PresentationNode>() && old->children.size() > 1;
    if (shown) e.children.push_back(r.make(&e, content(), "presented", e.env));
    if (wasShown && !shown && onDismiss) r.core.pending.push_back(onDismiss);
}
Size PresentationNode::size(Element& e, const Proposal& p, Layouter& l) const {
    return e.children.empty() ? Size{} : l.size(*e.children[0], p);
}
void PresentationNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (e.children.empty()) return;
    l.place(*e.children[0], r);
    if (e.children.size() < 2) return;
    const Element* root = &e;
    while (root->parent) root = root->parent;
    Rect area = root->frame;
    Element& c = *e.children[1];
    Size s = l.size(c, Proposal::unspecified());
    if (s.width > area.width || s.height > area.height) s = l.size(c, Proposal{std::min(s.width, area.width), std::min(s.height, area.height)});
    if (style == "popover") l.place(c, {r.midX() - s.width / 2, r.maxY() + 8, s.width, s.height});
    else l.place(c, {area.midX() - s.width / 2, area.midY() - s.height / 2, s.width, s.height});
}
void PresentationNode::draw(const Element& e, Painter& p) const {
    if (e.children.empty()) return;
    p.drawElement(*e.children[0]);
    if (e.children.size() > 1) p.presented.push_back(e.children[1].get());
}

Size PlatformViewNode::size(Element&, const Proposal& p, Layouter&) const {
    if (view)
        if (auto s = view->sizeThatFits(p)) return *s;
    return p.replacingUnspecified({10, 10});
}
void PlatformViewNode::place(Element& e, const Rect& r, Layouter&) const {
    e.frame = r;
    if (view) view->frame = r;
}
void PlatformViewNode::draw(const Element& e, Painter& p) const {
    if (view) view->draw(p.cr, e.frame);
}

namespace {
View builtinButtonBody(const std::string& style, const ButtonConfiguration& c, const Environment& env) {
    if (style == "plain" || style == "borderless") return c.label;
    if (style == "link") return c.label.foregroundColor(Color::accentColor());
    if (style == "borderedProminent") {
        Color fill = c.role == ButtonRole::destructive ? Color::red() : env.get(env::tint);
        return c.label.foregroundColor(Color::whiteColor())
            .padding(EdgeInsets{3, 10, 3, 10})
            .background(RoundedRectangle(6).fill(c.isPressed ? fill.opacity(0.8) : fill));
    }
    View label = c.role == ButtonRole::destructive ? c.label.foregroundColor(Color::red()) : c.label;
    return label.padding(EdgeInsets{3, 10, 3, 10})
        .background(RoundedRectangle(6).fill(c.isPressed ? Color::white(0.85) : Color::controlBackground()))
        .overlay(RoundedRectangle(6).strokeBorder(Color::black().opacity(0.15), 0.5));
}
}  // namespace

void ButtonNode::resolve(Resolver& r, Element& e) const {
    ButtonStyle style = e.env.get(buttonStyleKey);
    ButtonConfiguration cfg{label, r.core.pressed.count(e.path) > 0, role};
    View b = style.isCustom() ? style.makeBody(cfg) : builtinButtonBody(style.name(), cfg, e.env);
    e.children.push_back(r.make(&e, b, "label", e.env));
}
std::optional<double> ButtonNode::baseline(const Element& e) const { return Node::baseline(e); }
void ButtonNode::describe(PropList& out) const {
    out.push_back({"role", role == ButtonRole::destructive ? "destructive" : role == ButtonRole::cancel ? "cancel" : "none"});
}

void ToggleNode::resolve(Resolver& r, Element& e) const {
    bool on = isOn.get();
    std::string style = e.env.get(toggleStyleKey);
    bool showLabel = !e.env.get(labelsHiddenKey);
    View control;
    if (style == "checkbox") {
        control = ZStack({RoundedRectangle(3).fill(on ? ShapeStyle(e.env.get(env::tint)) : ShapeStyle(Color::controlBackground())),
                          RoundedRectangle(3).strokeBorder(Color::black().opacity(0.25), 0.5),
                          on ? View(Image::system("checkmark").font(Font::system(9, Weight::bold)).foregroundColor(Color::whiteColor())) : View()})
                      .frame(14, 14);
        e.children.push_back(r.make(&e, HStack(VAlign::center, 6, {control, showLabel ? label : View()}), "body", e.env));
    } else {
        control = ZStack({Capsule().fill(on ? ShapeStyle(e.env.get(env::tint)) : ShapeStyle(Color::black().opacity(0.12))),
                          Circle().fill(Color::whiteColor()).frame(13, 13).shadow(Color::black().opacity(0.2), 1, 0, 0.5)},
                         on ? Alignment::trailing() : Alignment::leading())
                      .padding(1)
                      .frame(26, 15);
        e.children.push_back(r.make(&e, HStack(VAlign::center, 8, {showLabel ? label : View(), showLabel ? Spacer() : View(), control}),
                                    "body", e.env));
    }
}
void ToggleNode::describe(PropList& out) const { out.push_back({"isOn", isOn.get() ? "true" : "false"}); }

void TextFieldNode::resolve(Resolver& r, Element& e) const {
    std::string value = text.get();
    View shown = value.empty() ? View(Text(placeholder).foregroundColor(Color::tertiary())) : View(Text(value));
    if (axis == Axis::horizontal) shown = shown.lineLimit(1);
    e.children.push_back(r.make(&e, shown, "text", e.env));
}
Size TextFieldNode::size(Element& e, const Proposal& p, Layouter& l) const {
    Size s = e.children.empty() ? Size{} : l.size(*e.children[0], {p.width ? std::optional(std::max(0.0, *p.width - 8)) : std::nullopt, std::nullopt});
    double w = p.width && !std::isinf(*p.width) ? *p.width : std::max(120.0, s.width + 8);
    return {w, s.height + 6};
}
void TextFieldNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (e.children.empty()) return;
    Size s = l.size(*e.children[0], {std::max(0.0, r.width - 8), std::nullopt});
    l.place(*e.children[0], {r.x + 4, r.y + 3, s.width, s.height});
}
void TextFieldNode::describe(PropList& out) const {
    out.push_back({"placeholder", placeholder});
    out.push_back({"text", text.get()});
}

}  // namespace detail

// ---- Host

namespace {
size_t countElements(const Element* e) {
    if (!e) return 0;
    size_t n = 1;
    for (auto& c : e->children) n += countElements(c.get());
    return n;
}
void collect(Element* e, std::unordered_map<std::string_view, Element*>& out) {
    if (!e) return;
    out.emplace(e->path, e);
    for (auto& c : e->children) collect(c.get(), out);
}
// The elements of the old tree that the new one did not take: they go with it.
void collectDropped(Element* e, std::vector<Element*>& out) {
    if (!e) return;
    out.push_back(e);
    for (auto& c : e->children) collectDropped(c.get(), out);
}
void walk(Element* e, const std::function<bool(Element*)>& fn) {
    if (!e || !fn(e)) return;
    for (auto& c : e->children) walk(c.get(), fn);
}
bool continuesChain(const Element& e) { return e.n().isModifier() || e.as<ComponentBase>() != nullptr; }
Element* chainTop(Element* e) {
    // A wrapper's chain runs through its first child only: an overlay or background is a view of its own.
    while (e->parent && continuesChain(*e->parent) && e->parent->children[0].get() == e) e = e->parent;
    return e;
}
std::vector<Element*> chainBelow(Element* e) {   // e and the wrappers' children below it
    std::vector<Element*> out{e};
    while (continuesChain(*e) && !e->children.empty()) {
        e = e->children[0].get();
        out.push_back(e);
    }
    return out;
}
std::vector<Element*> chainOf(Element* e) { return chainBelow(chainTop(e)); }
Element* chainBottom(Element* e) { return chainBelow(e).back(); }

// The calls a resolve or layout leaves (appearances, reports, cancelled tasks) run as one batch: the state they
// change is resolved once after the last of them, not once for each (a list of rows that each start a motion
// when they appear would otherwise resolve the whole tree once a row).
void runPending(HostCore& core) {
    if (core.pending.empty()) return;
    auto calls = std::move(core.pending);
    core.pending.clear();
    observe::Batch batch;
    for (auto& c : calls) c();
}

// The index of the tree by path is kept from one resolve to the next: a resolve takes out what left the tree and
// puts in what it made, so a change costs what changed, not what the tree holds. Two elements on one path (a
// repeated id) index the first in tree order, as a fresh index does: a resolve that meets one indexes afresh.
void indexAfresh(HostCore& core) {
    core.index.clear();
    core.indexedElements = countElements(core.tree.get());
    core.index.reserve(core.indexedElements);
    collect(core.tree.get(), core.index);
    core.indexed = true;
}

// What left the tree (dropped elements the index no longer holds), in path order, as their disappear calls run:
// its tasks cancelled, its disappear calls and removals queued, and `also` for each path.
void leaveTree(HostCore& core, const std::vector<Element*>& indexedDropped, const std::function<void(const std::string&)>& also) {
    std::vector<std::pair<std::string_view, Element*>> gone;
    for (Element* d : indexedDropped)
        if (!core.index.count(d->path)) gone.emplace_back(d->path, d);
    std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [pathView, e] : gone) {
        const std::string path(pathView);
        if (auto t = core.tasks.find(path); t != core.tasks.end()) {
            TaskHandle h = t->second;
            core.tasks.erase(t);
            core.pending.push_back([h] { h.cancel(); });
        }
        if (const Attrs* a = attrsOf(*e)) {
            if (a->disappear) core.pending.push_back(a->disappear);
            if (a->transition)
                core.motion.push_back({MotionRecord::Kind::removal, path, a->axIdentifier.value_or(""), core.pendingAnimation, a->transition});
        }
        also(path);
    }
}

void resolveCore(HostCore& core) {
    if (!core.indexed) indexAfresh(core);
    core.indexed = false;   // until this resolve has put the new tree's index in place
    std::unordered_map<std::string_view, Element*> old = std::move(core.index);
    core.index = {};
    const size_t oldElements = core.indexedElements;
    core.nextTimeline.reset();
    core.bodyCount = 0;
    ++core.resolves;
    core.dirty = false;
    core.invalidationPending = false;
    core.changedWhileResolving = false;
    ++core.resolving;
    struct Done {
        HostCore& core;
        ~Done() { --core.resolving; }
    } done{core};
    Resolver r(core, std::move(old));
    observe::ReadScope reads;   // plain views outside any component
    auto root = r.make(nullptr, core.rootView, segmentFor(core.rootView, 0), core.env);
    root->twin = nullptr;
    std::weak_ptr<HostCore> weak = core.weak_from_this();
    core.rootReads = std::make_shared<observe::Cancellable>(observe::whenChanged(reads.take(), [weak] {
        if (auto c = weak.lock()) {
            c->everyPathDirty = true;
            if (auto anim = currentAnimation()) {
                c->pendingAnimation = anim;
                c->motion.push_back({MotionRecord::Kind::modelChange, "", "", anim, std::nullopt});
            }
            c->invalidate();
        }
    }));
    // The new tree's index: the old one without the elements dropped, with the ones made. Of the dropped, only
    // those the old index held can leave a path behind (a repeated path was indexed once).
    std::vector<Element*> dropped, indexedDropped;
    collectDropped(core.tree.get(), dropped);
    bool exact = true;
    for (Element* d : dropped) {
        auto it = r.old.find(d->path);
        if (it == r.old.end() || it->second != d) {
            exact = false;
            continue;
        }
        indexedDropped.push_back(d);
        r.old.erase(it);
    }
    core.index = std::move(r.old);
    core.indexedElements = oldElements - dropped.size() + r.made.size();
    if (exact)
        for (Element* m : r.made)
            if (!core.index.emplace(m->path, m).second) {
                exact = false;
                break;
            }
    if (!exact || core.index.size() != core.indexedElements) {
        core.index.clear();
        collect(root.get(), core.index);
    }
    core.indexed = true;
    leaveTree(core, indexedDropped, [](const std::string&) {});
    core.tree = std::move(root);
    for (auto it = core.slots.begin(); it != core.slots.end();) {
        if (!core.index.count(it->second->path)) it = core.slots.erase(it);
        else ++it;
    }
    std::erase_if(core.anchorReaders, [&](const std::string& p) { return !core.index.count(p); });
    std::erase_if(core.readerOrigins, [&](const auto& kv) { return !core.index.count(kv.first); });
    // A view that comes back where one left is new: its first layout reports again.
    std::erase_if(core.reportedSizes, [&](const auto& kv) { return !core.index.count(kv.first); });
    // A body whose reads changed while the tree was resolved may have run before the change: it runs again.
    core.dirtyPaths = std::move(core.dirtiedWhileResolving);
    core.dirtiedWhileResolving.clear();
    core.everyPathDirty = false;
    core.unpublished = false;
    core.pendingAnimation.reset();
    core.fitted.clear();
    core.placedAt.reset();
    // What changed during this resolve may have been read before it changed: the next one starts afresh.
    if (core.changedWhileResolving) core.everyPathDirty = core.dirty = true;
}

bool holdsTimeline(const Element* e) {
    if (!e) return false;
    if (e->as<TimelineNode>()) return true;
    for (auto& c : e->children)
        if (holdsTimeline(c.get())) return true;
    return false;
}
// Where an element stands in tree order: its index among its siblings, from the root down.
std::vector<size_t> treePlace(const Element* e) {
    std::vector<size_t> place;
    for (; e->parent; e = e->parent) {
        const auto& siblings = e->parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == e) place.push_back(i);
    }
    std::reverse(place.begin(), place.end());
    return place;
}

// What the calls a resolve left changed in the host's own state (a badge that starts bouncing as it appears) is
// made again where it changed: each component whose state changed runs its body in place, and the rest of the
// tree stands as a whole resolve would leave it (the same bodies kept, the same elements made, appearances,
// tasks and motion in tree order). False, with nothing done, when only a whole resolve will do: every path
// dirty, an action nobody heard of, a change to a view that is not a component (its reads belong to the
// component above it), a repeated path, or a timeline under a changed component (the next timeline date is
// found over the whole tree).
bool resolveDirty(HostCore& core) {
    if (!core.tree || !core.indexed || core.everyPathDirty || core.unpublished || core.changedWhileResolving ||
        core.dirtyPaths.empty() || core.index.size() != core.indexedElements)
        return false;
    std::vector<Element*> targets;
    for (const auto& p : core.dirtyPaths) {
        auto under = [](const std::string& path, const std::string& above) {
            return path.size() > above.size() && path.compare(0, above.size(), above) == 0 && path[above.size()] == '/';
        };
        bool covered = false;
        for (const auto& q : core.dirtyPaths)
            if (under(p, q)) covered = true;
        if (covered) continue;
        auto it = core.index.find(p);
        if (it == core.index.end()) return false;
        Element* e = it->second;
        if (!e->parent || !e->as<ComponentBase>() || holdsTimeline(e)) return false;
        targets.push_back(e);
    }
    std::vector<std::pair<std::vector<size_t>, Element*>> ordered;
    for (Element* e : targets) ordered.emplace_back(treePlace(e), e);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    core.bodyCount = 0;
    ++core.resolves;
    core.dirty = false;
    core.invalidationPending = false;
    ++core.resolving;
    struct Done {
        HostCore& core;
        ~Done() { --core.resolving; }
    } done{core};
    bool exact = true, readsOutside = false;
    std::vector<std::unique_ptr<Element>> replaced;
    std::vector<Element*> indexedDropped;
    for (auto& [place, old] : ordered) {
        Element* parent = old->parent;
        std::unordered_map<std::string_view, Element*> olds;
        collect(old, olds);
        Resolver r(core, std::move(olds));
        std::unique_ptr<Element> fresh;
        {
            observe::ReadScope reads;   // a component's reads are its own: nothing should land here
            fresh = r.make(parent, View(old->node), old->path.substr(parent->path.size() + 1), old->env);
            readsOutside = readsOutside || !reads.take().empty();
        }
        const bool pure = fresh->pure;
        // Made again as it laid out before (a clock moved, nothing it shows): the sizes above still hold.
        const bool alike = std::exchange(fresh->twin, nullptr) == old;
        for (auto& slot : parent->children)
            if (slot.get() == old) {
                replaced.push_back(std::exchange(slot, std::move(fresh)));
                break;
            }
        // Everything above now holds a changed subtree: its sizes are measured again.
        for (Element* x = parent; x; x = x->parent) {
            if (!alike) x->carried = false;
            if (!pure) x->pure = false;
        }
        std::vector<Element*> dropped;
        collectDropped(replaced.back().get(), dropped);
        for (Element* d : dropped) {
            auto it = core.index.find(d->path);
            if (it == core.index.end() || it->second != d) {
                exact = false;
                continue;
            }
            indexedDropped.push_back(d);
            core.index.erase(it);
        }
        core.indexedElements = core.indexedElements - dropped.size() + r.made.size();
        if (exact)
            for (Element* m : r.made)
                if (!core.index.emplace(m->path, m).second) {
                    exact = false;
                    break;
                }
    }
    if (!exact || core.index.size() != core.indexedElements) indexAfresh(core);
    leaveTree(core, indexedDropped, [&core](const std::string& path) {
        const std::string slotsOf = path + '\x1f';
        for (auto it = core.slots.lower_bound(slotsOf); it != core.slots.end() && it->first.starts_with(slotsOf);)
            it = core.slots.erase(it);
        core.anchorReaders.erase(path);
        core.readerOrigins.erase(path);
        core.reportedSizes.erase(path);
    });
    replaced.clear();
    core.dirtyPaths = std::move(core.dirtiedWhileResolving);
    core.dirtiedWhileResolving.clear();
    core.pendingAnimation.reset();
    core.fitted.clear();
    core.placedAt.reset();
    if (core.changedWhileResolving || readsOutside) core.everyPathDirty = core.dirty = true;
    return true;
}

// Runs the calls a resolve left, then resolves in place what they changed, before anything lays the tree out.
void settle(HostCore& core) {
    ++core.settling;
    runPending(core);
    for (int round = 0; round < 6 && core.dirty && resolveDirty(core); ++round) runPending(core);
    --core.settling;
    if (std::exchange(core.toldWhileSettling, false) && (core.dirty || core.layoutPending)) core.tellHandler();
}

// Brings each requested identity to its scroll view's top (or bottom/centre by the anchor's y).
void applyScrolls(HostCore& core, Layouter& l) {
    auto requests = std::move(core.scrollRequests);
    core.scrollRequests.clear();
    // A scroll asked for while this layout ran is laid out now: the window told of it hears of the next change.
    if (std::exchange(core.layoutPending, false) && !core.dirty) core.invalidationPending = false;
    for (auto& request : requests) {
        const auto& id = request.id;
        const auto& anchor = request.anchor;
        Element* target = nullptr;
        Element* lazy = nullptr;
        int row = -1;
        walk(core.tree.get(), [&](Element* e) {
            if (target || lazy) return false;
            if (const Attrs* a = attrsOf(*e); a && a->identity == id) target = e;
            else if (auto* n = e->as<LazyStackNode>(); n && !n->ids.empty()) {
                auto at = std::find(n->ids.begin(), n->ids.end(), id);
                if (at != n->ids.end()) row = int(at - n->ids.begin()), lazy = e;
            }
            return !target && !lazy;
        });
        // A row of a lazy stack that is not made: scrolled to where it is taken to be, which makes the rows
        // around it, then brought to the anchor exactly once it is made.
        if (lazy && !target) {
            Element* made = nullptr;
            for (auto& c : lazy->children)
                if (const Attrs* a = attrsOf(*c); a && a->identity == id) made = c.get();
            if (made) target = made;
            else if (request.again) continue;
            else {
                auto [top, height] = lazy->as<LazyStackNode>()->rowSpot(*lazy, row);
                for (Element* x = lazy->parent; x; x = x->parent)
                    if (auto* s = x->as<ScrollNode>()) {
                        if (s->axis != Axis::vertical) break;
                        x->scrollOffset += (top - x->frame.y) - anchor.y * (x->frame.height - height);
                        l.place(*x, x->frame);
                        break;
                    }
                core.scrollRequests.push_back({id, anchor, true});
                continue;
            }
        }
        if (!target) continue;
        for (Element* x = target->parent; x; x = x->parent)
            if (auto* s = x->as<ScrollNode>()) {
                if (s->axis == Axis::vertical)
                    x->scrollOffset += (target->frame.y - x->frame.y) - anchor.y * (x->frame.height - target->frame.height);
                else
                    x->scrollOffset += (target->frame.x - x->frame.x) - anchor.x * (x->frame.width - target->frame.width);
                l.place(*x, x->frame);
                break;
            }
    }
}

// A window's host redraws by itself when a timeline view's next date comes (on the run loop's clock).
void armTimeline(HostCore& core) {
    core.timelineTimer.reset();
    if (!core.invalidation || !core.nextTimeline) return;
    double wait = std::max(0.0, *core.nextTimeline - loop::Clock::current().now());
    std::weak_ptr<HostCore> weak = core.weak_from_this();
    auto task = std::make_shared<loop::Task>(loop::Task::after(wait, [weak] {
        if (auto c = weak.lock()) {
            c->everyPathDirty = true;
            c->invalidate();
        }
    }));
    core.timelineTimer = task;
}

unsigned nextGeneration() {
    static unsigned g = 0;
    return ++g;
}

// Until the next resolve the tree does not change, so the sizes a pass found hold for the next pass too: a
// window's fitting size and its layout at the fitted size measure only what the last pass did not (not under
// a hosted platform view, whose size can change without the tree changing).
bool keepSizes(Element& e) {
    bool keeps = !e.as<PlatformViewNode>();
    for (auto& c : e.children) keeps = keepSizes(*c) && keeps;
    e.carried = keeps;
    return keeps;
}
}  // namespace

Host::Host(View root) : m_core(std::make_shared<HostCore>()) { m_core->rootView = std::move(root); }
// A host that goes away takes its views off the screen: their tasks end, so no timer of theirs outlives the
// models they were given.
Host::~Host() {
    auto tasks = std::move(m_core->tasks);
    m_core->tasks.clear();
    for (auto& [path, h] : tasks) h.cancel();
}

// Components of the new root are compared with the old ones: equal ones keep their bodies.
void Host::setRoot(View root) {
    m_core->rootView = std::move(root);
    m_core->invalidate();
}
void Host::setEnvironment(Environment env) {
    auto changed = m_core->env.changedKeys(env);
    m_core->env = std::move(env);
    const bool bodiesOnly = !changed.empty() && std::all_of(changed.begin(), changed.end(), [](const auto& c) { return c.second; });
    if (bodiesOnly && m_core->tree) {
        // Only the bodies that read a changed key run again (a window ordered front or out).
        std::vector<std::string> readers;
        walk(m_core->tree.get(), [&](Element* e) {
            if (!e->ctx) return true;
            const auto& read = e->ctx->envKeysRead();
            for (const auto& [key, only] : changed)
                if (std::find(read.begin(), read.end(), key) != read.end() ||
                    std::find(read.begin(), read.end(), nullptr) != read.end()) {
                    readers.push_back(e->path);
                    break;
                }
            return true;
        });
        for (auto& path : readers) m_core->dirtyPaths.insert(std::move(path));
        if (!readers.empty()) m_core->invalidate();
        return;
    }
    m_core->everyPathDirty = true;
    m_core->invalidate();
}
const Environment& Host::environmentValue() const { return m_core->env; }

void Host::resolve() {
    resolveCore(*m_core);
    settle(*m_core);
}

Size Host::layout(Size size) {
    m_core->lastSize = size;
    HostCore& core = *m_core;
    // The tree as the last whole layout placed it at this size, with nothing since that could move a view: the
    // frames stand (windows ask on every commit and every draw).
    if (core.placedAt && *core.placedAt == size && core.tree && !core.dirty && !core.layoutPending &&
        core.pending.empty() && core.scrollRequests.empty()) {
        armTimeline(core);
        return core.laidOutSize;
    }
    core.placedAt.reset();
    ++core.layouts;
    if (core.layoutPending) {
        core.layoutPending = false;
        if (!core.dirty) core.invalidationPending = false;   // a resolve says it otherwise
    }
    for (int round = 0; round < 6; ++round) {
        if (core.dirty || !core.tree) resolve();
        Layouter l(nextGeneration(), &core.measures);
        Proposal p{size.width > 0 ? std::optional(size.width) : std::nullopt,
                   size.height > 0 ? std::optional(size.height) : std::nullopt};
        Size s = l.size(*core.tree, p);
        Size box{size.width > 0 ? size.width : s.width, size.height > 0 ? size.height : s.height};
        l.place(*core.tree, {(box.width - s.width) / 2, (box.height - s.height) / 2, s.width, s.height});
        core.laidOutSize = box;
        walk(core.tree.get(), [&](Element* e) {
            if (e->inactive) return false;
            if (auto* g = e->as<GeometryChangeNode>()) {
                auto it = core.reportedSizes.find(e->path);
                Size now = e->frame.size();
                if (it == core.reportedSizes.end() || it->second != now) {
                    core.reportedSizes[e->path] = now;
                    auto fn = g->report;
                    core.pending.push_back([fn, now] { fn(now); });
                }
            }
            return true;
        });
        noteAnchors(core);
        runPending(core);
        if (!core.scrollRequests.empty()) applyScrolls(core, l);
        if (!core.dirty) {
            // Not a tree with a hosted platform view in it: its size can change without the tree changing.
            if (keepSizes(*core.tree) && core.pending.empty() && core.scrollRequests.empty() && !core.layoutPending)
                core.placedAt = size;
            break;
        }
    }
    armTimeline(core);
    return core.laidOutSize;
}

// A tree that was not resolved again sizes as it did: windows ask for the fitting size on every pass of their
// timers, and only a resolve changes what the answer is.
Size Host::fittingSize(std::optional<double> width) {
    if (m_core->dirty || !m_core->tree) resolve();
    for (const auto& [w, s] : m_core->fitted)
        if (w == width) return s;
    Layouter l(nextGeneration(), &m_core->measures);
    Size s = l.size(*m_core->tree, {width, std::nullopt});
    // A pass at another proposal may choose other children of a ViewThatFits than the layout placed.
    if (l.choices) m_core->placedAt.reset();
    if (!m_core->dirty) {
        m_core->fitted.emplace_back(width, s);
        keepSizes(*m_core->tree);
    }
    return s;
}

void Host::update() {
    if (m_core->tree && m_core->nextTimeline && loop::Clock::current().now() >= *m_core->nextTimeline) {
        m_core->everyPathDirty = true;
        m_core->dirty = true;
    }
    if (!m_core->dirty && !m_core->layoutPending && m_core->tree) return;
    if (m_core->lastSize) return void(layout(*m_core->lastSize));
    m_core->layoutPending = false;   // nothing laid out yet: the first layout scrolls
    resolve();
}
bool Host::needsUpdate() const { return m_core->dirty || m_core->layoutPending; }
void Host::setInvalidationHandler(std::function<void()> h) { m_core->invalidation = std::move(h); }
Size Host::size() const { return m_core->laidOutSize; }

Element* Host::rootElement() {
    update();
    if (!m_core->tree) resolve();
    return m_core->tree.get();
}

// ---- Drawing

void Host::drawInto(void* cairoContext) {
    Element* root = rootElement();
    cairo_t* cr = static_cast<cairo_t*>(cairoContext);
    Painter p(cr);
    p.drawElement(*root);
    // Presented layers over the window: a dimmed backdrop, then the sheet on a panel of its own.
    for (size_t i = 0; i < p.presented.size(); ++i) {
        const Element& layer = *p.presented[i];
        ColorScheme scheme = layer.env.get(env::colorScheme);
        cairo_save(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
        cairo_rectangle(cr, root->frame.x, root->frame.y, root->frame.width, root->frame.height);
        cairo_fill(cr);
        addPath(cr, Path().addRoundedRect(layer.frame, 10, true));
        setSource(cr, Color::windowBackground().resolve(scheme));
        cairo_fill(cr);
        cairo_restore(cr);
        p.drawElement(layer);
    }
}

namespace {
cairo_surface_t* render(Host& h, double scale, std::optional<Color> bg, ColorScheme scheme) {
    Size s = h.size();
    int w = std::max(1, int(std::ceil(s.width * scale))), hh = std::max(1, int(std::ceil(s.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, hh);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    if (bg) {
        setSource(cr, bg->resolve(scheme));
        cairo_paint(cr);
    }
    h.drawInto(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool Host::drawPNG(const std::string& path, double scale, std::optional<Color> background) {
    update();
    if (!m_core->lastSize) layout({0, 0});
    cairo_surface_t* s = render(*this, scale, background, m_core->env.get(env::colorScheme));
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

std::string Host::pngBytes(double scale, std::optional<Color> background) {
    update();
    if (!m_core->lastSize) layout({0, 0});
    cairo_surface_t* s = render(*this, scale, background, m_core->env.get(env::colorScheme));
    std::string out;
    cairo_surface_write_to_png_stream(s, appendBytes, &out);
    cairo_surface_destroy(s);
    return out;
}

// ---- Inspection

namespace {
bool matches(Host* h, Element* e, const By& by) {
    switch (by.what) {
    case By::What::identifier: {
        const Attrs* a = attrsOf(*e);
        return a && a->axIdentifier == by.value;
    }
    case By::What::text:
        if (auto* t = e->as<TextNode>()) return t->string() == by.value;
        return false;
    case By::What::textContains:
        if (auto* t = e->as<TextNode>()) return t->string().find(by.value) != std::string::npos;
        return false;
    case By::What::label: {
        if (const Attrs* a = attrsOf(*e); a && a->axLabel) return *a->axLabel == by.value;
        if (e->as<ButtonNode>() || e->as<TextNode>() || e->as<ImageNode>() || e->as<ToggleNode>() || e->as<TextFieldNode>())
            return Found(h, e).label() == by.value;
        return false;
    }
    case By::What::kind: return e->n().kind() == by.value;
    case By::What::predicate: return by.test && by.test(Found(h, e));
    }
    return false;
}
void findIn(Host* h, Element* from, const By& by, std::vector<Found>& out, bool firstOnly) {
    walk(from, [&](Element* e) {
        if (firstOnly && !out.empty()) return false;
        if (e->inactive) return false;
        if (matches(h, e, by)) out.push_back(Found(h, e));
        return true;
    });
}
bool isTextHidden(const Element* e) {
    for (const Element* x = e; x; x = x->parent) {
        if (x->inactive) return true;
        if (auto* ef = x->as<EffectNode>(); ef && ef->type == EffectNode::Type::hidden) return true;
    }
    return false;
}
void collectTexts(Element* from, std::vector<std::string>& out) {
    walk(from, [&](Element* e) {
        if (e->inactive) return false;
        if (auto* ef = e->as<EffectNode>(); ef && ef->type == EffectNode::Type::hidden) return false;
        if (auto* t = e->as<TextNode>()) out.push_back(t->string());
        return true;
    });
}
std::string join(const std::vector<std::string>& v, const std::string& sep) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + v[i];
    return s;
}
}  // namespace

Found Host::root() { return Found(this, rootElement()); }
Found Host::find(const By& by) {
    std::vector<Found> out;
    findIn(this, rootElement(), by, out, true);
    return out.empty() ? Found() : out[0];
}
std::vector<Found> Host::findAll(const By& by) {
    std::vector<Found> out;
    findIn(this, rootElement(), by, out, false);
    return out;
}
std::vector<std::string> Host::texts() {
    std::vector<std::string> out;
    collectTexts(rootElement(), out);
    return out;
}
std::string Host::dump() { return root().dump(); }

Found Host::hitTest(Point p) {
    // A presented sheet or popover is over everything else: only the innermost layer takes clicks, and a click
    // beside it reaches nothing underneath.
    // The layers first: finding them may bring the tree up to date, which a root taken before would not survive.
    auto layers = presentations();
    Element* top = rootElement();
    if (!layers.empty()) {
        top = layers.back().element();
        if (!top->frame.contains(p)) return Found();
    }
    Element* best = nullptr;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        if (const Attrs* a = attrsOf(*e); a && a->hitTesting == false) return false;
        // What a scroll view moved out of its frame is clipped away: it takes no click there.
        if (!e->frame.contains(p)) return !e->as<ScrollNode>();
        const Attrs* a = attrsOf(*e);
        if (e->as<ButtonNode>() || e->as<ToggleNode>() || e->as<TextFieldNode>() || (a && (a->tap || a->hover))) best = e;
        return true;
    });
    return best ? Found(this, best) : Found();
}

// The elements a screen reader would find, in tree order, each with its depth.
void Host::eachAccessibilityElement(const std::function<void(const Found&, int depth)>& fn) {
    std::function<void(Element*, int)> visit = [&](Element* e, int depth) {
        if (e->inactive) return;
        Found f(this, e);
        const Attrs* a = attrsOf(*e);
        bool element = e->as<ButtonNode>() || e->as<TextNode>() || e->as<ToggleNode>() || e->as<TextFieldNode>() ||
                       (e->as<ImageNode>()) || (a && (a->axLabel || a->axIdentifier || a->axChildren));
        if (element && !f.isHidden()) {
            bool axHidden = false;
            for (Element* x = e; x; x = x->parent)
                if (const Attrs* xa = attrsOf(*x); xa && xa->axHidden.value_or(false)) axHidden = true;
            if (!axHidden) fn(f, depth);
            if (a && a->axChildren && *a->axChildren != AccessibilityChildren::contain) return;
            ++depth;
        }
        for (auto& c : e->children) visit(c.get(), depth);
    };
    visit(rootElement(), 0);
}

std::string Host::accessibilityTree() {
    std::ostringstream out;
    eachAccessibilityElement([&](const Found& f, int depth) {
        out << std::string(size_t(depth) * 2, ' ') << f.kind();
        if (auto l = f.label(); !l.empty()) out << " label=\"" << l << "\"";
        if (auto v = f.value(); !v.empty()) out << " value=\"" << v << "\"";
        if (auto i = f.identifier(); !i.empty()) out << " id=" << i;
        out << "\n";
    });
    return out.str();
}

std::vector<Host::AccessibilityElement> Host::accessibilityElements(size_t most) {
    std::vector<AccessibilityElement> out;
    eachAccessibilityElement([&](const Found& f, int) {
        if (out.size() >= most) return;
        AccessibilityElement e;
        Element* x = f.element();
        e.role = x->as<ButtonNode>() ? "AXButton"
                 : x->as<ToggleNode>() ? "AXCheckBox"
                 : x->as<TextFieldNode>() ? "AXTextField"
                 : x->as<TextNode>() ? "AXStaticText"
                 : x->as<ImageNode>() ? "AXImage"
                                      : "AXGroup";
        e.label = f.label();
        e.value = f.value();
        e.identifier = f.identifier();
        // What a scroll view moved out of its frame is not on the screen: only the part in view is there.
        Rect r = f.frame();
        for (Element* s = x->parent; s; s = s->parent)
            if (s->as<ScrollNode>()) {
                const double x0 = std::max(r.x, s->frame.x), y0 = std::max(r.y, s->frame.y);
                const double x1 = std::min(r.maxX(), s->frame.maxX()), y1 = std::min(r.maxY(), s->frame.maxY());
                if (x1 <= x0 || y1 <= y0) return;
                r = {x0, y0, x1 - x0, y1 - y0};
            }
        e.frame = r;
        e.enabled = f.isEnabled();
        out.push_back(std::move(e));
    });
    return out;
}

// ---- Actions

// What an action changes is resolved once, after the whole action: its changes are held in a batch, and a
// window's host, whose handler resolves when the batch ends, is not resolved a second time. Any other host is
// resolved again, as an action may change what a binding reads without publishing.
bool Host::act(Element* e, const std::function<bool(Element*)>& fn) {
    if (!e) return false;
    m_core->placedAt.reset();
    bool done = false;
    unsigned before = 0;
    const unsigned heard = m_core->heard;
    {
        observe::Batch batch;
        done = fn(e);
        before = m_core->resolves;
    }
    if (m_core->resolves == before) m_core->dirty = true;
    if (m_core->heard == heard) m_core->dirty = m_core->unpublished = true;
    update();
    return done;
}

namespace {
bool tapElement(Element* e) {
    for (Element* x = e; x; x = x->parent)
        if (const Attrs* a = attrsOf(*x); a && a->hitTesting == false) return false;
    std::function<void()> primary;
    bool swallowed = false;
    std::vector<std::function<void()>> simultaneous;
    auto consider = [&](Element* x) {
        const Attrs* a = attrsOf(*x);
        if (a && a->simultaneousTap) simultaneous.push_back(a->simultaneousTap);
        if (primary) return;
        bool enabled = chainBottom(x)->env.get(env::isEnabled);
        if (auto* b = x->as<ButtonNode>()) {
            if (enabled) primary = b->action ? b->action : [] {};
            else primary = [] {}, swallowed = true;   // a disabled button swallows the tap
        } else if (auto* t = x->as<ToggleNode>()) {
            if (enabled) primary = [t] { t->isOn.set(!t->isOn.get()); };
            else primary = [] {}, swallowed = true;
        } else if (a && a->tap && a->tapCount == 1 && enabled) {
            primary = a->tap;
        }
    };
    auto below = chainBelow(e);
    for (auto it = below.rbegin(); it != below.rend(); ++it) consider(*it);
    for (Element* x = e->parent; x; x = x->parent) consider(x);
    if (!primary && simultaneous.empty()) return false;
    for (auto& s : simultaneous) s();
    if (primary) primary();
    return !swallowed || !simultaneous.empty();
}
template <class N>
const N* firstBelow(Element* e, Element** where = nullptr) {
    const N* found = nullptr;
    walk(e, [&](Element* x) {
        if (found) return false;
        if (auto* n = x->as<N>()) {
            found = n;
            if (where) *where = x;
        }
        return true;
    });
    return found;
}
}  // namespace

bool Host::tap(const By& by) { return act(find(by).element(), tapElement); }
bool Host::doubleTap(const By& by) {
    return act(find(by).element(), [](Element* e) {
        for (Element* x : chainOf(e))
            if (const Attrs* a = attrsOf(*x); a && a->tap && a->tapCount == 2) return a->tap(), true;
        for (Element* x = e->parent; x; x = x->parent)
            if (const Attrs* a = attrsOf(*x); a && a->tap && a->tapCount == 2) return a->tap(), true;
        return false;
    });
}

Size sizeThatFits(const View& v, const Proposal& p, const Environment& env) {
    Host h(v);
    h.setEnvironment(env);
    h.resolve();
    Layouter l(nextGeneration());
    return l.size(*h.root().element(), p);
}
namespace {
bool hostFocusElement(Element* root, Element* target);
}  // namespace

bool Host::tapAt(Point p) {
    // A click beside a popover closes it, as a transient popover does; beside a sheet it does nothing.
    if (auto layers = presentations(); !layers.empty() && !layers.back().element()->frame.contains(p)) {
        auto* node = layers.back().element()->parent->as<PresentationNode>();
        return node && node->style == "popover" && dismiss();
    }
    Element* hit = hitTest(p).element();
    // A click into a text field puts the keyboard focus there (the Edit menu then works on it).
    if (hit && hit->as<TextFieldNode>()) {
        m_core->editField = hit->path;
        bool bound = false;
        for (Element* x = hit; x && !bound; x = x->parent)
            if (const Attrs* a = attrsOf(*x); a && a->focused) bound = hostFocusElement(rootElement(), x);
        if (!bound) {   // a field without a focus binding: every other focused view loses the focus
            std::vector<Binding<bool>> on;
            walk(rootElement(), [&](Element* x) {
                if (const Attrs* a = attrsOf(*x); a && a->focused && a->focused.get()) on.push_back(a->focused);
                return true;
            });
            for (auto& b : on) b.set(false);
        }
        m_core->dirty = true;
        update();
        return true;
    }
    return act(hit, tapElement);
}

bool Host::hover(const By& by, bool inside) {
    return act(find(by).element(), [&](Element* e) {
        auto below = chainBelow(e);
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            if (const Attrs* a = attrsOf(**it); a && a->hover) return a->hover(inside), true;
        for (Element* x = e->parent; x; x = x->parent)
            if (const Attrs* a = attrsOf(*x); a && a->hover) return a->hover(inside), true;
        return false;
    });
}

namespace {
bool takesAny(const Attrs& a, const std::vector<ItemProvider>& items) {
    for (auto& t : a.dropTypes)
        for (auto& i : items)
            if (i.hasItemConformingTo(t)) return true;
    return false;
}
Element* elementAtPath(Element* root, const std::string& path) {
    Element* found = nullptr;
    if (path.empty()) return nullptr;
    walk(root, [&](Element* e) {
        if (found) return false;
        if (e->path == path) found = e;
        return !found && path.compare(0, e->path.size(), e->path) == 0;
    });
    return found;
}
}  // namespace

bool Host::dragOver(Point p, const std::vector<ItemProvider>& items) {
    // The layers first: finding them may bring the tree up to date, which a root taken before would not survive.
    auto layers = presentations();
    Element* top = rootElement();
    if (!layers.empty()) {
        top = layers.back().element();
        if (!top->frame.contains(p)) top = nullptr;
    }
    Element* target = nullptr;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        const Attrs* a = attrsOf(*e);
        if (a && a->hitTesting == false) return false;
        if (!e->frame.contains(p)) return true;
        if (a && a->drop && takesAny(*a, items)) {
            // A view that takes no hits is no destination, whichever side of the drop modifier says so.
            bool hits = true;
            for (Element* x : chainBelow(e))
                if (const Attrs* xa = attrsOf(*x); xa && xa->hitTesting == false) hits = false;
            if (hits) target = e;
        }
        return true;
    });
    std::string path = target ? target->path : std::string();
    if (path == m_core->dragTarget) return target != nullptr;
    if (Element* old = elementAtPath(rootElement(), m_core->dragTarget)) attrsOf(*old)->dropTargeted.set(false);
    m_core->dragTarget = path;
    if (target) attrsOf(*target)->dropTargeted.set(true);
    m_core->dirty = true;
    update();
    return target != nullptr;
}
bool Host::dragOver(const By& by, const std::vector<ItemProvider>& items) {
    Found f = find(by);
    if (!f) return false;
    Rect r = f.frame();
    return dragOver(Point{r.midX(), r.midY()}, items);
}
void Host::dragExit() {
    if (Element* old = elementAtPath(rootElement(), m_core->dragTarget)) attrsOf(*old)->dropTargeted.set(false);
    m_core->dragTarget.clear();
    m_core->dirty = true;
    update();
}
bool Host::drop(Point p, const std::vector<ItemProvider>& items) {
    if (!dragOver(p, items)) return false;
    Element* target = elementAtPath(rootElement(), m_core->dragTarget);
    if (!target) return false;
    // The element may be rebuilt once the binding changes: keep what the drop needs.
    const Attrs& a = *attrsOf(*target);
    auto targeted = a.dropTargeted;
    auto perform = a.drop;
    Point local{p.x - target->frame.x, p.y - target->frame.y};
    m_core->dragTarget.clear();
    targeted.set(false);
    bool took = perform(items, local);
    m_core->dirty = true;
    update();
    return took;
}
bool Host::drop(const By& by, const std::vector<ItemProvider>& items) {
    Found f = find(by);
    if (!f) return false;
    Rect r = f.frame();
    return drop(Point{r.midX(), r.midY()}, items);
}

namespace {
// The view with a drag gesture that a press at a point starts: the deepest one there.
Element* dragOwnerAt(Element* top, Point p) {
    Element* best = nullptr;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        const Attrs* a = attrsOf(*e);
        if (a && a->hitTesting == false) return false;
        if (!e->frame.contains(p)) return true;
        if (a && a->drags && chainBottom(e)->env.get(env::isEnabled)) best = e;
        return true;
    });
    return best;
}
}  // namespace

namespace {
bool isVerticalScroll(const Element& x) { return x.as<ScrollNode>()->axis == Axis::vertical; }

// How far a scroll view's content can move from its start.
double scrollRange(const Element& x) {
    if (x.children.empty()) return 0;
    const Rect& c = x.children.front()->frame;
    return std::max(0.0, isVerticalScroll(x) ? c.height - x.frame.height : c.width - x.frame.width);
}

bool insideOf(const Element* e, const Element* top) {
    for (; e; e = e->parent)
        if (e == top) return true;
    return false;
}

// The element drawn uppermost at a point, what a scroll view clips away not counted: what a person points at.
Element* pointedAt(Element* top, Point p) {
    Element* best = nullptr;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        if (const Attrs* a = attrsOf(*e); a && a->hitTesting == false) return false;
        if (auto* fx = e->as<EffectNode>(); fx && fx->type == EffectNode::Type::hidden) return false;
        const bool inside = e->frame.contains(p);
        if (e->as<ScrollNode>() && !inside) return false;
        if (inside) best = e;
        return true;
    });
    return best;
}

// Moves a scroll view's content to an offset (kept within its range); whether it moved. The content is placed
// again at once and the tree laid out again at the next update (rows a lazy stack must make, anchors).
bool moveScroll(HostCore& core, Element& x, double to, unsigned generation) {
    const double range = scrollRange(x);
    to = std::isnan(to) ? x.scrollOffset : std::clamp(to, 0.0, range);
    core.scrollFocus = x.path;
    if (std::fabs(to - x.scrollOffset) < 1e-9) return false;
    x.scrollOffset = to;
    Layouter l(generation, &core.measures);
    l.place(x, x.frame);
    core.invalidateLayout();
    return true;
}

// Brings a view's frame into each scroll view around it, moving each as little as it can.
void revealInScrolls(HostCore& core, Element* e, unsigned generation) {
    Rect r = e->frame;
    for (Element* x = e->parent; x; x = x->parent) {
        if (!x->as<ScrollNode>()) continue;
        const bool v = isVerticalScroll(*x);
        const double lo = v ? r.y - x->frame.y : r.x - x->frame.x;
        const double hi = v ? r.maxY() - x->frame.maxY() : r.maxX() - x->frame.maxX();
        double by = 0;
        if (lo < 0) by = lo;
        else if (hi > 0) by = std::min(hi, lo);
        const double before = x->scrollOffset;
        if (by != 0) moveScroll(core, *x, before + by, generation);
        const double moved = x->scrollOffset - before;
        r = v ? r.offsetBy(0, -moved) : r.offsetBy(-moved, 0);
    }
}

bool isKeyControl(Element* e) {
    if (!(e->as<ButtonNode>() || e->as<ToggleNode>() || e->as<TextFieldNode>())) return false;
    return chainBottom(e)->env.get(env::isEnabled);
}

// The controls of a layer that Tab goes through, in tree order: enabled, drawn, taking the pointer.
std::vector<Element*> keyControls(Element* top) {
    std::vector<Element*> out;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        if (const Attrs* a = attrsOf(*e); a && a->hitTesting == false) return false;
        if (auto* fx = e->as<EffectNode>(); fx && (fx->type == EffectNode::Type::hidden || (fx->type == EffectNode::Type::opacity && fx->a <= 0)))
            return false;
        if (isKeyControl(e)) {
            out.push_back(e);
            return false;   // a control inside a control is the same stop
        }
        return true;
    });
    return out;
}
}  // namespace

namespace {
// The innermost scroll view whose knob's strip holds a point (a strip along its trailing or bottom edge, as
// wide as a finger needs), with the knob.
std::optional<std::pair<Element*, Rect>> scrollerAt(Element* top, Point p) {
    std::optional<std::pair<Element*, Rect>> out;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        if (const Attrs* a = attrsOf(*e); a && a->hitTesting == false) return false;
        auto* s = e->as<ScrollNode>();
        if (!s) return true;
        if (!e->frame.contains(p)) return false;
        if (auto k = s->knob(*e)) {
            const Rect& f = e->frame;
            const Rect strip = s->axis == Axis::vertical ? Rect{k->x - 6, f.y, f.maxX() - (k->x - 6), f.height}
                                                         : Rect{f.x, k->y - 6, f.width, f.maxY() - (k->y - 6)};
            if (strip.contains(p)) out = std::pair{e, *k};
        }
        return true;
    });
    return out;
}

// The knob's travel along its track, and the content's range it stands for.
std::pair<double, double> knobTravel(const Element& x, const Rect& knob) {
    const bool v = isVerticalScroll(x);
    const double track = (v ? x.frame.height : x.frame.width) - 4;
    return {track - (v ? knob.height : knob.width), scrollRange(x)};
}
}  // namespace

bool Host::pointerDown(Point p, std::optional<Point> screen) {
    m_core->press.reset();
    // The layers first: finding them may bring the tree up to date, which a root taken before would not survive.
    auto layers = presentations();
    Element* top = layers.empty() ? rootElement() : layers.back().element();
    // The keys scroll the list last clicked in.
    if (top && top->frame.contains(p))
        for (Element* x = pointedAt(top, p); x; x = x->parent)
            if (x->as<ScrollNode>()) {
                m_core->scrollFocus = x->path;
                break;
            }
    // The knob follows the pointer; a press on the track beside it pages toward the press.
    if (auto scroller = top && top->frame.contains(p) ? scrollerAt(top, p) : std::nullopt) {
        auto [x, knob] = *scroller;
        const bool v = isVerticalScroll(*x);
        const Rect grip = knob.insetBy(v ? -6 : 0, v ? 0 : -6);
        m_core->scrollFocus = x->path;
        if (grip.contains(p)) {
            m_core->press = HostCore::Press{x->path, p, {}, screen.value_or(p), false, true, x->scrollOffset};
            return true;
        }
        const double visible = v ? x->frame.height : x->frame.width;
        const double page = std::max(visible - 40, visible * 0.5);
        const bool before = v ? p.y < knob.y : p.x < knob.x;
        moveScroll(*m_core, *x, x->scrollOffset + (before ? -page : page), nextGeneration());
        update();
        return true;
    }
    Element* owner = top && top->frame.contains(p) ? dragOwnerAt(top, p) : nullptr;
    if (!owner) return tapAt(p);
    m_core->press = HostCore::Press{owner->path, p, {p.x - owner->frame.x, p.y - owner->frame.y}, screen.value_or(p), false};
    return true;
}

bool Host::pointerDragged(Point p, std::optional<Point> screen) {
    auto& press = m_core->press;
    if (!press) return false;
    if (press->knob) {
        Element* x = elementAtPath(rootElement(), press->owner);
        auto* s = x ? x->as<ScrollNode>() : nullptr;
        auto knob = s ? s->knob(*x) : std::nullopt;
        if (!knob || !std::isfinite(p.x) || !std::isfinite(p.y)) return press.reset(), false;
        auto [travel, range] = knobTravel(*x, *knob);
        const double moved = isVerticalScroll(*x) ? p.y - press->start.y : p.x - press->start.x;
        press->dragging = true;
        if (travel > 0) moveScroll(*m_core, *x, press->startOffset + moved * range / travel, nextGeneration());
        update();
        return true;
    }
    Element* owner = elementAtPath(rootElement(), press->owner);
    const Attrs* a = owner ? attrsOf(*owner) : nullptr;
    if (!a || !a->drags) {   // the view went away under the press
        press.reset();
        return false;
    }
    bool global = a->dragSpace == CoordinateSpace::global;
    Point start = global ? press->startScreen : press->startLocal;
    Point at = global ? screen.value_or(p) : Point{p.x - owner->frame.x, p.y - owner->frame.y};
    DragValue value{start, at, {at.x - start.x, at.y - start.y}};
    if (!press->dragging && std::hypot(value.translation.width, value.translation.height) < a->dragMinimum) return true;
    press->dragging = true;
    auto changed = a->dragChanged;   // the element may be rebuilt by what the handler changes
    if (changed) changed(value);
    m_core->dirty = true;
    update();
    return true;
}

bool Host::pointerUp(Point p, std::optional<Point> screen) {
    if (!m_core->press) return false;
    auto press = *m_core->press;
    if (press.knob) {
        pointerDragged(p, screen);
        m_core->press.reset();
        return true;
    }
    m_core->press.reset();
    if (!press.dragging) return tapAt(press.start);
    Element* owner = elementAtPath(rootElement(), press.owner);
    const Attrs* a = owner ? attrsOf(*owner) : nullptr;
    if (!a || !a->drags) return false;
    bool global = a->dragSpace == CoordinateSpace::global;
    Point start = global ? press.startScreen : press.startLocal;
    Point at = global ? screen.value_or(p) : Point{p.x - owner->frame.x, p.y - owner->frame.y};
    auto ended = a->dragEnded;
    if (ended) ended(DragValue{start, at, {at.x - start.x, at.y - start.y}});
    m_core->dirty = true;
    update();
    return true;
}

bool Host::tracksPointer() const { return m_core->press.has_value(); }

bool Host::drag(const By& by, Size offset, int steps) {
    Found f = find(by);
    if (!f) return false;
    Rect r = f.frame();
    Point start{r.midX(), r.midY()};
    if (!pointerDown(start)) return false;
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        pointerDragged({start.x + offset.width * i / steps, start.y + offset.height * i / steps});
    return pointerUp({start.x + offset.width, start.y + offset.height});
}

namespace {
// One undoable change of a field's text: the old text goes on its undo stack and the redo stack is dropped.
void hostEditText(HostCore& core, const std::string& path, const TextFieldNode& f, const std::string& text) {
    core.selectedAll.erase(path);
    const std::string old = f.text.get();
    if (old == text) return;
    auto& undo = core.undoTexts[path];
    undo.push_back(old);
    if (undo.size() > 100) undo.erase(undo.begin());
    core.redoTexts.erase(path);
    core.selectedAll.erase(path);
    f.text.set(text);
}
}  // namespace

bool Host::typeText(const By& by, const std::string& text) {
    return act(find(by).element(), [&](Element* e) {
        Element* where = nullptr;
        auto* f = firstBelow<TextFieldNode>(e, &where);
        if (!f || !chainBottom(e)->env.get(env::isEnabled)) return false;
        m_core->editField = where->path;
        // Typing over a selection replaces it.
        const bool replace = m_core->selectedAll.count(where->path) > 0;
        hostEditText(*m_core, where->path, *f, (replace ? std::string() : f->text.get()) + text);
        return true;
    });
}
bool Host::setText(const By& by, const std::string& text) {
    return act(find(by).element(), [&](Element* e) {
        Element* where = nullptr;
        auto* f = firstBelow<TextFieldNode>(e, &where);
        if (!f) return false;
        hostEditText(*m_core, where->path, *f, text);
        return true;
    });
}

Found Host::focusedTextField() {
    Element* root = rootElement();
    Element* found = nullptr;
    walk(root, [&](Element* x) {
        if (found || x->inactive) return false;
        if (const Attrs* a = attrsOf(*x); a && a->focused && a->focused.get()) firstBelow<TextFieldNode>(x, &found);
        return !found;
    });
    if (!found && !m_core->editField.empty())
        walk(root, [&](Element* x) {
            if (found || x->inactive) return false;
            if (x->path == m_core->editField && x->as<TextFieldNode>()) found = x;
            return !found;
        });
    return found ? Found(this, found) : Found();
}

bool Host::performEdit(const std::string& action, const std::function<std::string()>& read,
                       const std::function<void(const std::string&)>& write) {
    Element* e = focusedTextField().element();
    if (!e) return false;
    auto* f = e->as<TextFieldNode>();
    const std::string path = e->path;
    const bool enabled = chainBottom(e)->env.get(env::isEnabled);
    const bool selected = m_core->selectedAll.count(path) > 0 && !f->text.get().empty();
    return act(e, [&](Element*) {
        if (action == "selectAll:") return !f->text.get().empty() && m_core->selectedAll.insert(path).second;
        if (action == "copy:" || action == "cut:") {
            if (!selected || (action == "cut:" && !enabled)) return false;
            if (write) write(f->text.get());
            if (action == "cut:") hostEditText(*m_core, path, *f, "");
            return true;
        }
        if (action == "paste:") {
            const std::string text = read ? read() : std::string();
            if (!enabled || text.empty()) return false;
            hostEditText(*m_core, path, *f, (selected ? std::string() : f->text.get()) + text);
            return true;
        }
        if (action == "undo:" || action == "redo:") {
            auto& from = (action == "undo:" ? m_core->undoTexts : m_core->redoTexts)[path];
            auto& to = (action == "undo:" ? m_core->redoTexts : m_core->undoTexts)[path];
            if (from.empty() || !enabled) return false;
            to.push_back(f->text.get());
            f->text.set(from.back());
            from.pop_back();
            m_core->selectedAll.erase(path);
            return true;
        }
        return false;
    });
}
bool Host::submit(const By& by) {
    return act(find(by).element(), [&](Element* e) {
        for (Element* x = e; x; x = x->parent)
            if (const Attrs* a = attrsOf(*x); a && a->submit) return a->submit(), true;
        for (Element* x : chainBelow(e))
            if (const Attrs* a = attrsOf(*x); a && a->submit) return a->submit(), true;
        return false;
    });
}

bool Host::pressKey(const KeyEquivalent& key, EventModifiers modifiers, KeyPhase phase) {
    Element* root = rootElement();
    bool handled = false;
    unsigned before = 0;
    const unsigned heard = m_core->heard;
    {
        // The handlers' changes are resolved once they have all run (as an action's are), never while the
        // walk is still in the tree they change.
        observe::Batch batch;
        handled = offerKey(root, key, modifiers, phase);
        before = m_core->resolves;
    }
    // A key nobody took changed nothing that the tree does not hear of by itself.
    if (handled && m_core->resolves == before) m_core->dirty = true;
    if (handled && m_core->heard == heard) m_core->dirty = m_core->unpublished = true;
    update();
    if (!handled && phase == KeyPhase::down && key == KeyEquivalent::escape() && modifiers == EventModifiers::none)
        handled = dismiss();
    return handled;
}

bool Host::offerKey(Element* root, const KeyEquivalent& key, EventModifiers modifiers, KeyPhase phase) {
    // Key handlers first (in tree order), then Escape to exit commands, then shortcuts.
    KeyPress press{key, modifiers, phase, key.name.size() == 1 ? key.name : ""};
    bool handled = false;
    // The focused view and its ancestors hear the key first.
    Element* focused = nullptr;
    walk(root, [&](Element* e) {
        if (focused || e->inactive) return false;
        if (const Attrs* a = attrsOf(*e); a && a->focused && a->focused.get()) focused = e;
        return !focused;
    });
    std::set<Element*> asked;
    if (focused) {
        std::vector<Element*> line;
        for (Element* x : chainBelow(focused)) line.push_back(x);
        std::reverse(line.begin(), line.end());
        for (Element* x = focused; x; x = x->parent) line.push_back(x);
        for (Element* x : line) {
            if (handled || !asked.insert(x).second) continue;
            if (const Attrs* a = attrsOf(*x); a && a->keyPress && contains(a->keyPhases, phase))
                if (a->keyPress(press) == KeyResult::handled) handled = true;
        }
    }
    walk(root, [&](Element* e) {
        if (handled || e->inactive) return false;
        if (asked.count(e)) return true;
        if (const Attrs* a = attrsOf(*e); a && a->keyPress && contains(a->keyPhases, phase))
            if (a->keyPress(press) == KeyResult::handled) handled = true;
        return !handled;
    });
    if (!handled && phase == KeyPhase::down && key == KeyEquivalent::escape() && modifiers == EventModifiers::none)
        walk(root, [&](Element* e) {
            if (handled || e->inactive) return false;
            if (const Attrs* a = attrsOf(*e); a && a->exitCommand) a->exitCommand(), handled = true;
            return !handled;
        });
    // The button's action runs once the walk is over: it may change what the tree holds.
    std::function<void()> shortcutAction;
    if (!handled && phase == KeyPhase::down)
        walk(root, [&](Element* e) {
            if (handled || e->inactive) return false;
            const Attrs* a = attrsOf(*e);
            if (a && a->shortcut && a->shortcut->matches(key, modifiers)) {
                Element* where = nullptr;
                if (auto* b = firstBelow<ButtonNode>(e, &where)) {
                    if (chainBottom(where)->env.get(env::isEnabled) && b->action) {
                        shortcutAction = b->action;
                        handled = true;
                    }
                }
            }
            return !handled;
        });
    if (shortcutAction) shortcutAction();
    return handled;
}

bool Host::keyInput(const KeyEquivalent& key, EventModifiers modifiers, const std::string& characters, KeyPhase phase) {
    if (phase == KeyPhase::up) return pressKey(key, modifiers, phase);
    const bool commandLike = contains(modifiers, EventModifiers::command) || contains(modifiers, EventModifiers::control);
    Element* field = focusedTextField().element();
    const auto* f = field ? field->as<TextFieldNode>() : nullptr;
    const bool enabled = field && chainBottom(field)->env.get(env::isEnabled);
    // Return in a focused field submits it, ahead of a default button, as a field editor does.
    if (f && enabled && phase == KeyPhase::down && key == KeyEquivalent::returnKey() && !commandLike &&
        !contains(modifiers, EventModifiers::option)) {
        bool submitted = act(field, [&](Element* e) {
            for (Element* x = e; x; x = x->parent)
                if (const Attrs* a = attrsOf(*x); a && a->submit) return a->submit(), true;
            for (Element* x : chainBelow(e))
                if (const Attrs* a = attrsOf(*x); a && a->submit) return a->submit(), true;
            return false;
        });
        if (submitted) return true;
    }
    if (pressKey(key, modifiers, phase)) return true;
    // Space presses the control Tab brought the focus to.
    if (key == KeyEquivalent::space() && phase == KeyPhase::down && !commandLike)
        if (Element* k = keyFocus().element(); k && !k->as<TextFieldNode>()) return act(k, tapElement);
    // What the handlers left to the field is edited in it.
    field = focusedTextField().element();
    f = field ? field->as<TextFieldNode>() : nullptr;
    if (!f || commandLike || !chainBottom(field)->env.get(env::isEnabled)) return false;
    const std::string path = field->path;
    const bool replace = m_core->selectedAll.count(path) > 0;
    if (key == KeyEquivalent::deleteKey()) {
        auto parts = base::Text::graphemes(f->text.get());
        if (replace) parts.clear();
        else if (!parts.empty()) parts.pop_back();
        else return true;
        std::string kept;
        for (auto& g : parts) kept += g;
        return act(field, [&](Element*) { return hostEditText(*m_core, path, *f, kept), true; });
    }
    if (characters.empty() || !base::Text::isValidUtf8(characters)) return false;
    for (char32_t c : base::Text::codePoints(characters))
        if (c < 0x20 || c == 0x7f || (c >= 0xf700 && c <= 0xf8ff)) return false;   // controls and function keys
    return act(field, [&](Element*) {
        return hostEditText(*m_core, path, *f, (replace ? std::string() : f->text.get()) + characters), true;
    });
}

std::vector<Found> Host::presentations() {
    std::vector<Found> out;
    walk(rootElement(), [&](Element* e) {
        if (e->as<PresentationNode>() && e->children.size() > 1) out.push_back(Found(this, e->children[1].get()));
        return true;
    });
    return out;
}

bool Host::dismiss() {
    auto layers = presentations();
    if (layers.empty()) return false;
    Element* layer = layers.back().element();
    for (Element* x : chainBelow(layer))
        if (x->env.get(dismissDisabledKey)) return false;
    auto* node = layer->parent->as<PresentationNode>();
    Binding<bool> b = node->isPresented;
    b.set(false);
    m_core->dirty = true;
    update();
    return true;
}

bool Host::setPressed(const By& by, bool pressed) {
    return act(find(by).element(), [&](Element* e) {
        Element* where = nullptr;
        if (!firstBelow<ButtonNode>(e, &where)) return false;
        if (pressed) m_core->pressed.insert(where->path);
        else m_core->pressed.erase(where->path);
        m_core->everyPathDirty = true;
        return true;
    });
}

bool Host::performAction(const By& by, const std::string& name) {
    return act(find(by).element(), [&](Element* e) {
        for (Element* x : chainOf(e))
            if (const Attrs* a = attrsOf(*x))
                for (auto& [n, fn] : a->actions)
                    if (n == name) return fn(), true;
        return false;
    });
}

bool Host::scrollTo(const By& by) {
    return act(find(by).element(), [&](Element* e) {
        for (Element* x = e->parent; x; x = x->parent)
            if (auto* s = x->as<ScrollNode>()) {
                double off = s->axis == Axis::vertical ? e->frame.y - x->frame.y : e->frame.x - x->frame.x;
                x->scrollOffset += off;
                m_core->placedAt.reset();
                if (m_core->lastSize) {
                    Layouter l(nextGeneration());
                    l.place(*x, x->frame);
                }
                return true;
            }
        return false;
    });
}

// ---- Scrolling as a person does it: the wheel, the keys, Tab


bool Host::scrollWheel(Point p, double dx, double dy) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    // The layers first: finding them may bring the tree up to date, which a root taken before would not survive.
    auto layers = presentations();
    Element* top = layers.empty() ? rootElement() : layers.back().element();
    if (!top || !top->frame.contains(p)) return false;
    Element* at = pointedAt(top, p);
    const unsigned generation = nextGeneration();
    bool moved = false;
    for (const bool vertical : {true, false}) {
        const double d = vertical ? dy : dx;
        if (d == 0) continue;
        for (Element* x = at; x; x = x->parent) {
            if (!x->as<ScrollNode>() || isVerticalScroll(*x) != vertical) continue;
            if (moveScroll(*m_core, *x, x->scrollOffset + d, generation)) {
                moved = true;
                break;
            }
        }
    }
    return moved;
}

namespace {
// The scroll view the keys scroll: the one last scrolled or clicked in, else the one around the control with
// the keyboard focus, else the largest that can move; within the uppermost layer.
Element* keyScroll(HostCore& core, Element* top, Element* focused) {
    Element* remembered = nullptr;
    Element* largest = nullptr;
    double largestArea = -1;
    walk(top, [&](Element* e) {
        if (e->inactive) return false;
        if (!e->as<ScrollNode>()) return true;
        if (e->path == core.scrollFocus) remembered = e;
        const double area = e->frame.width * e->frame.height + (scrollRange(*e) > 0 ? 1e12 : 0);
        if (isVerticalScroll(*e) && area > largestArea) largest = e, largestArea = area;
        return true;
    });
    if (remembered) return remembered;
    if (focused && insideOf(focused, top))
        for (Element* x = focused->parent; x; x = x->parent)
            if (x->as<ScrollNode>()) return x;
    return largest;
}
}  // namespace

bool Host::scrollByKey(const KeyEquivalent& key, EventModifiers modifiers) {
    if (contains(modifiers, EventModifiers::command) || contains(modifiers, EventModifiers::control) ||
        contains(modifiers, EventModifiers::option))
        return false;
    // The layers first: finding them may bring the tree up to date, which a root taken before would not survive.
    auto layers = presentations();
    Element* top = layers.empty() ? rootElement() : layers.back().element();
    Element* focused = keyFocus().element();
    Element* field = focusedTextField().element();
    if (!focused) focused = field;
    Element* x = top ? keyScroll(*m_core, top, focused) : nullptr;
    if (!x) return false;
    const bool vertical = isVerticalScroll(*x);
    const double visible = vertical ? x->frame.height : x->frame.width;
    // A page keeps a line of the last one in view, as a person reading on expects.
    const double page = std::max(visible - 40, visible * 0.5), line = 40;
    const bool shift = contains(modifiers, EventModifiers::shift);
    const double at = x->scrollOffset;
    double to = at;
    const std::string& k = key.name;
    // A text field with the focus keeps its own keys; only the page keys go past it.
    if (field && k != "pagedown" && k != "pageup") return false;
    if (k == "pagedown" || (k == "space" && !shift)) to = at + page;
    else if (k == "pageup" || (k == "space" && shift)) to = at - page;
    else if (k == "home") to = 0;
    else if (k == "end") to = scrollRange(*x);
    else if (k == (vertical ? "down" : "right")) to = at + line;
    else if (k == (vertical ? "up" : "left")) to = at - line;
    else return false;
    return moveScroll(*m_core, *x, to, nextGeneration());
}

bool Host::moveFocus(bool backward) {
    // The layers first: finding them may bring the tree up to date, which a root taken before would not survive.
    auto layers = presentations();
    Element* top = layers.empty() ? rootElement() : layers.back().element();
    if (!top) return false;
    auto controls = keyControls(top);
    if (controls.empty()) return false;
    const std::string now = !m_core->keyFocus.empty() ? m_core->keyFocus : m_core->editField;
    size_t at = controls.size();
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->path == now) at = i;
    size_t next = at == controls.size() ? (backward ? controls.size() - 1 : 0)
                                        : (backward ? (at + controls.size() - 1) % controls.size() : (at + 1) % controls.size());
    Element* target = controls[next];
    m_core->keyFocus = target->path;
    if (target->as<TextFieldNode>()) {
        m_core->editField = target->path;
    } else {
        m_core->editField.clear();
    }
    revealInScrolls(*m_core, target, nextGeneration());
    if (Element* x = target->parent; x)
        for (; x; x = x->parent)
            if (x->as<ScrollNode>()) {
                m_core->scrollFocus = x->path;
                break;
            }
    bool bound = false;
    for (Element* x = target; x && !bound; x = x->parent)
        if (const Attrs* a = attrsOf(*x); a && a->focused) bound = hostFocusElement(rootElement(), x);
    if (!bound) {
        std::vector<Binding<bool>> on;
        walk(rootElement(), [&](Element* x) {
            if (const Attrs* a = attrsOf(*x); a && a->focused && a->focused.get()) on.push_back(a->focused);
            return true;
        });
        for (auto& b : on) b.set(false);
    }
    update();
    return true;
}

Found Host::keyFocus() {
    if (m_core->keyFocus.empty()) return Found();
    Element* e = elementAtPath(rootElement(), m_core->keyFocus);
    return e && !e->inactive && isKeyControl(e) ? Found(this, e) : Found();
}

std::vector<double> Host::scrollOffsets() {
    std::vector<double> out;
    walk(rootElement(), [&](Element* e) {
        if (e->as<ScrollNode>()) out.push_back(e->scrollOffset);
        return true;
    });
    return out;
}

namespace {
// Turns on the focused binding that governs `target` (on its chain, else the first below it) and every other off.
bool hostFocusElement(Element* root, Element* target) {
    if (!target) return false;
    std::vector<const Attrs*> all;
    const Attrs* mine = nullptr;
    for (Element* x : chainOf(target))
        if (const Attrs* a = attrsOf(*x); a && a->focused) mine = a;
    if (!mine)
        walk(target, [&](Element* x) {
            if (const Attrs* a = attrsOf(*x); a && a->focused && !mine) mine = a;
            return !mine;
        });
    if (!mine) return false;
    walk(root, [&](Element* x) {
        if (const Attrs* a = attrsOf(*x); a && a->focused && a != mine) all.push_back(a);
        return true;
    });
    auto focusBinding = mine->focused;
    for (auto* a : all) a->focused.set(false);
    focusBinding.set(true);
    return true;
}
}  // namespace

bool Host::focus(const By& by) {
    Element* target = find(by).element();
    if (!target) return false;
    if (Element* where = nullptr; firstBelow<TextFieldNode>(target, &where)) m_core->editField = where->path;
    if (!hostFocusElement(rootElement(), target)) return false;
    m_core->dirty = true;
    update();
    return true;
}

namespace {
const Attrs* menuOf(Element* e) {
    if (!e) return nullptr;
    for (Element* x : chainOf(e))
        if (const Attrs* a = attrsOf(*x); a && !a->contextMenu.empty()) return a;
    for (Element* x = e->parent; x; x = x->parent)
        if (const Attrs* a = attrsOf(*x); a && !a->contextMenu.empty()) return a;
    return nullptr;
}
}  // namespace

std::vector<std::string> Host::contextMenuItems(const By& by) {
    std::vector<std::string> out;
    if (const Attrs* a = menuOf(find(by).element()))
        for (auto& [title, fn] : a->contextMenu) out.push_back(title);
    return out;
}

bool Host::chooseContextMenuItem(const By& by, const std::string& title) {
    return act(find(by).element(), [&](Element* e) {
        if (const Attrs* a = menuOf(e))
            for (auto& [t, fn] : a->contextMenu)
                if (t == title && fn) return fn(), true;
        return false;
    });
}

bool Host::contextMenuItemEnabled(const By& by, const std::string& title) {
    if (const Attrs* a = menuOf(find(by).element()))
        for (auto& [t, fn] : a->contextMenu)
            if (t == title) return bool(fn);
    return false;
}

const std::vector<MotionRecord>& Host::motion() const { return m_core->motion; }
void Host::clearMotion() { m_core->motion.clear(); }
unsigned Host::layoutPasses() const { return m_core->layouts; }
unsigned Host::measuredSizes() const { return m_core->measures; }
int Host::bodyEvaluations() const { return m_core->bodyCount; }
std::optional<double> Host::nextTimelineDate() const { return m_core->nextTimeline; }

// ---- Found

std::string Found::kind() const { return m_e ? m_e->n().kind() : ""; }
std::string Found::text() const {
    if (!m_e) return "";
    if (auto* t = m_e->as<TextNode>()) return t->string();
    return join(texts(), " ");
}
std::vector<std::string> Found::texts() const {
    std::vector<std::string> out;
    if (m_e) collectTexts(m_e, out);
    return out;
}
bool Found::isTruncated() const {
    if (!m_e) return false;
    Element* b = chainBottom(m_e);
    auto* t = b->as<TextNode>();
    if (!t) return false;
    return measureText(textRecipeFor(t->runs, b->env), b->frame.width).truncated;
}
Rect Found::frame() const { return m_e ? m_e->frame : Rect{}; }
std::optional<Rect> Found::scrollIndicator() const {
    if (!m_e) return std::nullopt;
    for (Element* x : chainOf(m_e))
        if (auto* s = x->as<ScrollNode>()) return s->knob(*x);
    return std::nullopt;
}
std::optional<double> Found::baseline(bool last) const {
    if (!m_e) return std::nullopt;
    return last ? m_e->n().lastBaseline(*m_e) : m_e->n().baseline(*m_e);
}
std::string Found::identifier() const {
    if (!m_e) return "";
    for (Element* x : chainOf(m_e))
        if (const Attrs* a = attrsOf(*x); a && a->axIdentifier) return *a->axIdentifier;
    return "";
}
std::string Found::label() const {
    if (!m_e) return "";
    for (Element* x : chainOf(m_e))
        if (const Attrs* a = attrsOf(*x); a && a->axLabel) return *a->axLabel;
    Element* b = chainBottom(m_e);
    if (auto* t = b->as<TextNode>()) return t->string();
    if (auto* f = b->as<TextFieldNode>()) return f->placeholder;
    if (auto* i = b->as<ImageNode>()) return i->name;
    return join(texts(), " ");
}
std::string Found::value() const {
    if (!m_e) return "";
    for (Element* x : chainOf(m_e))
        if (const Attrs* a = attrsOf(*x); a && a->axValue) return *a->axValue;
    if (auto* t = chainBottom(m_e)->as<ToggleNode>()) return t->isOn.get() ? "1" : "0";
    if (auto* f = chainBottom(m_e)->as<TextFieldNode>()) return f->text.get();
    return "";
}
std::string Found::hint() const {
    if (!m_e) return "";
    for (Element* x : chainOf(m_e))
        if (const Attrs* a = attrsOf(*x); a && a->axHint) return *a->axHint;
    return "";
}
AccessibilityTrait Found::traits() const {
    unsigned t = 0;
    if (!m_e) return AccessibilityTrait::none;
    for (Element* x : chainOf(m_e)) {
        if (const Attrs* a = attrsOf(*x)) t |= unsigned(a->traits);
        if (x->as<ButtonNode>()) t |= unsigned(AccessibilityTrait::isButton);
        if (x->as<TextNode>()) t |= unsigned(AccessibilityTrait::isStaticText);
        if (x->as<ImageNode>()) t |= unsigned(AccessibilityTrait::isImage);
        if (x->as<ToggleNode>()) t |= unsigned(AccessibilityTrait::isToggle);
    }
    return AccessibilityTrait(t);
}
bool Found::hasTrait(AccessibilityTrait t) const { return (unsigned(traits()) & unsigned(t)) == unsigned(t); }
bool Found::isHidden() const {
    if (!m_e) return true;
    for (Element* x : chainBelow(m_e))
        if (auto* ef = x->as<EffectNode>(); ef && ef->type == EffectNode::Type::hidden) return true;
    return isTextHidden(m_e);
}
bool Found::isAccessibilityHidden() const {
    if (!m_e) return true;
    if (isHidden()) return true;
    for (Element* x : chainBelow(m_e))
        if (const Attrs* a = attrsOf(*x); a && a->axHidden) return *a->axHidden;
    for (Element* x = m_e; x; x = x->parent)
        if (const Attrs* a = attrsOf(*x); a && a->axHidden) {
            if (*a->axHidden) return true;
        } else if (a && a->axChildren == AccessibilityChildren::ignore && x != chainTop(m_e) && x != m_e) {
            return true;   // folded into an element that ignores its children
        }
    return false;
}
bool Found::isEnabled() const { return m_e && chainBottom(m_e)->env.get(env::isEnabled); }
double Found::opacity() const {
    if (!m_e) return 0;
    double o = 1;
    for (Element* x : chainBelow(m_e))
        if (x != m_e)
            if (auto* ef = x->as<EffectNode>(); ef && ef->type == EffectNode::Type::opacity) o *= ef->a;
    for (Element* x = m_e; x; x = x->parent)
        if (auto* ef = x->as<EffectNode>(); ef && ef->type == EffectNode::Type::opacity) o *= ef->a;
    return o;
}
std::optional<std::string> Found::prop(const std::string& name) const {
    if (!m_e) return std::nullopt;
    auto chain = chainOf(m_e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        PropList props;
        (*it)->n().describe(props);
        for (auto& [k, v] : props)
            if (k == name) return v;
    }
    return std::nullopt;
}
std::string Found::foregroundToken() const {
    if (!m_e) return "";
    Element* b = chainBottom(m_e);
    if (auto* t = b->as<TextNode>(); t && !t->runs.empty() && t->runs[0].color) {
        bool same = std::all_of(t->runs.begin(), t->runs.end(), [&](const Text::Run& r) { return r.color == t->runs[0].color; });
        if (same) return ShapeStyle(*t->runs[0].color).token();
    }
    return b->env.get(env::foreground).token();
}
Font Found::font() const {
    if (!m_e) return Font();
    Element* b = chainBottom(m_e);
    Font f = fontIn(b->env);
    if (auto* t = b->as<TextNode>(); t && !t->runs.empty()) {   // as the first run is drawn
        if (t->runs[0].font) f = *t->runs[0].font;
        if (t->runs[0].weight) f = f.weight(*t->runs[0].weight);
    }
    return f;
}
std::vector<std::string> Found::actionNames() const {
    std::vector<std::string> out;
    if (!m_e) return out;
    for (Element* x : chainOf(m_e))
        if (const Attrs* a = attrsOf(*x))
            for (auto& [n, fn] : a->actions) out.push_back(n);
    return out;
}
Found Found::find(const By& by) const {
    std::vector<Found> out;
    if (m_e) findIn(m_host, m_e, by, out, true);
    return out.empty() ? Found() : out[0];
}
std::vector<Found> Found::findAll(const By& by) const {
    std::vector<Found> out;
    if (m_e) findIn(m_host, m_e, by, out, false);
    return out;
}
std::vector<Found> Found::children() const {
    std::vector<Found> out;
    if (m_e)
        for (auto& c : m_e->children) out.push_back(Found(m_host, c.get()));
    return out;
}
Found Found::parent() const { return m_e && m_e->parent ? Found(m_host, m_e->parent) : Found(); }
std::string Found::dump() const {
    // Appended to one string (no stream): a window's content key is made of its dump whenever it is told of a change.
    std::string out;
    PropList props;
    std::function<void(Element*, int)> visit = [&](Element* e, int depth) {
        out.append(size_t(depth) * 2, ' ');
        out += e->n().kind();
        out += " (";
        out += num(e->frame.x);
        out += ',';
        out += num(e->frame.y);
        out += ' ';
        out += num(e->frame.width);
        out += 'x';
        out += num(e->frame.height);
        out += ')';
        props.clear();
        e->n().describe(props);
        for (auto& [k, v] : props) {
            out += ' ';
            out += k;
            out += '=';
            out += v;
        }
        if (e->inactive) out += " [inactive]";
        out += '\n';
        for (auto& c : e->children) visit(c.get(), depth + 1);
    };
    if (m_e) visit(m_e, 0);
    return out;
}
bool Found::tap() const { return m_host && m_host->act(m_e, tapElement); }
bool Found::hover(bool inside) const {
    if (!m_host || !m_e) return false;
    return m_host->act(m_e, [&](Element* e) {
        for (Element* x = chainBottom(e); x; x = x->parent)
            if (const Attrs* a = attrsOf(*x); a && a->hover) return a->hover(inside), true;
        return false;
    });
}
bool Found::typeText(const std::string& text) const {
    if (!m_host || !m_e) return false;
    return m_host->act(m_e, [&](Element* e) {
        auto* f = firstBelow<TextFieldNode>(e);
        if (!f) return false;
        f->text.set(f->text.get() + text);
        return true;
    });
}
bool Found::performAction(const std::string& name) const {
    if (!m_host || !m_e) return false;
    return m_host->act(m_e, [&](Element* e) {
        for (Element* x : chainOf(e))
            if (const Attrs* a = attrsOf(*x))
                for (auto& [n, fn] : a->actions)
                    if (n == name) return fn(), true;
        return false;
    });
}

}  // namespace platform::ui
