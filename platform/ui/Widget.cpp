#include "platform/ui/Widget.hpp"

namespace platform::ui {

Size widgetSize(WidgetFamily) { return {170, 170}; }

ShapeStyle fillTertiary() {
    static const Color fill =
        Color::dynamic(Color::rgb(118 / 255.0, 118 / 255.0, 128 / 255.0, 0.12),
                       Color::rgb(118 / 255.0, 118 / 255.0, 128 / 255.0, 0.24))
            .named("fill.tertiary");
    return ShapeStyle(fill);
}

View containerBackground(View content, const ShapeStyle& background) {
    auto shape = RoundedRectangle(widgetCornerRadius);
    return content.padding(widgetContentMargin)
        .frame(Frame().maxWidth(infinity).maxHeight(infinity))
        .background(ZStack({shape.fill(Color::windowBackground()), shape.fill(background)}))
        .clipShape(RoundedRectangle(widgetCornerRadius))
        .accessibilityElement(AccessibilityChildren::contain)
        .accessibilityIdentifier("widget-container");
}

}  // namespace platform::ui
