#include "MirravelUI/Question/QuestionSendGuard.hpp"

namespace mv {

namespace ui = platform::ui;

QuestionSendGuard QuestionSendGuard::in(ui::Context& ctx, const QuestionItem& item, bool busy) {
    return QuestionSendGuard(ctx.state<bool>("sendGuard", false), Look{item.id, item.state, busy});
}

bool QuestionSendGuard::take() const {
    if (m_spent.get()) return false;
    m_spent.set(true);
    return true;
}

void QuestionSendGuard::release() const { m_spent.set(false); }

ui::View QuestionSendGuard::watch(const ui::View& content) const {
    auto spent = m_spent;
    return content.onChange(m_look, std::function<void(const Look&)>([spent](const Look&) {
                                if (spent.get()) spent.set(false);
                            }));
}

}  // namespace mv
