#include "MirravelUI/State/MvShadow.hpp"

#include "MirravelUI/State/MvColor.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View MvShadowModifier::operator()(const ui::View& content) const {
    return content.shadow(ui::Color::black().opacity(level.opacity()), level.radius(), 0, level.y());
}

ui::View MvCardModifier::operator()(const ui::View& content) const {
    MvShadow low = MvShadow::low;
    return content
        .background(ui::RoundedRectangle(20, true)
                        .fill(MvColor::card())
                        .shadow(ui::Color::black().opacity(low.opacity()), low.radius(), 0, low.y()))
        .overlay(ui::RoundedRectangle(20, true).strokeBorder(MvColor::hair(), 0.5));
}

}  // namespace mv
