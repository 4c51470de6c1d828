#include "platform/appkit/LayerView.hpp"

namespace platform::appkit {

LayerView::LayerView(Rect frame) : View(frame), m_layer(ui::Layer::make()) {
    m_layer->setAnchorPoint({0, 0});
    ui::Transaction::run(true, [&] { m_layer->setFrame({0, 0, frame.width, frame.height}); });
}

void LayerView::setFrame(Rect frame) {
    View::setFrame(frame);
    ui::Transaction::run(true, [&] { m_layer->setFrame({0, 0, frame.width, frame.height}); });
}

void LayerView::draw(void* cairoContext) const {
    ui::Layer::renderFlipped(*m_layer, cairoContext, frame().height, ui::Layer::mediaTime());
}

}  // namespace platform::appkit
