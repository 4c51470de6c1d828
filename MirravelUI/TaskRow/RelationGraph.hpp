#pragma once
// The map of a task's relations: this task's card in the middle, the tasks it continues on the left, the
// tasks split off from it and those that followed on the right, each joined to it by a curved, labelled
// line; stacked top to bottom where three columns do not fit. RelationGraphSheet holds it with a title
// and a Close button.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/TaskRow/RelationItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// Where each card of the map was laid out, by anchor key ("this", "item:" + id); a later report wins.
using GraphCardAnchors = std::map<std::string, platform::ui::Anchor>;
extern const platform::ui::PreferenceKey<GraphCardAnchors> GraphCardKey;

struct GraphCard {
    std::string title;
    std::optional<StateKind> state;
    std::vector<Who> sessions;
    std::optional<std::string> merged;   // the title of the task it was merged into
    bool isThis = false;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const GraphCard&) const = default;
};

struct RelationGraph {
    struct Edge {
        std::string from, to;   // anchor keys; every edge runs from the earlier task to the later one
        RelationItem::Group group;
        bool operator==(const Edge&) const = default;
    };
    struct Curve {
        platform::ui::Path path;
        platform::ui::Point mid, end;
        platform::ui::Point start, control1, control2;
        // A line led around cards: the corners it turns at, start and end included (empty for the curve).
        std::vector<platform::ui::Point> route;
        platform::ui::Point at(double t) const;   // the point a fraction t along the curve's parameter
    };

    RelationNode self;
    std::vector<RelationItem> items;   // in display order
    std::function<void(const std::string&)> open;

    RelationGraph(RelationNode self, std::vector<RelationItem> items, std::function<void(const std::string&)> open)
        : self(std::move(self)), items(RelationItem::displayOrder(std::move(items))), open(std::move(open)) {}

    static constexpr double cardWidth = 148;
    static constexpr double gap = 72;
    static constexpr double stackedSpacing = 50.4;
    static constexpr double columnSpacing = 16;
    static constexpr double rowSpacing = 12;
    // Between the wrapped lines of a stacked row: room for a label above each card.
    static double stackedLane(platform::ui::DynamicTypeSize typeSize);
    static constexpr double columnsWidth = 3 * cardWidth + 2 * gap;   // 588
    // How much of a line shows, at least, between its start card and its label and between its label and the
    // end dot; and how finely the line is walked to see it.
    static constexpr double kLineShown = 6;
    static constexpr int kLineSamples = 160;

    static inline const std::string thisKey = "this";
    static std::string key(const RelationItem& item) { return "item:" + item.id(); }
    static std::vector<Edge> edges(const std::vector<RelationItem>& items);
    static Curve curve(platform::ui::Rect from, platform::ui::Rect to, platform::ui::Axis axis);
    // The stacked form's line from one card to another: the vertical curve, unless it would run behind another
    // of `cards`; then a line that leaves and arrives as the curve does but turns through the free space beside
    // and between the cards (half a lane from the cards it passes), its corners rounded.
    static Curve stackedLine(platform::ui::Rect from, platform::ui::Rect to, const std::vector<platform::ui::Rect>& cards,
                             double lane);
    // Where a line's label of this size is centred: the curve's midpoint, unless the label would lie on one
    // of `avoid` (the cards, the end dots and labels already placed) or leave less than `kLineShown` of the
    // line in sight on either side of it; then the nearest such point along the curve, the label sliding across
    // the line as far as the line still runs under it, else lying beside the line; else the nearest point
    // merely clear; none when nothing is clear.
    // `fromEnd`: searched from the line's end back, for a line that runs behind cards.
    static std::optional<platform::ui::Point> clearCentre(const Curve& c, platform::ui::Size label, platform::ui::Axis axis,
                                                         const std::vector<platform::ui::Rect>& avoid, bool fromEnd = false);

    std::vector<RelationItem> before() const;
    std::vector<RelationItem> afterwards() const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    platform::ui::View columns(MvLanguage lang, platform::ui::DynamicTypeSize typeSize) const;
    platform::ui::View stacked(MvLanguage lang, platform::ui::DynamicTypeSize typeSize) const;
    platform::ui::View center(MvLanguage lang) const;
    platform::ui::View card(const RelationItem& item, MvLanguage lang) const;
    platform::ui::View edgeLayer(const GraphCardAnchors& anchors, platform::ui::Axis axis, MvLanguage lang,
                                 platform::ui::DynamicTypeSize typeSize) const;
};

struct RelationGraphSheet {
    RelationNode self;
    std::vector<RelationItem> items;
    std::function<void(const std::string&)> open;
    std::function<void()> close;

    static constexpr double minWidth = 640;
    static constexpr double minHeight = 440;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
