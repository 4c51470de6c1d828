#include "main/Shell/BrandSymbol.hpp"

#include <cmath>

#include "MirravelUI/State/MirravelSymbol.hpp"
#include "platform/appkit/StatusBar.hpp"

namespace mv::BrandSymbol {

namespace ak = platform::appkit;

std::shared_ptr<ak::Image> menuBarImage(bool alert) {
    const auto box = MirravelSymbol::box;
    double h = std::round(ak::StatusBar::system().thickness() * 2 / 3);   // halves away from zero
    double s = h / box.height;
    double w = std::ceil(box.width * s);
    auto image = std::make_shared<ak::Image>(ak::Size{w, h}, true, [alert, s, box](ak::GraphicsContext* g, ak::Rect r) {
        if (!g) return false;
        g->translate((r.width - s * box.width) / 2, 0);
        g->scale(s, s);
        g->translate(-box.minX(), -box.minY());
        for (auto arc : MirravelSymbol::allArcs) g->addPath(MirravelSymbol::canvasPath(arc));
        if (alert) g->addEllipse({box.maxX() - 160, box.minY(), 160, 160});
        g->fillPath(platform::ui::Color::black(), ak::FillRule::nonZero);
        return true;
    });
    image->isTemplate = true;
    image->accessibilityDescription = "Mirravel Vond";
    return image;
}

}  // namespace mv::BrandSymbol
