#pragma once
// The layer that paints the overlay's glass arrow: a diagonal gradient from ivory through sand clipped to the
// outline, edged with a fine light line and a finer dark one.
#include <memory>

#include "platform/ui/Layer.hpp"

namespace mv {

class ArrowLayer final : public platform::ui::Layer {
public:
    static std::shared_ptr<ArrowLayer> make(platform::ui::Path path) {
        auto l = std::shared_ptr<ArrowLayer>(new ArrowLayer());
        l->path = std::move(path);
        return l;
    }
    std::string className() const override { return "ArrowLayer"; }
    platform::ui::Path path;   // in the layer's own space

    // The arrow's outline with its tip at the origin: four corners rounded with tangent arcs.
    static platform::ui::Path outline();

protected:
    ArrowLayer() = default;
    void drawContents(platform::ui::LayerGraphics& g, const platform::ui::LayerState& s) const override;
};

}  // namespace mv
