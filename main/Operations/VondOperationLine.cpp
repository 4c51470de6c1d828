#include "main/Operations/VondOperationLine.hpp"

#include "main/Operations/VondStopButton.hpp"
#include "platform/ui/Motion.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondOperationLine::body(ui::Context&) const {
    std::vector<ui::View> text{ui::Text(sentence)
                                   .font(ui::Font::system(13, ui::Weight::semibold))
                                   .lineLimit(2)
                                   .truncationMode(ui::TruncationMode::tail)
                                   .fixedSize(false, true)};
    if (step && !step->empty())
        text.push_back(ui::Text(*step)
                           .font(ui::Font::system(12))
                           .foregroundStyle(ui::ShapeStyle::secondary())
                           .lineLimit(1)
                           .truncationMode(ui::TruncationMode::tail)
                           .transition(ui::Transition::opacity()));
    return ui::HStack(ui::VAlign::center, 10,
                      {ui::VStack(ui::HAlign::leading, 2, std::move(text)), ui::Spacer(0),
                       ui::view(VondStopButton{runId, failed})})
        .accessibilityElement(ui::AccessibilityChildren::contain);
}

}  // namespace mv
