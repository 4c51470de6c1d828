#include "main/Records/BrandSymbol.hpp"

#include <cmath>

#include "MirravelUI/State/MirravelSymbol.hpp"
#include "main/Records/SVGPathParser.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Regex.hpp"

namespace mv::BrandSymbol {

namespace ak = platform::appkit;
namespace b = platform::base;

const std::vector<platform::ui::Path>& paths() {
    static const std::vector<platform::ui::Path> loaded = load();   // once, thread-safe
    return loaded;
}

std::vector<platform::ui::Path> load() {
    auto file = b::Bundle::main().pathForResource("symbol", "svg");
    if (!file) return {};
    auto text = b::readFile(*file);
    if (!text) return {};
    return pathsIn(*text);
}

std::vector<platform::ui::Path> pathsIn(std::string_view text) {
    auto expression = b::Regex::make(R"re(<path[^>]*\sd="([^"]+)")re");
    if (!expression) return {};
    std::vector<platform::ui::Path> out;
    for (auto& m : expression->searchAll(text))
        if (auto d = m.group(1))
            if (auto path = SVGPathParser::parse(*d)) out.push_back(std::move(*path));
    return out;
}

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
