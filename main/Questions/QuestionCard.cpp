#include "main/Questions/QuestionCard.hpp"

#include "MirravelUI/Controls/VondGlassGround.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Questions/QuestionView.hpp"

namespace mv::app {

namespace ui = platform::ui;

ui::View QuestionCard::opaque(const ui::View& content) {
    return content.background(QuestionView::cardShape().fill(MvColor::card()))
        .overlay(QuestionView::cardShape().strokeBorder(MvColor::hair(), 0.5));
}

ui::View QuestionCard::body(ui::Context&) const {
    ui::View content = ui::view(QuestionView{model, width, inPanel});
    if (!inPanel) return opaque(content);
    return VondGlassGround{QuestionView::cardShape(), MvColor::card(), content,
                           [](const ui::View& c, bool) { return opaque(c); }};
}

}  // namespace mv::app
