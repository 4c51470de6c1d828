#include "MirravelUI/State/MirravelSymbol.hpp"

#include <algorithm>

namespace mv {

using C = SVGCommand;

// A crescent from the top of the mark to its bottom and back, rounded at both tips.
const std::vector<SVGCommand>& MirravelSymbol::outerCommands() {
    static const std::vector<SVGCommand> commands{
        C::move(497.9, 139),
        C::arc(376.7, 376.7, 0, false, false, 497.9, 885),
        C::arc(15, 15, 0, false, false, 524.7, 871.5),
        C::arc(400, 400, 0, false, true, 524.7, 152.5),
        C::arc(15, 15, 0, false, false, 497.9, 139),
        C::close(),
    };
    return commands;
}

// A thick ring open towards the crescent, with rounded ends.
const std::vector<SVGCommand>& MirravelSymbol::innerCommands() {
    static const std::vector<SVGCommand> commands{
        C::move(422.9, 334.9),
        C::arc(250.4, 250.4, 0, true, true, 422.9, 689.1),
        C::arc(55.2, 55.2, 0, false, true, 501, 611),
        C::arc(140, 140, 0, true, false, 501, 413),
        C::arc(55.2, 55.2, 0, false, true, 422.9, 334.9),
        C::close(),
    };
    return commands;
}

const std::vector<SVGCommand>& MirravelSymbol::commands(Arc arc) {
    return arc == Arc::outer ? outerCommands() : innerCommands();
}

platform::ui::Path MirravelSymbol::canvasPath(Arc arc) { return SVGCommand::path(commands(arc)); }

platform::ui::Transform MirravelSymbol::fitting(platform::ui::Rect rect) {
    double scale = std::min(rect.height / box.height, rect.width / box.width);
    return platform::ui::Transform::scale(scale, scale)
        .then(platform::ui::Transform::translation(rect.midX() - box.midX() * scale, rect.midY() - box.midY() * scale));
}

platform::ui::Path MirravelSymbol::path(platform::ui::Rect rect) const { return canvasPath(arc).transformed(fitting(rect)); }

platform::ui::Shape MirravelSymbol::shape() const {
    Arc a = arc;
    return platform::ui::PathShape([a](platform::ui::Rect r) { return MirravelSymbol{a}.path(r); },
                                   a == Arc::outer ? "MirravelSymbol.outer" : "MirravelSymbol.inner");
}

}  // namespace mv
