#include "MirravelUI/Question/QuestionSendGuard.hpp"

#include <functional>

namespace mv {

namespace ui = platform::ui;

QuestionSendGuard::Content QuestionSendGuard::Content::of(const QuestionItem& item) {
    return Content{item.id, item.title, item.kind, item.options, item.multiple, item.allowsText};
}

std::string QuestionSendGuard::contentKey(const QuestionItem& item) {
    const Content c = Content::of(item);
    std::size_t h = detail::hashAll(c.title, c.kind.command, c.kind.summary, static_cast<int>(c.kind.kind), c.options,
                                    c.multiple, c.allowsText);
    return item.id + "#" + std::to_string(h);
}

QuestionSendGuard QuestionSendGuard::in(ui::Context& ctx, const QuestionItem& item, bool busy) {
    Content content = Content::of(item);
    auto shown = ctx.stateObject<std::shared_ptr<Shown>>("sendGuardShown",
                                                         [&] { return std::make_shared<Shown>(Shown{content, 0}); });
    std::shared_ptr<Shown> s = shown.get();
    // Another content under the same place: every action drawn for the one before is spent for good.
    if (s->content != content) {
        s->content = content;
        ++s->epoch;
    }
    return QuestionSendGuard(ctx.state<bool>("sendGuard", false), s, Look{std::move(content), item.state, busy});
}

bool QuestionSendGuard::current() const { return m_shown->epoch == m_epoch; }

bool QuestionSendGuard::take() const {
    if (!current() || m_spent.get()) return false;
    m_spent.set(true);
    return true;
}

void QuestionSendGuard::release() const {
    if (current()) m_spent.set(false);
}

void QuestionSendGuard::send(const QuestionCardActions& actions, const std::string& id,
                             const std::vector<std::string>& options, const std::optional<std::string>& text) const {
    if (actions.answer) actions.answer(id, options, text);
    if (actions.handedOff && !actions.handedOff(id)) release();
}

ui::View QuestionSendGuard::watch(const ui::View& content) const {
    auto spent = m_spent;
    auto shown = m_shown;
    return content
        .onChange(m_look, std::function<void(const Look&)>([spent](const Look&) {
                      if (spent.get()) spent.set(false);
                  }))
        // A check still running when the view goes answers nothing.
        .onDisappear([shown] { ++shown->epoch; });
}

}  // namespace mv
