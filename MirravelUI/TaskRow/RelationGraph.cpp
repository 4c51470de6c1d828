#include "MirravelUI/TaskRow/RelationGraph.hpp"

#include <algorithm>
#include <cmath>

#include "MirravelUI/Controls/FlowLayout.hpp"
#include "MirravelUI/Faces/LiveAvatar.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvKey.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StatePill.hpp"
#include "platform/ui/Host.hpp"

namespace mv {

namespace ui = platform::ui;

const ui::PreferenceKey<GraphCardAnchors> GraphCardKey{"GraphCardKey", {}, [](GraphCardAnchors& value, const GraphCardAnchors& next) {
    for (const auto& [k, a] : next) value[k] = a;
}};

std::vector<RelationGraph::Edge> RelationGraph::edges(const std::vector<RelationItem>& items) {
    std::vector<Edge> out;
    for (const auto& item : items) {
        if (item.group() == RelationItem::Group::from) out.push_back({key(item), thisKey, item.group()});
        else out.push_back({thisKey, key(item), item.group()});
    }
    return out;
}

RelationGraph::Curve RelationGraph::curve(ui::Rect a, ui::Rect b, ui::Axis axis) {
    Curve c;
    ui::Point start, c1, c2;
    if (axis == ui::Axis::horizontal) {
        start = {a.maxX(), a.midY()};
        c.end = {b.minX(), b.midY()};
        c.mid = {(a.maxX() + b.minX()) / 2, (a.midY() + b.midY()) / 2};
        c1 = {c.mid.x, a.midY()};
        c2 = {c.mid.x, b.midY()};
    } else {
        start = {a.midX(), a.maxY()};
        c.end = {b.midX(), b.minY()};
        c.mid = {(a.midX() + b.midX()) / 2, (a.maxY() + b.minY()) / 2};
        c1 = {a.midX(), c.mid.y};
        c2 = {b.midX(), c.mid.y};
    }
    c.path.move(start).curve(c.end, c1, c2);
    c.start = start;
    c.control1 = c1;
    c.control2 = c2;
    return c;
}

namespace {
bool overlaps(ui::Rect a, ui::Rect b) {
    return a.maxX() > b.minX() + 0.5 && a.minX() < b.maxX() - 0.5 && a.maxY() > b.minY() + 0.5 && a.minY() < b.maxY() - 0.5;
}
bool sameRect(ui::Rect a, ui::Rect b) {
    return std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) < 0.5 && std::abs(a.width - b.width) < 0.5 &&
           std::abs(a.height - b.height) < 0.5;
}
}  // namespace

RelationGraph::Curve RelationGraph::stackedLine(ui::Rect a, ui::Rect b, const std::vector<ui::Rect>& cards, double lane) {
    Curve c = curve(a, b, ui::Axis::vertical);
    std::vector<ui::Rect> others;
    for (const auto& r : cards)
        if (!sameRect(r, a) && !sameRect(r, b)) others.push_back(r);
    auto blocked = [&](ui::Point p) {
        for (const auto& o : others)
            if (p.x > o.minX() + 1 && p.x < o.maxX() - 1 && p.y > o.minY() + 1 && p.y < o.maxY() - 1) return true;
        return false;
    };
    bool behind = false;
    for (int i = 1; i < 100 && !behind; ++i) behind = blocked(c.at(i * 0.01));
    if (!behind) return c;

    // Down into the free band under the start card, along it to a channel clear of every card between the
    // two bands, down that channel, then along the band over the end card to its middle.
    const double y1 = a.maxY() + lane / 2, y2 = b.minY() - lane / 2;
    auto clearColumn = [&](double x) {
        for (const auto& o : others)
            if (x > o.minX() - 3 && x < o.maxX() + 3 && o.maxY() > std::min(y1, y2) && o.minY() < std::max(y1, y2)) return false;
        return true;
    };
    auto clearBand = [&](double y, double x0, double x1) {
        ui::Rect band{std::min(x0, x1), y - 1, std::abs(x1 - x0), 2};
        for (const auto& o : others)
            if (overlaps(band, o)) return false;
        return true;
    };
    std::vector<double> candidates;
    for (const auto& r : cards) {
        candidates.push_back(r.minX() - rowSpacing / 2);
        candidates.push_back(r.maxX() + rowSpacing / 2);
    }
    // The shortest way round; of two as short, the one further left, whatever order the cards came in.
    std::sort(candidates.begin(), candidates.end(), [&](double l, double r) {
        double dl = std::abs(l - b.midX()) + std::abs(l - a.midX()), dr = std::abs(r - b.midX()) + std::abs(r - a.midX());
        return dl != dr ? dl < dr : l < r;
    });
    std::optional<double> channel;
    for (double x : candidates)
        if (clearColumn(x) && clearBand(y1, a.midX(), x) && clearBand(y2, x, b.midX())) {
            channel = x;
            break;
        }
    if (!channel) return c;
    const double x = *channel;
    ui::Point start{a.midX(), a.maxY()}, end{b.midX(), b.minY()};
    std::vector<ui::Point> corners{start, {a.midX(), y1}, {x, y1}, {x, y2}, {b.midX(), y2}, end};
    // Corners that coincide (a channel right under the start or over the end) are one.
    std::vector<ui::Point> route;
    for (const auto& p : corners)
        if (route.empty() || std::abs(route.back().x - p.x) > 0.01 || std::abs(route.back().y - p.y) > 0.01) route.push_back(p);
    Curve r;
    r.start = start;
    r.end = end;
    r.control1 = start;
    r.control2 = end;
    r.route = route;
    r.path.move(route.front());
    for (size_t i = 1; i + 1 < route.size(); ++i) {
        ui::Point p = route[i - 1], q = route[i], n = route[i + 1];
        double in = std::hypot(q.x - p.x, q.y - p.y), out = std::hypot(n.x - q.x, n.y - q.y);
        double rad = std::min({8.0, in / 2, out / 2});
        ui::Point enter{q.x - (q.x - p.x) / in * rad, q.y - (q.y - p.y) / in * rad};
        ui::Point leave{q.x + (n.x - q.x) / out * rad, q.y + (n.y - q.y) / out * rad};
        r.path.line(enter).quadCurve(leave, q);
    }
    r.path.line(route.back());
    r.mid = r.at(0.5);
    return r;
}

ui::Point RelationGraph::Curve::at(double t) const {
    if (route.size() >= 2) {
        double total = 0;
        for (size_t i = 1; i < route.size(); ++i) total += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
        double want = std::clamp(t, 0.0, 1.0) * total;
        for (size_t i = 1; i < route.size(); ++i) {
            double len = std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
            if (want <= len || i + 1 == route.size()) {
                double f = len > 0 ? std::min(1.0, want / len) : 0;
                return {route[i - 1].x + (route[i].x - route[i - 1].x) * f, route[i - 1].y + (route[i].y - route[i - 1].y) * f};
            }
            want -= len;
        }
        return route.back();
    }
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
    return {a * start.x + b * control1.x + cc * control2.x + d * end.x, a * start.y + b * control1.y + cc * control2.y + d * end.y};
}

std::optional<ui::Point> RelationGraph::clearCentre(const Curve& c, ui::Size label, ui::Axis axis,
                                                     const std::vector<ui::Rect>& avoid, bool fromEnd) {
    auto within = [](ui::Point p, ui::Rect o) {
        return p.x > o.minX() + 0.5 && p.x < o.maxX() - 0.5 && p.y > o.minY() + 0.5 && p.y < o.maxY() - 0.5;
    };
    auto rectAt = [&](ui::Point p) { return ui::Rect{p.x - label.width / 2, p.y - label.height / 2, label.width, label.height}; };
    auto clear = [&](ui::Point p) {
        ui::Rect r = rectAt(p);
        for (const auto& o : avoid)
            if (r.maxX() > o.minX() + 0.5 && r.minX() < o.maxX() - 0.5 && r.maxY() > o.minY() + 0.5 && r.minY() < o.maxY() - 0.5)
                return false;
        return true;
    };
    // The line must still be seen on both sides of its label, leaving its card and reaching its dot (the cards,
    // the dots and the labels already placed hide it too): a label as wide as a short gap would hide it whole.
    std::vector<ui::Point> samples;
    for (int k = 0; k <= kLineSamples; ++k) samples.push_back(c.at(double(k) / kLineSamples));
    std::vector<char> free(samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
        bool hidden = false;
        for (const auto& o : avoid) hidden = hidden || within(samples[k], o);
        free[k] = !hidden;
    }
    auto lineShows = [&](ui::Point p) {
        // A line that runs along a label's edge, or rounds a corner under it, reads as running under it.
        ui::Rect r = rectAt(p);
        r = {r.x - 2, r.y - 2, r.width + 4, r.height + 4};
        double before = 0, after = 0;
        bool covered = false;
        for (size_t k = 1; k < samples.size(); ++k) {
            if (within(samples[k], r)) {
                covered = true;
                after = 0;
                continue;
            }
            if (!free[k]) continue;
            double step = std::hypot(samples[k].x - samples[k - 1].x, samples[k].y - samples[k - 1].y);
            (covered ? after : before) += step;
        }
        if (!covered) after = before;
        return before >= kLineShown && after >= kLineShown;
    };
    auto fits = [&](ui::Point p) { return clear(p) && lineShows(p); };
    // Across the line the label may slide as long as the line still runs under it; where that hides the line,
    // it lies beside the line.
    const double reach = axis == ui::Axis::vertical ? std::max(0.0, label.width / 2 - 4) : std::max(0.0, label.height / 2 - 3);
    // Beside it: clear of the line and of its end dot.
    const double beside = (axis == ui::Axis::vertical ? label.width : label.height) / 2 + 5;
    auto tryAt = [&](double t, const std::vector<double>& offsets, double by,
                     const std::function<bool(ui::Point)>& ok) -> std::optional<ui::Point> {
        ui::Point on = c.at(t);
        for (double f : offsets) {
            ui::Point p = axis == ui::Axis::vertical ? ui::Point{on.x + f * by, on.y} : ui::Point{on.x, on.y + f * by};
            if (ok(p)) return p;
        }
        return std::nullopt;
    };
    auto search = [&](const std::vector<double>& offsets, double by,
                      const std::function<bool(ui::Point)>& ok) -> std::optional<ui::Point> {
        if (fromEnd) {
            // A line hidden behind cards for most of its way is named where it arrives, just above its card.
            for (int step = 98; step >= 2; --step)
                if (auto p = tryAt(step * 0.01, offsets, by, ok)) return p;
            return std::nullopt;
        }
        for (int step = 0; step <= 48; ++step)
            for (int side : {-1, 1}) {
                if (step == 0 && side == 1) continue;
                if (auto p = tryAt(0.5 + side * step * 0.01, offsets, by, ok)) return p;
            }
        return std::nullopt;
    };
    const std::vector<double> on{0.0, -0.5, 0.5, -1.0, 1.0}, off{-1.0, 1.0};
    if (auto p = search(on, reach, fits)) return p;
    if (auto p = search(off, beside, fits)) return p;
    // Nowhere leaves the line in sight: at least clear of the cards and the other labels.
    return search(on, reach, clear);
}

std::vector<RelationItem> RelationGraph::before() const {
    std::vector<RelationItem> out;
    for (const auto& i : items)
        if (i.group() == RelationItem::Group::from) out.push_back(i);
    return out;
}
std::vector<RelationItem> RelationGraph::afterwards() const {
    std::vector<RelationItem> out;
    for (const auto& i : items)
        if (i.group() != RelationItem::Group::from) out.push_back(i);
    return out;
}

ui::View GraphCard::body(ui::Context& ctx) const {
    std::vector<ui::View> parts{ui::Text(title)
                                    .modifier(mvFont(MvTextStyle::row))
                                    .foregroundColor(MvColor::ink())
                                    .lineLimit(3)
                                    .multilineTextAlignment(ui::TextAlignment::leading)
                                    .fixedSize(false, true)};
    if (merged)
        parts.push_back(ui::HStack(ui::VAlign::center, 4,
                                   {ui::Image::system("arrow.turn.down.right"), ui::Text(*merged).lineLimit(1)})
                            .modifier(mvFont(MvTextStyle::note))
                            .fontWeight(ui::Weight::medium)
                            .foregroundColor(MvColor::ink2()));
    std::vector<ui::View> chips;
    // A long state word wraps inside the card rather than running past its edge, and its pill grows with it:
    // the pill is measured at the card's inner width, not at its one-line width.
    if (state) {
        const double inner = RelationGraph::cardWidth - 24;
        ui::Environment measure = ui::Environment()
                                      .with(ui::env::dynamicTypeSize, ctx.env(ui::env::dynamicTypeSize))
                                      .with(mvLanguage, ctx.env(mvLanguage));
        double ideal = ui::sizeThatFits(ui::View(StatePill{*state}), ui::Proposal::unspecified(), measure).width;
        ui::View pill = StatePill{*state};
        if (ideal > inner) pill = pill.frame(ui::Frame().width(inner).alignment(ui::Alignment::leading())).fixedSize(false, true);
        chips.push_back(pill.accessibilityIdentifier("relation-pill"));
    }
    if (!sessions.empty()) chips.push_back(AvatarStack{sessions});
    parts.push_back(Flow(std::move(chips), 6));
    auto shape = ui::RoundedRectangle(14, true);
    return ui::VStack(ui::HAlign::leading, 8, std::move(parts))
        .padding(12)
        .frame(ui::Frame().width(RelationGraph::cardWidth).alignment(ui::Alignment::leading()))
        .frame(ui::Frame().minHeight(84).alignment(ui::Alignment::topLeading()))
        .background(shape.fill(MvColor::card()))
        .overlay(shape.strokeBorder(isThis ? MvColor::ink() : MvColor::hair(), isThis ? 2.0 : 1.0))
        .shadow(ui::Color::black().opacity(0.05), 6, 0, 3)
        .contentShape(shape);
}

ui::View RelationGraph::center(MvLanguage lang) const {
    std::string label = lang.pick("此任务：", "This task: ") + self.title;
    std::string comma = lang.pick("，", ", ");
    if (self.state) label += comma + self.state->word(lang);
    if (!self.sessions.empty()) {
        label += comma;
        for (size_t i = 0; i < self.sessions.size(); ++i) {
            if (i) label += lang.pick("、", ", ");
            label += self.sessions[i].name(lang);
        }
    }
    return ui::View(GraphCard{self.title, self.state, self.sessions, std::nullopt, true})
        .anchorPreference(GraphCardKey, std::function<GraphCardAnchors(const ui::Anchor&)>(
                                            [](const ui::Anchor& a) { return GraphCardAnchors{{thisKey, a}}; }))
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(label)
        .accessibilityAddTraits(ui::AccessibilityTrait::isHeader)
        .accessibilityIdentifier("relation-card-this");
}

ui::View RelationGraph::card(const RelationItem& item, MvLanguage lang) const {
    auto act = open;
    std::string target = item.opens();
    std::optional<std::string> merged;
    if (item.mergedInto()) merged = item.mergedInto()->title;
    std::string k = key(item);
    return ui::Button(GraphCard{item.title(), item.state(), item.sessions(), merged, false},
                      [act, target] {
                          if (act) act(target);
                      })
        .buttonStyle(ui::ButtonStyle::plain)
        .anchorPreference(GraphCardKey, std::function<GraphCardAnchors(const ui::Anchor&)>(
                                            [k](const ui::Anchor& a) { return GraphCardAnchors{{k, a}}; }))
        .accessibilityLabel(item.accessibilityLabel(lang))
        .accessibilityHint(item.mergedInto() ? lang.pick("打开并入后的任务", "Opens the task it was merged into")
                                             : lang.pick("打开这个任务", "Opens this task"))
        .accessibilityIdentifier("relation-card-" + item.id());
}

ui::View RelationGraph::edgeLayer(const GraphCardAnchors& anchors, ui::Axis axis, MvLanguage lang,
                                  ui::DynamicTypeSize typeSize) const {
    auto list = edges(items);
    ui::Environment measure = ui::Environment().with(ui::env::dynamicTypeSize, typeSize);
    const double lane = stackedLane(typeSize);
    return ui::GeometryReader([anchors, axis, lang, list, measure, lane](const ui::GeometryProxy& g) {
               std::vector<ui::Rect> avoid;   // every card, the end dots, then each label as it is placed
               for (const auto& [k, a] : anchors)
                   if (auto r = g[a]) avoid.push_back(*r);
               const std::vector<ui::Rect> cards = avoid;
               struct Placed {
                   size_t index;
                   Curve curve;
                   std::string word;
                   double side;
                   ui::Size size;
               };
               std::vector<Placed> placed;
               std::vector<ui::View> lines;
               for (size_t i = 0; i < list.size(); ++i) {
                   const Edge& e = list[i];
                   auto a = anchors.find(e.from), b = anchors.find(e.to);
                   if (a == anchors.end() || b == anchors.end()) continue;
                   auto ra = g[a->second], rb = g[b->second];
                   if (!ra || !rb) continue;
                   // Stacked, a line never runs behind the cards of a row that wrapped: it goes around them.
                   Curve c = axis == ui::Axis::vertical ? stackedLine(*ra, *rb, cards, lane) : curve(*ra, *rb, axis);
                   std::string n = std::to_string(i);
                   ui::Path local = c.path;
                   ui::StrokeStyle st;
                   st.lineWidth = 1.5;
                   st.lineCap = ui::StrokeStyle::Cap::round;
                   st.lineJoin = ui::StrokeStyle::Join::miter;
                   st.miterLimit = 10;
                   lines.push_back(ui::PathShape([local](ui::Rect r) { return local.transformed(ui::Transform::translation(r.x, r.y)); },
                                                 "RelationEdge")
                                       .stroke(MvColor::ink3(), st)
                                       .accessibilityIdentifier("relation-edge-" + n)
                                       .id("line-" + n));
                   lines.push_back(ui::Circle()
                                       .fill(MvColor::ink3())
                                       .frame(6, 6)
                                       .accessibilityIdentifier("relation-dot-" + e.to + "-" + n)
                                       .frame(0, 0)
                                       .padding(ui::EdgeInsets{c.end.y, c.end.x, 0, 0})
                                       .id("dot-" + n));
                   std::string word = e.group.edge(lang);
                   ui::Size text = ui::sizeThatFits(ui::Text(word).modifier(mvFont(MvTextStyle::note)),
                                                    ui::Proposal::unspecified(), measure);
                   // A word wider than the gap between two columns gives up some of its sides rather than
                   // lying on the cards.
                   double side = 6;
                   if (axis == ui::Axis::horizontal) side = std::clamp((rb->minX() - ra->maxX() - text.width) / 2 - 1, 2.0, 6.0);
                   placed.push_back({i, c, word, side, {text.width + 2 * side, text.height + 4}});
               }
               // No label lies on a line's arrival dot.
               for (const auto& p : placed) avoid.push_back({p.curve.end.x - 4, p.curve.end.y - 4, 8, 8});
               // Labels whose midpoints fall on cards have the least room: they choose first, the free ones fit
               // around them.
               std::vector<size_t> order(placed.size());
               for (size_t k = 0; k < order.size(); ++k) order[k] = k;
               std::vector<char> tight(placed.size());
               for (size_t k = 0; k < placed.size(); ++k) {
                   ui::Point m = placed[k].curve.mid;
                   ui::Rect r{m.x - placed[k].size.width / 2, m.y - placed[k].size.height / 2, placed[k].size.width, placed[k].size.height};
                   bool onCard = false;
                   for (const auto& o : avoid)
                       onCard = onCard || (r.maxX() > o.minX() + 0.5 && r.minX() < o.maxX() - 0.5 && r.maxY() > o.minY() + 0.5 &&
                                           r.minY() < o.maxY() - 0.5);
                   tight[k] = onCard;
               }
               std::stable_partition(order.begin(), order.end(), [&](size_t k) { return bool(tight[k]); });
               std::vector<ui::Point> at(placed.size());
               for (size_t k : order) {
                   const Placed& p = placed[k];
                   at[k] = clearCentre(p.curve, p.size, axis, avoid, tight[k]).value_or(p.curve.mid);
                   avoid.push_back({at[k].x - p.size.width / 2, at[k].y - p.size.height / 2, p.size.width, p.size.height});
               }
               std::vector<ui::View> labels;
               for (size_t k = 0; k < placed.size(); ++k) {
                   const Placed& p = placed[k];
                   std::string n = std::to_string(p.index);
                   labels.push_back(ui::Text(p.word)
                                        .modifier(mvFont(MvTextStyle::note))
                                        .foregroundColor(MvColor::ink2())
                                        .padding(ui::EdgeInsets{2, p.side, 2, p.side})
                                        .background(ui::Capsule(true).fill(MvColor::paper()))
                                        .overlay(ui::Capsule(true).strokeBorder(MvColor::hair(), 1))
                                        .fixedSize()
                                        .accessibilityIdentifier("relation-label-" + n)
                                        .frame(0, 0)
                                        .padding(ui::EdgeInsets{at[k].y, at[k].x, 0, 0})
                                        .id("label-" + n));
               }
               for (auto& l : labels) lines.push_back(l);
               return ui::ZStack(std::move(lines), ui::Alignment::topLeading());
           })
        .accessibilityHidden();
}

ui::View RelationGraph::columns(MvLanguage lang, ui::DynamicTypeSize typeSize) const {
    auto column = [&](const std::vector<RelationItem>& list) -> ui::View {
        if (list.empty()) return ui::Rectangle().fill(ui::Color::clear()).frame(cardWidth, 1);
        std::vector<ui::View> cards;
        for (const auto& i : list) cards.push_back(card(i, lang));
        return ui::VStack(ui::HAlign::center, columnSpacing, std::move(cards));
    };
    auto graph = *this;
    return ui::HStack(ui::VAlign::center, gap, {column(before()), center(lang), column(afterwards())})
        .fixedSize(true, false)
        .backgroundPreferenceValue(GraphCardKey, std::function<ui::View(const GraphCardAnchors&)>(
                                                     [graph, lang, typeSize](const GraphCardAnchors& a) {
                                                         return graph.edgeLayer(a, ui::Axis::horizontal, lang, typeSize);
                                                     }))
        .accessibilityIdentifier("relation-columns");
}

double RelationGraph::stackedLane(ui::DynamicTypeSize typeSize) {
    // A line to a card of a wrapped row runs behind the cards above it and shows only just above its card:
    // the lines of a row are kept this far apart, so that a label fits there, clear of the cards.
    ui::Environment measure = ui::Environment().with(ui::env::dynamicTypeSize, typeSize);
    const double label = ui::sizeThatFits(ui::Text("Ag").modifier(mvFont(MvTextStyle::note)), ui::Proposal::unspecified(), measure).height + 4;
    return std::max(rowSpacing, label + 10);
}

ui::View RelationGraph::stacked(MvLanguage lang, ui::DynamicTypeSize typeSize) const {
    const double lane = stackedLane(typeSize);
    auto row = [&](const std::vector<RelationItem>& list) {
        std::vector<ui::View> cards;
        for (const auto& i : list) cards.push_back(card(i, lang));
        return Flow(std::move(cards), rowSpacing, lane);
    };
    std::vector<ui::View> parts;
    auto b = before(), a = afterwards();
    if (!b.empty()) parts.push_back(row(b));
    parts.push_back(center(lang));
    if (!a.empty()) parts.push_back(row(a));
    auto graph = *this;
    return ui::VStack(ui::HAlign::center, stackedSpacing, std::move(parts))
        .frame(ui::Frame().maxWidth(ui::infinity))
        .backgroundPreferenceValue(GraphCardKey, std::function<ui::View(const GraphCardAnchors&)>(
                                                     [graph, lang, typeSize](const GraphCardAnchors& anchors) {
                                                         return graph.edgeLayer(anchors, ui::Axis::vertical, lang, typeSize);
                                                     }))
        .accessibilityIdentifier("relation-stacked");
}

ui::View RelationGraph::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    ui::DynamicTypeSize typeSize = ctx.env(ui::env::dynamicTypeSize);
    return ui::VStack(ui::HAlign::leading, 14,
                      {ui::ViewThatFits({columns(lang, typeSize), stacked(lang, typeSize)}, ui::Axis::horizontal),
                       ui::Text(lang.pick("边上写关系；头像是在做它的会话。",
                                          "Each line names the link; avatars are the sessions on each task."))
                           .modifier(mvFont(MvTextStyle::note))
                           .fontWeight(ui::Weight::regular)
                           .foregroundColor(MvColor::ink3())
                           .fixedSize(false, true)});
}

ui::View RelationGraphSheet::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    auto shut = close;
    ui::View closeButton =
        ui::Button(ui::Text(lang.pick("关闭", "Close"))
                       .modifier(mvFont(MvTextStyle::body))
                       .fontWeight(ui::Weight::semibold)
                       .foregroundColor(MvColor::ink())
                       .padding(ui::Edge::horizontal, 14)
                       .frame(ui::Frame().minHeight(mvMinTarget))
                       .background(ui::Capsule(true).fill(MvColor::fill())),
                   [shut] {
                       if (shut) shut();
                   })
            .buttonStyle(ui::ButtonStyle::plain)
            .modifier(mvKeyboardShortcut(MvKey::cancel))
            .accessibilityIdentifier("relation-sheet-close");
    return ui::VStack(ui::HAlign::leading, 0,
                      {ui::HStack(ui::VAlign::center,
                                  {ui::Text(lang.pick("脉络图", "Throughline map"))
                                       .modifier(mvFont(MvTextStyle::title))
                                       .foregroundColor(MvColor::ink()),
                                   ui::Spacer(), closeButton})
                           .padding(ui::EdgeInsets{18, 20, 8, 20}),
                       ui::ScrollView(ui::View(RelationGraph(self, items, open)).padding(20), ui::Axis::vertical, true)})
        .frame(ui::Frame().minWidth(minWidth).minHeight(minHeight).alignment(ui::Alignment::topLeading()))
        .background(ui::Rectangle().fill(MvColor::paper()).ignoresSafeArea());
}

}  // namespace mv
