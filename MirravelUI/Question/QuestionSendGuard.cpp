#include "MirravelUI/Question/QuestionSendGuard.hpp"

#include "MirravelUI/Question/QuestionContentKey.hpp"

namespace mv {

namespace ui = platform::ui;

QuestionSendGuard::Content QuestionSendGuard::Content::of(const QuestionItem& item) {
    return Content{item.id, item.title, item.kind, item.options, item.multiple, item.allowsText};
}

std::string QuestionSendGuard::contentKey(const QuestionItem& item) {
    QuestionContentKey::Fields f;
    f.add(item.title).add(item.kind.command).add(item.kind.summary).add(static_cast<long long>(item.kind.kind));
    f.add(static_cast<long long>(item.options.size()));
    for (const auto& o : item.options) f.add(o.id).add(o.label).add(o.recommended ? 1LL : 0LL);
    f.add(item.multiple ? 1LL : 0LL).add(item.allowsText ? 1LL : 0LL);
    return QuestionContentKey::of(item.id, f.take());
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
    return QuestionSendGuard(ctx.state<bool>("sendGuard", false), s, Look{std::move(content), item.state, busy},
                             contentKey(item));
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
