// Layout of every node kind: propose, then choose.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/detail/Impl.hpp"

namespace platform::ui::detail {

namespace {
double clampOpt(double v, std::optional<double> lo, std::optional<double> hi) {
    if (hi) v = std::min(v, *hi);
    if (lo) v = std::max(v, *lo);
    return v;
}
double alignX(HAlign a, const Rect& r, double w) {
    switch (a) {
    case HAlign::leading: return r.x;
    case HAlign::trailing: return r.maxX() - w;
    default: return r.x + (r.width - w) / 2;
    }
}
double alignY(VAlign a, const Rect& r, double h) {
    switch (a) {
    case VAlign::top: return r.y;
    case VAlign::bottom: return r.maxY() - h;
    default: return r.y + (r.height - h) / 2;
    }
}
Element* only(Element& e) { return e.children.empty() ? nullptr : e.children[0].get(); }
}  // namespace

// The proposal that made an element choose the size it is now placed at: a stack then hands its children
// the same offers again, instead of squeezing them into exactly the total they chose.
Proposal proposalFor(const Element& e, const Rect& r) {
    for (auto it = e.cache.rbegin(); it != e.cache.rend(); ++it)
        if (std::fabs(it->second.width - r.width) < 0.01 && std::fabs(it->second.height - r.height) < 0.01) return it->first;
    return Proposal::of(r.size());
}

void translate(Element& e, double dx, double dy) {
    e.frame.x += dx;
    e.frame.y += dy;
    for (auto& c : e.children) translate(*c, dx, dy);
}

void layoutItems(Element& e, std::vector<Element*>& out) {
    for (auto& c : e.children) {
        if (c->n().isTransparent(*c)) layoutItems(*c, out);
        else out.push_back(c.get());
    }
}

// ---- Layouter

Size Layouter::size(Element& e, const Proposal& p) {
    if (e.cacheGeneration != generation) {
        // Kept sizes are kept for a few proposals only: a window resized live offers a new one every step.
        if (!e.carried || e.cache.size() > 12) e.cache.clear();
        e.carried = false;
        e.cacheGeneration = generation;
    }
    for (auto& [q, s] : e.cache)
        if (q == p) return s;
    if (measured) ++*measured;
    Size s = e.n().size(e, p, *this);
    e.cache.push_back({p, s});
    return s;
}

void Layouter::place(Element& e, const Rect& r) { e.n().place(e, r, *this); }

std::optional<double> Layouter::baseline(const Element& e, bool last) { return last ? e.n().lastBaseline(e) : e.n().baseline(e); }

// ---- Alike layouts

bool StackNode::sameLayout(const Node& o) const {
    auto& x = static_cast<const StackNode&>(o);
    return axis == x.axis && h == x.h && v == x.v && spacing == x.spacing;
}
bool ImageNode::sameLayout(const Node& o) const {
    auto& x = static_cast<const ImageNode&>(o);
    return name == x.name && symbol == x.symbol && resizable == x.resizable && data == x.data;
}
bool FrameNode::sameLayout(const Node& o) const {
    auto& x = static_cast<const FrameNode&>(o).f;
    return f.minW == x.minW && f.idealW == x.idealW && f.maxW == x.maxW && f.minH == x.minH && f.idealH == x.idealH &&
           f.maxH == x.maxH && f.fixedW == x.fixedW && f.fixedH == x.fixedH && f.align == x.align;
}
bool EffectNode::sameLayout(const Node& o) const {
    auto& x = static_cast<const EffectNode&>(o);
    return type == x.type && alignment == x.alignment;
}

// ---- Defaults

void Node::resolve(Resolver& r, Element& e) const { r.resolveChildren(e, children, e.env); }

Size Node::size(Element& e, const Proposal& p, Layouter& l) const {
    if (Element* c = only(e)) return l.size(*c, p);
    return {};
}

void Node::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    for (auto& c : e.children) l.place(*c, r);
}

void Node::draw(const Element& e, Painter& p) const { p.drawChildren(e); }

std::optional<double> Node::baseline(const Element& e) const {
    for (auto& c : e.children)
        if (!c->inactive)
            if (auto b = c->n().baseline(*c)) return b;
    return std::nullopt;
}

std::optional<double> Node::lastBaseline(const Element& e) const {
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
        if (!(*it)->inactive)
            if (auto b = (*it)->n().lastBaseline(**it)) return b;
    return std::nullopt;
}

bool ModifierNode::isTransparent(const Element& e) const {
    return !e.children.empty() && e.children[0]->n().isTransparent(*e.children[0]);
}
std::optional<double> ModifierNode::baseline(const Element& e) const {
    if (e.children.empty()) return std::nullopt;
    return e.children[0]->n().baseline(*e.children[0]);
}
std::optional<double> ModifierNode::lastBaseline(const Element& e) const {
    if (e.children.empty()) return std::nullopt;
    return e.children[0]->n().lastBaseline(*e.children[0]);
}

// ---- Group: a VStack of its items when not inside a stack

Size GroupNode::size(Element& e, const Proposal& p, Layouter& l) const {
    std::vector<Element*> items;
    layoutItems(e, items);
    if (items.empty()) return {};
    if (items.size() == 1) return l.size(*items[0], p);
    StackNode s;
    auto sizes = s.distribute(items, p, l);
    Size out;
    for (auto& z : sizes) out.width = std::max(out.width, z.width), out.height += z.height;
    out.height += s.gap() * double(sizes.size() - 1);
    return out;
}
void GroupNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    std::vector<Element*> items;
    layoutItems(e, items);
    if (items.size() == 1) return l.place(*items[0], r);
    StackNode s;
    auto sizes = s.distribute(items, proposalFor(e, r), l);
    double y = r.y;
    for (size_t i = 0; i < items.size(); ++i) {
        l.place(*items[i], {alignX(HAlign::center, r, sizes[i].width), y, sizes[i].width, sizes[i].height});
        y += sizes[i].height + s.gap();
    }
}

// ---- Stacks

namespace {
double priorityOf(const Element& e) {
    for (const Element* x = &e; x; x = x->children.empty() ? nullptr : x->children[0].get()) {
        if (const Attrs* a = attrsOf(*x); a && a->priority) return *a->priority;
        if (!x->n().isModifier()) break;
    }
    return 0;
}
double along(Axis a, Size s) { return a == Axis::horizontal ? s.width : s.height; }
double across(Axis a, Size s) { return a == Axis::horizontal ? s.height : s.width; }
Proposal make(Axis a, std::optional<double> al, std::optional<double> ac) {
    return a == Axis::horizontal ? Proposal{al, ac} : Proposal{ac, al};
}
}  // namespace

std::vector<Size> StackNode::distribute(std::vector<Element*>& items, const Proposal& p, Layouter& l) const {
    size_t n = items.size();
    std::vector<Size> sizes(n);
    if (n == 0) return sizes;
    auto al = p.along(axis);
    auto ac = p.across(axis);
    if (!al) {
        for (size_t i = 0; i < n; ++i) sizes[i] = l.size(*items[i], make(axis, std::nullopt, ac));
        return sizes;
    }
    double remaining = *al - gap() * double(n - 1);
    // Least flexible first, within descending layout priority.
    std::vector<double> minAlong(n), flex(n), prio(n);
    for (size_t i = 0; i < n; ++i) {
        double lo = along(axis, l.size(*items[i], make(axis, 0.0, ac)));
        double hi = along(axis, l.size(*items[i], make(axis, infinity, ac)));
        minAlong[i] = lo;
        flex[i] = hi - lo;
        prio[i] = priorityOf(*items[i]);
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (prio[a] != prio[b]) return prio[a] > prio[b];
        return flex[a] < flex[b];
    });
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && prio[order[j]] == prio[order[i]]) ++j;
        double reservedForLower = 0;
        for (size_t k = j; k < n; ++k) reservedForLower += minAlong[order[k]];
        double groupSpace = remaining - reservedForLower;
        // Views first, least flexible first, each offered an equal share of what is left after the spacers'
        // minimums: a text takes what it needs up to that offer. The spacers then share the rest.
        auto isSpacer = [&](size_t idx) { return items[idx]->as<SpacerNode>() != nullptr; };
        double spacersLeft = 0;
        size_t viewsLeft = 0;
        for (size_t k = i; k < j; ++k) {
            if (isSpacer(order[k])) spacersLeft += minAlong[order[k]];
            else ++viewsLeft;
        }
        double used = 0;
        for (size_t k = i; k < j; ++k) {
            size_t idx = order[k];
            if (isSpacer(idx)) continue;
            double offer = std::max(0.0, (groupSpace - spacersLeft - used) / double(viewsLeft));
            sizes[idx] = l.size(*items[idx], make(axis, offer, ac));
            used += along(axis, sizes[idx]);
            --viewsLeft;
        }
        size_t spacers = 0;
        for (size_t k = i; k < j; ++k) spacers += isSpacer(order[k]);
        for (size_t k = i; k < j; ++k) {
            size_t idx = order[k];
            if (!isSpacer(idx)) continue;
            double offer = std::max(0.0, (groupSpace - used) / double(spacers--));
            sizes[idx] = l.size(*items[idx], make(axis, offer, ac));
            used += along(axis, sizes[idx]);
        }
        remaining -= used;
        i = j;
    }
    return sizes;
}

namespace {
// A child's baseline offset from its top: a trial placement at the origin.
double baselineOffset(Element& c, Size s, Layouter& l, bool last) {
    l.place(c, {0, 0, s.width, s.height});
    auto b = l.baseline(c, last);
    return b ? *b - c.frame.y : s.height;
}
}  // namespace

Size StackNode::size(Element& e, const Proposal& p, Layouter& l) const {
    std::vector<Element*> items;
    layoutItems(e, items);
    if (items.empty()) return {};
    auto sizes = distribute(items, p, l);
    double sumAlong = gap() * double(items.size() - 1), maxAcross = 0;
    for (auto& s : sizes) sumAlong += along(axis, s), maxAcross = std::max(maxAcross, across(axis, s));
    if (axis == Axis::horizontal && (v == VAlign::firstTextBaseline || v == VAlign::lastTextBaseline)) {
        double above = 0, below = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            double b = baselineOffset(*items[i], sizes[i], l, v == VAlign::lastTextBaseline);
            above = std::max(above, b);
            below = std::max(below, sizes[i].height - b);
        }
        maxAcross = above + below;
    }
    return axis == Axis::horizontal ? Size{sumAlong, maxAcross} : Size{maxAcross, sumAlong};
}

void StackNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    std::vector<Element*> items;
    layoutItems(e, items);
    if (items.empty()) return;
    auto sizes = distribute(items, proposalFor(e, r), l);
    // The content is as long as its children; centre it when the stack got more room along its axis.
    double content = gap() * double(items.size() - 1);
    for (auto& s : sizes) content += along(axis, s);
    double pos = axis == Axis::horizontal ? r.x + std::max(0.0, (r.width - content) / 2)
                                          : r.y + std::max(0.0, (r.height - content) / 2);
    bool baselineAligned = axis == Axis::horizontal && (v == VAlign::firstTextBaseline || v == VAlign::lastTextBaseline);
    std::vector<double> offs(items.size(), 0);
    double above = 0, below = 0;
    if (baselineAligned) {
        for (size_t i = 0; i < items.size(); ++i) {
            offs[i] = baselineOffset(*items[i], sizes[i], l, v == VAlign::lastTextBaseline);
            above = std::max(above, offs[i]);
            below = std::max(below, sizes[i].height - offs[i]);
        }
    }
    double top = r.y + std::max(0.0, (r.height - (above + below)) / 2);
    for (size_t i = 0; i < items.size(); ++i) {
        Size s = sizes[i];
        Rect cr;
        if (axis == Axis::horizontal) {
            double y = baselineAligned ? top + above - offs[i] : alignY(v, r, s.height);
            cr = {pos, y, s.width, s.height};
            pos += s.width + gap();
        } else {
            cr = {alignX(h, r, s.width), pos, s.width, s.height};
            pos += s.height + gap();
        }
        l.place(*items[i], cr);
    }
}

std::optional<double> StackNode::baseline(const Element& e) const {
    std::vector<Element*> items;
    layoutItems(const_cast<Element&>(e), items);
    for (Element* c : items)
        if (auto b = c->n().baseline(*c)) return b;
    return std::nullopt;
}

std::optional<double> StackNode::lastBaseline(const Element& e) const {
    std::vector<Element*> items;
    layoutItems(const_cast<Element&>(e), items);
    // A column's last baseline is its last line's; a row's is its first item's last one.
    if (axis == Axis::vertical) std::reverse(items.begin(), items.end());
    for (Element* c : items)
        if (auto b = c->n().lastBaseline(*c)) return b;
    return std::nullopt;
}

void StackNode::describe(PropList& out) const {
    static const char* hs[] = {"leading", "center", "trailing"};
    static const char* vs[] = {"top", "center", "bottom", "firstTextBaseline", "lastTextBaseline"};
    out.push_back({"alignment", axis == Axis::vertical ? hs[int(h)] : vs[int(v)]});
    out.push_back({"spacing", num(gap())});
}

// ---- ZStack

Size ZStackNode::size(Element& e, const Proposal& p, Layouter& l) const {
    std::vector<Element*> items;
    layoutItems(e, items);
    Size out;
    for (Element* c : items) {
        Size s = l.size(*c, p);
        out.width = std::max(out.width, s.width);
        out.height = std::max(out.height, s.height);
    }
    return out;
}
void ZStackNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    std::vector<Element*> items;
    layoutItems(e, items);
    for (Element* c : items) {
        Size s = l.size(*c, Proposal::of(r.size()));
        l.place(*c, {alignX(alignment.horizontal, r, s.width), alignY(alignment.vertical, r, s.height), s.width, s.height});
    }
}

// ---- Spacer, Divider, Color, Shape

Size SpacerNode::size(Element& e, const Proposal& p, Layouter&) const {
    double m = minLength.value_or(8);
    if (!e.stackAxis) return {std::max(m, p.width.value_or(0)), std::max(m, p.height.value_or(0))};
    double len = std::max(m, p.along(*e.stackAxis).value_or(m));
    return *e.stackAxis == Axis::horizontal ? Size{len, 0} : Size{0, len};
}
void SpacerNode::describe(PropList& out) const {
    if (minLength) out.push_back({"minLength", num(*minLength)});
}

Size DividerNode::size(Element& e, const Proposal& p, Layouter&) const {
    if (e.stackAxis == Axis::horizontal) return {1, p.height.value_or(0)};
    return {p.width.value_or(0), 1};
}

Size ColorNode::size(Element&, const Proposal& p, Layouter&) const { return p.replacingUnspecified({10, 10}); }
void ColorNode::describe(PropList& out) const { out.push_back({"color", ShapeStyle(color).token()}); }

Size ShapeNode::size(Element&, const Proposal& p, Layouter&) const { return p.replacingUnspecified({10, 10}); }
void ShapeNode::describe(PropList& out) const {
    if (fill) out.push_back({"fill", fill->token()});
    if (stroke) out.push_back({border ? "strokeBorder" : "stroke", stroke->token()});
    if (stroke) out.push_back({"lineWidth", num(strokeStyle.lineWidth)});
    if (desc->trimFrom != 0 || desc->trimTo != 1) out.push_back({"trim", num(desc->trimFrom) + "," + num(desc->trimTo)});
    if (desc->inset) out.push_back({"inset", num(desc->inset)});
}

// ---- Padding, frames, fixed size, offset, aspect ratio

Size PaddingNode::size(Element& e, const Proposal& p, Layouter& l) const {
    double dw = insets.leading + insets.trailing, dh = insets.top + insets.bottom;
    Proposal cp{p.width ? std::optional(std::max(0.0, *p.width - dw)) : std::nullopt,
                p.height ? std::optional(std::max(0.0, *p.height - dh)) : std::nullopt};
    Element* c = only(e);
    Size s = c ? l.size(*c, cp) : Size{};
    return {std::max(0.0, s.width + dw), std::max(0.0, s.height + dh)};
}
void PaddingNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (Element* c = only(e))
        l.place(*c, {r.x + insets.leading, r.y + insets.top, std::max(0.0, r.width - insets.leading - insets.trailing),
                     std::max(0.0, r.height - insets.top - insets.bottom)});
}
void PaddingNode::describe(PropList& out) const {
    out.push_back({"padding", num(insets.top) + "," + num(insets.leading) + "," + num(insets.bottom) + "," + num(insets.trailing)});
}

Proposal FrameNode::childProposal(const Proposal& p) const {
    auto axis = [](std::optional<double> pv, std::optional<double> fixed, std::optional<double> lo,
                   std::optional<double> ideal, std::optional<double> hi) -> std::optional<double> {
        if (fixed) return fixed;
        if (pv) return (lo || hi) ? clampOpt(*pv, lo, hi) : *pv;
        return ideal;
    };
    return {axis(p.width, f.fixedW, f.minW, f.idealW, f.maxW), axis(p.height, f.fixedH, f.minH, f.idealH, f.maxH)};
}
Size FrameNode::size(Element& e, const Proposal& p, Layouter& l) const {
    Element* c = only(e);
    Size cs = c ? l.size(*c, childProposal(p)) : Size{};
    auto axis = [](std::optional<double> pv, double child, std::optional<double> fixed, std::optional<double> lo,
                   std::optional<double> ideal, std::optional<double> hi) {
        if (fixed) return *fixed;
        if (!lo && !hi) return pv || !ideal ? child : *ideal;
        if (!pv) return clampOpt(ideal.value_or(child), lo, hi);
        double r = child;
        if (lo) r = std::max(*lo, std::min(r, *pv));
        if (hi) r = std::min(*hi, std::max(r, *pv));
        return r;
    };
    return {axis(p.width, cs.width, f.fixedW, f.minW, f.idealW, f.maxW),
            axis(p.height, cs.height, f.fixedH, f.minH, f.idealH, f.maxH)};
}
void FrameNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    Element* c = only(e);
    if (!c) return;
    Size cs = l.size(*c, childProposal(Proposal::of(r.size())));
    l.place(*c, {alignX(f.align.horizontal, r, cs.width), alignY(f.align.vertical, r, cs.height), cs.width, cs.height});
}
void FrameNode::describe(PropList& out) const {
    auto add = [&](const char* k, std::optional<double> v) {
        if (v) out.push_back({k, num(*v)});
    };
    add("width", f.fixedW);
    add("height", f.fixedH);
    add("minWidth", f.minW);
    add("idealWidth", f.idealW);
    add("maxWidth", f.maxW);
    add("minHeight", f.minH);
    add("idealHeight", f.idealH);
    add("maxHeight", f.maxH);
}

Size FixedSizeNode::size(Element& e, const Proposal& p, Layouter& l) const {
    Element* c = only(e);
    return c ? l.size(*c, {h ? std::nullopt : p.width, v ? std::nullopt : p.height}) : Size{};
}
void FixedSizeNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    Element* c = only(e);
    if (!c) return;
    Size s = l.size(*c, {h ? std::nullopt : std::optional(r.width), v ? std::nullopt : std::optional(r.height)});
    l.place(*c, {r.x + (r.width - s.width) / 2, r.y + (r.height - s.height) / 2, s.width, s.height});
}
void FixedSizeNode::describe(PropList& out) const {
    out.push_back({"fixedSize", std::string(h ? "h" : "") + (v ? "v" : "")});
}

void OffsetNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (Element* c = only(e)) l.place(*c, r.offsetBy(dx, dy));
}
void OffsetNode::describe(PropList& out) const { out.push_back({"offset", num(dx) + "," + num(dy)}); }

Size AspectNode::fitted(Element& e, const Proposal& p, Layouter& l) const {
    Element* c = only(e);
    double rt = ratio.value_or(0);
    if (!ratio && c) {
        Size ideal = l.size(*c, Proposal::unspecified());
        rt = ideal.height > 0 ? ideal.width / ideal.height : 1;
    }
    if (rt <= 0) rt = 1;
    if (!p.width && !p.height) {
        Size ideal = c ? l.size(*c, Proposal::unspecified()) : Size{};
        return {ideal.width, ideal.width / rt};
    }
    double w = p.width.value_or(infinity), hgt = p.height.value_or(infinity);
    if (std::isinf(w) && std::isinf(hgt)) w = 10;
    double byW = w / rt;   // height if the width rules
    bool widthRules = mode == ContentMode::fit ? (std::isinf(hgt) || byW <= hgt) : (!std::isinf(hgt) && byW >= hgt);
    if (std::isinf(w)) widthRules = false;
    if (std::isinf(hgt)) widthRules = true;
    return widthRules ? Size{w, byW} : Size{hgt * rt, hgt};
}
Size AspectNode::size(Element& e, const Proposal& p, Layouter& l) const {
    Size s = fitted(e, p, l);
    Element* c = only(e);
    return c ? l.size(*c, Proposal::of(s)) : s;
}
void AspectNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    Element* c = only(e);
    if (!c) return;
    Size s = l.size(*c, Proposal::of(fitted(e, Proposal::of(r.size()), l)));
    l.place(*c, {r.x + (r.width - s.width) / 2, r.y + (r.height - s.height) / 2, s.width, s.height});
}
void AspectNode::describe(PropList& out) const {
    out.push_back({"aspectRatio", (ratio ? num(*ratio) : std::string("auto")) + (mode == ContentMode::fit ? " fit" : " fill")});
}

std::optional<double> AlignGuideNode::baseline(const Element& e) const {
    if (vguide == VAlign::firstTextBaseline) return e.frame.y + value(e.frame.size());
    return ModifierNode::baseline(e);
}
std::optional<double> AlignGuideNode::lastBaseline(const Element& e) const {
    if (vguide == VAlign::lastTextBaseline) return e.frame.y + value(e.frame.size());
    return ModifierNode::lastBaseline(e);
}

// ---- Effects and decorations

std::string EffectNode::kind() const {
    switch (type) {
    case Type::opacity: return "opacity";
    case Type::shadow: return "shadow";
    case Type::clip: return "clipShape";
    case Type::mask: return "mask";
    case Type::scale: return "scaleEffect";
    case Type::rotation: return "rotationEffect";
    case Type::hidden: return "hidden";
    }
    return "effect";
}
Size EffectNode::size(Element& e, const Proposal& p, Layouter& l) const {
    Element* c = only(e);
    return c ? l.size(*c, p) : Size{};
}
void EffectNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (e.children.empty()) return;
    l.place(*e.children[0], r);
    if (type == Type::mask && e.children.size() > 1) {
        Element& m = *e.children[1];
        Size s = l.size(m, Proposal::of(r.size()));
        l.place(m, {alignX(alignment.horizontal, r, s.width), alignY(alignment.vertical, r, s.height), s.width, s.height});
    }
}
void EffectNode::describe(PropList& out) const {
    switch (type) {
    case Type::opacity: out.push_back({"opacity", num(a)}); break;
    case Type::shadow: out.push_back({"shadow", ShapeStyle(shadow.color).token() + " r" + num(shadow.radius) + " x" + num(shadow.x) + " y" + num(shadow.y)}); break;
    case Type::clip: out.push_back({"clipShape", shape ? shape->kind : ""}); break;
    case Type::mask: out.push_back({"mask", "true"}); break;
    case Type::scale: out.push_back({"scale", num(a) + "," + num(b)}); break;
    case Type::rotation: out.push_back({"rotation", num(a)}); break;
    case Type::hidden: out.push_back({"hidden", "true"}); break;
    }
}

void DecorationNode::resolve(Resolver& r, Element& e) const {
    // The decoration does not sit in a stack even when the view does.
    r.resolveChildren(e, children, e.env);
    if (e.children.size() > 1) e.children[1]->stackAxis.reset();
}
Size DecorationNode::size(Element& e, const Proposal& p, Layouter& l) const {
    return e.children.empty() ? Size{} : l.size(*e.children[0], p);
}
void DecorationNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (e.children.empty()) return;
    l.place(*e.children[0], r);
    if (e.children.size() > 1) {
        Element& d = *e.children[1];
        Rect base = e.children[0]->frame;
        Size s = l.size(d, Proposal::of(base.size()));
        l.place(d, {alignX(alignment.horizontal, base, s.width), alignY(alignment.vertical, base, s.height), s.width, s.height});
    }
}
void DecorationNode::describe(PropList& out) const { out.push_back({overlay ? "overlay" : "background", shown}); }

bool AttrNode::isTransparent(const Element& e) const {
    // An identity on a ForEach child must not flatten it away.
    return !attrs.identity && ModifierNode::isTransparent(e);
}

// ---- ScrollView, ViewThatFits, custom layouts

Size ScrollNode::size(Element& e, const Proposal& p, Layouter& l) const {
    Element* c = only(e);
    if (!c) return p.replacingUnspecified({});
    Proposal cp = axis == Axis::vertical ? Proposal{p.width, std::nullopt} : Proposal{std::nullopt, p.height};
    Size cs = l.size(*c, cp);
    if (axis == Axis::vertical)
        return {p.width ? std::min(*p.width, std::isinf(*p.width) ? cs.width : *p.width) : cs.width,
                p.height && !std::isinf(*p.height) ? *p.height : cs.height};
    return {p.width && !std::isinf(*p.width) ? *p.width : cs.width, p.height ? std::min(*p.height, cs.height) : cs.height};
}
void ScrollNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    Element* c = only(e);
    if (!c) return;
    Proposal cp = axis == Axis::vertical ? Proposal{r.width, std::nullopt} : Proposal{std::nullopt, r.height};
    Size cs = l.size(*c, cp);
    double maxOff = std::max(0.0, axis == Axis::vertical ? cs.height - r.height : cs.width - r.width);
    e.scrollOffset = std::clamp(e.scrollOffset, 0.0, maxOff);
    if (axis == Axis::vertical) l.place(*c, {r.x, r.y - e.scrollOffset, std::max(cs.width, r.width), cs.height});
    else l.place(*c, {r.x - e.scrollOffset, r.y, cs.width, std::max(cs.height, r.height)});
}
std::optional<Rect> ScrollNode::knob(const Element& e) const {
    if (!indicators || e.children.empty()) return std::nullopt;
    const Rect& view = e.frame;
    const Rect& content = e.children.front()->frame;
    bool vertical = axis == Axis::vertical;
    double visible = vertical ? view.height : view.width, whole = vertical ? content.height : content.width;
    if (visible <= 0 || whole <= visible + 0.5) return std::nullopt;
    // An overlay scroller: a thin rounded bar inset from the trailing (or bottom) edge, its length the visible
    // share of the content, its place the share scrolled past.
    constexpr double thickness = 5, inset = 2, shortest = 18;
    double track = visible - 2 * inset;
    double length = std::clamp(track * visible / whole, std::min(shortest, track), track);
    double travel = track - length, range = whole - visible;
    double at = inset + (range > 0 ? travel * std::clamp(e.scrollOffset / range, 0.0, 1.0) : 0);
    if (vertical) return Rect{view.x + view.width - inset - thickness, view.y + at, thickness, length};
    return Rect{view.x + at, view.y + view.height - inset - thickness, length, thickness};
}
void ScrollNode::describe(PropList& out) const {
    out.push_back({"axis", axis == Axis::vertical ? "vertical" : "horizontal"});
    out.push_back({"showsIndicators", indicators ? "true" : "false"});
}

Size FitsNode::size(Element& e, const Proposal& p, Layouter& l) const {
    if (e.children.empty()) return {};
    size_t pick = e.children.size() - 1;
    auto limit = p.along(axis);
    for (size_t i = 0; i < e.children.size(); ++i) {
        if (bothAxes) {
            Size s = l.size(*e.children[i], Proposal::unspecified());
            bool fitsW = !p.width || s.width <= *p.width + 0.01;
            bool fitsH = !p.height || s.height <= *p.height + 0.01;
            if (fitsW && fitsH) {
                pick = i;
                break;
            }
            continue;
        }
        Proposal ideal = axis == Axis::horizontal ? Proposal{std::nullopt, p.height} : Proposal{p.width, std::nullopt};
        Size s = l.size(*e.children[i], ideal);
        double len = axis == Axis::horizontal ? s.width : s.height;
        if (!limit || len <= *limit + 0.01) {
            pick = i;
            break;
        }
    }
    bool changed = e.chosen != int(pick);
    e.chosen = int(pick);
    for (size_t i = 0; i < e.children.size(); ++i) {
        changed = changed || e.children[i]->inactive != (i != pick);
        e.children[i]->inactive = i != pick;
    }
    if (changed) ++l.choices;
    return l.size(*e.children[pick], p);
}
void FitsNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (e.children.empty()) return;
    Proposal p = proposalFor(e, r);
    size(e, p, l);
    Element& c = *e.children[size_t(e.chosen)];
    Size s = l.size(c, p);
    l.place(c, {r.x + (r.width - s.width) / 2, r.y + (r.height - s.height) / 2, s.width, s.height});
    for (auto& other : e.children)
        if (other->inactive) l.place(*other, {r.x, r.y, 0, 0});
}
std::optional<double> FitsNode::baseline(const Element& e) const {
    if (e.children.empty()) return std::nullopt;
    const Element& c = *e.children[size_t(e.chosen)];
    return c.n().baseline(c);
}
std::optional<double> FitsNode::lastBaseline(const Element& e) const {
    if (e.children.empty()) return std::nullopt;
    const Element& c = *e.children[size_t(e.chosen)];
    return c.n().lastBaseline(c);
}

namespace {
LayoutSubviews subviewsOf(Element& e, Layouter& l) {
    std::vector<Element*> items;
    layoutItems(e, items);
    LayoutSubviews subs;
    for (Element* c : items) subs.emplace_back(c, &l);
    return subs;
}
}  // namespace

Size CustomLayoutNode::size(Element& e, const Proposal& p, Layouter& l) const {
    return layout->sizeThatFits(p, subviewsOf(e, l));
}
void CustomLayoutNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    std::vector<Element*> items;
    layoutItems(e, items);
    for (Element* c : items) c->placedThisPass = false;
    layout->placeSubviews(r, proposalFor(e, r), subviewsOf(e, l));
    for (Element* c : items)
        if (!c->placedThisPass) {
            Size s = l.size(*c, Proposal::unspecified());
            l.place(*c, {r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height});
        }
}

}  // namespace platform::ui::detail

namespace platform::ui {

Size LayoutSubview::sizeThatFits(const Proposal& p) const { return m_l->size(*m_e, p); }
void LayoutSubview::place(Point at, UnitPoint anchor, const Proposal& p) const {
    Size s = m_l->size(*m_e, p);
    m_l->place(*m_e, {at.x - anchor.x * s.width, at.y - anchor.y * s.height, s.width, s.height});
    m_e->placedThisPass = true;
}
double LayoutSubview::priority() const { return detail::priorityOf(*m_e); }
const void* LayoutSubview::findValue(const void* key) const {
    for (const detail::Element* x = m_e; x; x = x->children.empty() ? nullptr : x->children[0].get()) {
        if (auto* lv = x->as<detail::LayoutValueNode>(); lv && lv->key == key) return lv->value.get();
        if (!x->n().isModifier() && !x->as<detail::ComponentBase>()) break;
    }
    return nullptr;
}

}  // namespace platform::ui

namespace platform::ui {

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    auto n = std::make_shared<detail::CustomLayoutNode>();
    n->layout = std::move(layout);
    n->children = std::move(children);
    return View(n);
}

}  // namespace platform::ui

namespace platform::ui::detail {

void AttrNode::describe(PropList& out) const {
    const Attrs& a = attrs;
    if (a.identity) out.push_back({"id", *a.identity});
    if (a.axIdentifier) out.push_back({"accessibilityIdentifier", *a.axIdentifier});
    if (a.axLabel) out.push_back({"accessibilityLabel", *a.axLabel});
    if (a.axValue) out.push_back({"accessibilityValue", *a.axValue});
    if (a.axHint) out.push_back({"accessibilityHint", *a.axHint});
    if (a.axHidden) out.push_back({"accessibilityHidden", *a.axHidden ? "true" : "false"});
    if (a.axChildren) {
        static const char* names[] = {"ignore", "combine", "contain"};
        out.push_back({"accessibilityElement", names[int(*a.axChildren)]});
    }
    if (a.help) out.push_back({"help", *a.help});
    if (a.hitTesting) out.push_back({"allowsHitTesting", *a.hitTesting ? "true" : "false"});
    if (a.shortcut) out.push_back({"keyboardShortcut", a.shortcut->describe()});
    if (a.transition) out.push_back({"transition", a.transition->describe()});
    if (a.matched) out.push_back({"matchedGeometryEffect", a.matched->first + "@" + a.matched->second});
    if (a.priority) out.push_back({"layoutPriority", num(*a.priority)});
    if (a.contentShape) out.push_back({"contentShape", a.contentShape->kind});
    if (a.textSelection) out.push_back({"textSelection", *a.textSelection ? "enabled" : "disabled"});
    if (a.focusable) out.push_back({"focusable", *a.focusable ? "true" : "false"});
    if (a.focusRing) out.push_back({"focusRing", *a.focusRing ? "true" : "false"});
    if (a.tap) out.push_back({"onTapGesture", std::to_string(a.tapCount)});
    if (a.hover) out.push_back({"onHover", "true"});
    if (a.drags)
        out.push_back({"dragGesture", num(a.dragMinimum) + (a.dragSpace == CoordinateSpace::global ? " global" : " local")});
    if (a.drop) {
        std::string types;
        for (auto& t : a.dropTypes) types += (types.empty() ? "" : " ") + t;
        out.push_back({"onDrop", types});
    }
    for (auto& [n, fn] : a.actions) out.push_back({"action", n});
}

}  // namespace platform::ui::detail
