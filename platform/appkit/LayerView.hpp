#pragma once
// A layer-backed view: its root layer fills the view (origin at the bottom left, y upward) and is drawn at the
// layer time of each drawing, so the pictures show the animations where they stand.
#include <memory>

#include "platform/appkit/View.hpp"
#include "platform/ui/Layer.hpp"

namespace platform::appkit {

class LayerView : public View {
public:
    explicit LayerView(Rect frame = {});
    const std::shared_ptr<ui::Layer>& layer() const { return m_layer; }
    void setFrame(Rect frame) override;
    void draw(void* cairoContext) const override;

private:
    std::shared_ptr<ui::Layer> m_layer;
};

}  // namespace platform::appkit
