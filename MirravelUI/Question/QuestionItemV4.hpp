#pragma once
// Every item of a newer-design card: approval requests to the approval block, single-answer questions to the
// question block, settled items and several-answer questions to the classic view in its newer look. Compared by
// what it shows, never by its closures, so replacing only the actions does not redraw it.
#include <string>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionItemV4 {
    enum class Presentation { classic, approval, block };

    QuestionItem item;
    std::string agent;
    ApproveStyle style;
    QuestionLayout layout = QuestionLayout::card;
    bool busy = false;
    QuestionCardActions actions;

    static Presentation presentation(const QuestionItem& item);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const QuestionItemV4& o) const {
        return item == o.item && agent == o.agent && style == o.style && layout == o.layout && busy == o.busy;
    }
};

}  // namespace mv
