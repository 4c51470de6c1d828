#pragma once
// The two outlines of the brand mark, written on a 1024-unit canvas and fitted by their box.
#include <array>
#include <vector>

#include "MirravelUI/State/SVGCommand.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct MirravelSymbol {
    enum class Arc { outer, inner };
    static constexpr std::array<Arc, 2> allArcs{Arc::outer, Arc::inner};

    static constexpr double canvas = 1024;
    // The part of the canvas the mark occupies; fitting uses it, not the whole canvas.
    static constexpr platform::ui::Rect box{173.6, 131.6, 676.8, 760.8};

    static const std::vector<SVGCommand>& outerCommands();
    static const std::vector<SVGCommand>& innerCommands();
    static const std::vector<SVGCommand>& commands(Arc arc);

    // The outline in canvas coordinates, not fitted.
    static platform::ui::Path canvasPath(Arc arc);
    // The transform that fits the box into rect, centred, proportions kept.
    static platform::ui::Transform fitting(platform::ui::Rect rect);

    Arc arc = Arc::outer;
    // The outline fitted into rect.
    platform::ui::Path path(platform::ui::Rect rect) const;
    // As a shape view.
    platform::ui::Shape shape() const;
};

}  // namespace mv
