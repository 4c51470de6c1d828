#include "MirravelUI/Question/QuestionBlockV4.hpp"

#include "MirravelUI/Question/QuestionAnswers.hpp"
#include "MirravelUI/Question/QuestionHead.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View QuestionBlockV4::body(ui::Context&) const {
    return ui::VStack(ui::HAlign::leading, 0,
                      {QuestionHead{item, actions},
                       ui::View(QuestionAnswers{item, QuestionPhase(item.state), actions, busy}).padding(ui::Edge::top, 12)})
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("question-" + item.id);
}

}  // namespace mv
