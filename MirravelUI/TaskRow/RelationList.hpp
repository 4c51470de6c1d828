#pragma once
// A task's relations as a compact list, one row per related task labelled with how it relates, and below
// the rows a "View map" button: handed to the host when it passes openGraph, else a sheet of the list's own.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/TaskRow/RelationItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct RelationList {
    std::vector<RelationItem> items;   // in display order
    std::optional<RelationNode> self;
    std::function<void(const std::string&)> open;
    std::function<void()> openGraph;   // empty: the list presents the map itself

    RelationList(std::vector<RelationItem> items, std::optional<RelationNode> self,
                 std::function<void(const std::string&)> open, std::function<void()> openGraph = {})
        : items(RelationItem::displayOrder(std::move(items))), self(std::move(self)), open(std::move(open)),
          openGraph(std::move(openGraph)) {}

    static constexpr double graphMinWidth = 420;
    static bool offersGraph(double width, bool regular) { return regular && width >= graphMinWidth; }
    static double groupLabelWidth(MvLanguage language) { return language == MvLanguage::zh ? 78 : 92; }

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    platform::ui::View row(const RelationItem& item, MvLanguage lang) const;
    static platform::ui::View graphButton(MvLanguage lang, std::function<void()> action);
};

}  // namespace mv
