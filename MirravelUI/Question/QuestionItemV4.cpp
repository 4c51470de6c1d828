#include "MirravelUI/Question/QuestionItemV4.hpp"

#include "MirravelUI/Question/QuestionApprovalV4.hpp"
#include "MirravelUI/Question/QuestionBlockV4.hpp"
#include "MirravelUI/Question/QuestionItemView.hpp"

namespace mv {

namespace ui = platform::ui;

QuestionItemV4::Presentation QuestionItemV4::presentation(const QuestionItem& item) {
    if (std::holds_alternative<QuestionItem::Answered>(item.state) || std::holds_alternative<QuestionItem::Ended>(item.state))
        return Presentation::classic;
    if (item.isApproval()) return Presentation::approval;
    if (item.multiple) return Presentation::classic;
    return Presentation::block;
}

ui::View QuestionItemV4::body(ui::Context&) const {
    switch (presentation(item)) {
        case Presentation::approval: return QuestionApprovalV4{item, agent, style, busy, actions};
        case Presentation::block: return QuestionBlockV4{item, busy, actions};
        case Presentation::classic: break;
    }
    return QuestionItemView(item, std::nullopt, std::nullopt, style, layout, busy, actions, item.opensFullRequest, true);
}

}  // namespace mv
