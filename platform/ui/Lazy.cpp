// Lazy stacks: a long list in a scroll view makes only the rows that can be seen, so building, dropping and
// laying it out costs what is on the screen, not what the list holds.
#include <algorithm>

#include "platform/ui/detail/Impl.hpp"

namespace platform::ui {

View LazyVStack(HAlign alignment, double spacing, int count, std::function<View(int)> make) {
    auto n = std::make_shared<detail::LazyStackNode>();
    n->h = alignment;
    n->spacing = spacing;
    n->count = std::max(0, count);
    n->make = std::move(make);
    return View(n);
}

View LazyVStack(HAlign alignment, double spacing, std::vector<std::string> ids, std::function<View(int)> make) {
    auto n = std::make_shared<detail::LazyStackNode>();
    n->h = alignment;
    n->spacing = spacing;
    n->count = int(ids.size());
    n->make = [make = std::move(make), ids](int i) { return make(i).id(ids[size_t(i)]); };
    n->ids = std::move(ids);
    return View(n);
}

namespace detail {

std::string segmentFor(const View& v, size_t i);
Proposal proposalFor(const Element& e, const Rect& r);

namespace {
// Rows made before a layout says how many fit (a stack made again makes as many as its last layout showed).
constexpr int kFirstRows = 12;
// Rows made beyond the visible part on either side, and the further slack made once the stack must make more,
// so that a small scroll makes nothing.
constexpr int kMarginRows = 1;
constexpr int kSlackRows = 6;

double rowX(HAlign a, const Rect& r, double w) {
    switch (a) {
    case HAlign::leading: return r.x;
    case HAlign::trailing: return r.maxX() - w;
    default: return r.x + (r.width - w) / 2;
    }
}

const Element* verticalScrollAbove(const Element& e) {
    for (const Element* x = e.parent; x; x = x->parent)
        if (auto* s = x->as<ScrollNode>()) return s->axis == Axis::vertical ? x : nullptr;
    return nullptr;
}

struct LazyMade {
    int first = 0;
    int last = 0;
    // The rows not made, as the window gave them at the resolve: the sum of the known heights above and below
    // the made rows, and how many there are of unknown height.
    double aboveKnown = 0, belowKnown = 0;
    int aboveUnknown = 0, belowUnknown = 0;
    double estimate = 0;   // 0: none yet, the made rows' average stands in
    std::weak_ptr<HostCore> core;
};

std::shared_ptr<LazyMade> madeOf(const Element& e) { return std::static_pointer_cast<LazyMade>(e.extra); }

Proposal rowProposal(std::optional<double> width) { return Proposal{width, std::nullopt}; }

// The made rows' sizes, and the height a row of unknown height is taken to have.
double rowSizes(Element& e, std::optional<double> width, Layouter& l, std::vector<Size>& out) {
    double sum = 0;
    for (auto& c : e.children) {
        out.push_back(l.size(*c, rowProposal(width)));
        sum += out.back().height;
    }
    auto made = madeOf(e);
    if (made && made->estimate > 0) return made->estimate;
    return out.empty() ? 0 : sum / double(out.size());
}

double above(const LazyMade& m, double each) { return m.aboveKnown + each * double(m.aboveUnknown); }
double below(const LazyMade& m, double each) { return m.belowKnown + each * double(m.belowUnknown); }
}  // namespace

void LazyStackNode::resolve(Resolver& r, Element& e) const {
    auto made = std::make_shared<LazyMade>();
    made->core = r.core.weak_from_this();
    made->last = count;
    if (count > 0 && verticalScrollAbove(e)) {
        auto w = r.core.lazyWindows.find(e.path);
        if (w == r.core.lazyWindows.end()) {
            made->last = std::min(count, kFirstRows);
        } else if (!r.previousOf(e)) {
            // Made afresh (its scroll view starts at the top): as many rows as were visible last time.
            made->last = std::clamp(w->second.shown, 1, count);
        } else {
            made->first = std::clamp(w->second.first, 0, count);
            made->last = std::clamp(w->second.last, made->first, count);
        }
        if (w != r.core.lazyWindows.end()) {
            const auto& hs = w->second.heights;
            made->estimate = w->second.estimate;
            for (int i = 0; i < count; ++i) {
                if (i >= made->first && i < made->last) continue;
                bool known = size_t(i) < hs.size() && hs[size_t(i)] >= 0;
                if (i < made->first) known ? void(made->aboveKnown += hs[size_t(i)]) : void(++made->aboveUnknown);
                else known ? void(made->belowKnown += hs[size_t(i)]) : void(++made->belowUnknown);
            }
        } else {
            made->belowUnknown = count - made->last;
        }
    }
    e.extra = made;
    for (int i = made->first; i < made->last; ++i) {
        auto known = madeRows.find(i);
        if (known == madeRows.end()) {
            observe::ReadScope reads;
            View made = this->make(i);
            reads.passOn();
            known = madeRows.emplace(i, MadeRow{std::move(made), reads.take()}).first;
        } else {
            for (const auto& read : known->second.reads) observe::detail::noteRead(read);
        }
        const View& v = known->second.view;
        e.children.push_back(r.make(&e, v, segmentFor(v, size_t(i)), e.env));
    }
}

Size LazyStackNode::size(Element& e, const Proposal& p, Layouter& l) const {
    std::vector<Size> sizes;
    double each = rowSizes(e, p.width, l, sizes);
    double height = spacing * double(std::max(0, count - 1)), width = 0;
    if (auto made = madeOf(e)) height += above(*made, each) + below(*made, each);
    for (auto& s : sizes) height += s.height, width = std::max(width, s.width);
    return {width, height};
}

void LazyStackNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    auto made = madeOf(e);
    if (!made) return;
    std::vector<Size> sizes;
    double each = rowSizes(e, proposalFor(e, r).width, l, sizes);
    double y = r.y + above(*made, each) + spacing * double(made->first);
    const double madeTop = y;
    for (size_t i = 0; i < e.children.size(); ++i) {
        l.place(*e.children[i], {rowX(h, r, sizes[i].width), y, sizes[i].width, sizes[i].height});
        y += sizes[i].height + spacing;
    }
    const double madeBottom = y;
    const Element* scroll = verticalScrollAbove(e);
    auto core = made->core.lock();
    if (!scroll || !core || count == 0) return;
    LazyWindow& w = core->lazyWindows[e.path];
    // The made rows' heights are noted; the others stay as the resolve took them, so that the rows found here
    // are put by the next resolve where they are now.
    w.heights.resize(size_t(count), -1);
    for (size_t i = 0; i < sizes.size(); ++i) w.heights[size_t(made->first) + i] = sizes[i].height;
    if (w.estimate <= 0 && !sizes.empty()) w.estimate = each;
    auto heightOf = [&](int i) { return w.heights[size_t(i)] >= 0 ? w.heights[size_t(i)] : each; };
    // The row at a height: among the made rows by their frames, elsewhere by the heights they are taken to have.
    auto rowAt = [&](double at) {
        if (at < madeTop) {
            int row = made->first;
            for (double top = madeTop; row > 0 && at < top; --row) top -= heightOf(row - 1) + spacing;
            return row;
        }
        if (at >= madeBottom) {
            int row = made->last;
            for (double bottom = madeBottom; row < count && at >= bottom + heightOf(row) + spacing; ++row)
                bottom += heightOf(row) + spacing;
            return row;
        }
        int row = made->first;
        for (size_t i = 0; i < e.children.size(); ++i, ++row)
            if (at < e.children[i]->frame.maxY() + spacing) break;
        return row;
    };
    double top = std::max(scroll->frame.y, r.y), bottom = std::min(scroll->frame.maxY(), r.maxY());
    int needFirst = 0, needLast = 0;
    if (bottom > top) {
        needFirst = std::clamp(rowAt(top) - kMarginRows, 0, count);
        needLast = std::clamp(rowAt(bottom) + 1 + kMarginRows, needFirst, count);
    }
    w.shown = needLast - needFirst;
    bool covered = needFirst >= made->first && needLast <= made->last;
    if (covered && made->last - made->first <= (needLast - needFirst) + 4 * (kMarginRows + kSlackRows)) {
        w.first = made->first;
        w.last = made->last;
        return;
    }
    // The visible part moved past the made rows (or far from them): make the rows around it next time.
    w.first = std::max(0, needFirst - kSlackRows);
    w.last = std::min(count, needLast + kSlackRows);
    if (w.first == made->first && w.last == made->last) return;
    core->dirty = true;
    core->dirtyPaths.insert(e.path);
}

void LazyStackNode::noteReads(const Element& e) const {
    auto made = madeOf(e);
    if (!made) return;
    for (int i = made->first; i < made->last; ++i)
        if (auto row = madeRows.find(i); row != madeRows.end())
            for (const auto& read : row->second.reads) observe::detail::noteRead(read);
}

std::pair<double, double> LazyStackNode::rowSpot(const Element& e, int i) const {
    auto made = madeOf(e);
    auto core = made ? made->core.lock() : nullptr;
    const LazyWindow* w = nullptr;
    if (core)
        if (auto it = core->lazyWindows.find(e.path); it != core->lazyWindows.end()) w = &it->second;
    double sum = 0;
    for (auto& c : e.children) sum += c->frame.height;
    double each = w && w->estimate > 0 ? w->estimate : e.children.empty() ? 0 : sum / double(e.children.size());
    auto heightOf = [&](int j) {
        if (made && j >= made->first && j < made->last && size_t(j - made->first) < e.children.size())
            return e.children[size_t(j - made->first)]->frame.height;
        return w && size_t(j) < w->heights.size() && w->heights[size_t(j)] >= 0 ? w->heights[size_t(j)] : each;
    };
    double top = e.frame.y;
    for (int j = 0; j < i && j < count; ++j) top += heightOf(j) + spacing;
    return {top, heightOf(i)};
}

void LazyStackNode::describe(PropList& out) const {
    out.push_back({"rows", std::to_string(count)});
}

}  // namespace detail
}  // namespace platform::ui
