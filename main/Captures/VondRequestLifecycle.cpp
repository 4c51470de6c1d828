#include "main/Captures/VondRequestLifecycle.hpp"

#include "MirravelUI/Question/RequestNoteLine.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
bool waitingState(const VondAskWaiting& w) { return !w.state || *w.state == "waiting"; }
bool knownNote(const std::optional<std::string>& n) { return n && RequestNote::fromRaw(*n).has_value(); }
}  // namespace

bool VondRequestLifecycle::canDismiss(const VondAsksModel& asks, const std::optional<std::string>& requestId) {
    if (!requestId) return false;
    auto w = asks.waiting(*requestId);
    return w && waitingState(*w) && w->can_dismiss.value_or(false) && w->request_id.has_value();
}

std::function<void()> VondRequestLifecycle::dismissAction(VondAsksModel& asks, const std::optional<std::string>& requestId) {
    if (!canDismiss(asks, requestId) || asks.busy.get()) return {};
    return [a = &asks, id = *requestId] { a->dismiss(id); };
}

std::optional<std::string> VondRequestLifecycle::noteKind() const {
    if (asks && requestId)
        if (auto w = asks->waiting(*requestId); w && waitingState(*w) && knownNote(w->waiting_note)) return w->waiting_note;
    return knownNote(note) ? note : std::nullopt;
}

ui::View VondRequestLifecycle::body(ui::Context& ctx) const {
    if (!asks) return ui::EmptyView();
    auto kind = noteKind();
    bool dismiss = canDismiss(*asks, requestId);
    if (!kind && !dismiss) return ui::EmptyView();
    bool zh = shellChinese(ctx);
    std::vector<ui::View> parts;
    if (kind) parts.push_back(RequestNoteLine{*RequestNote::fromRaw(*kind), 13});
    parts.push_back(ui::Spacer());
    if (dismiss) {
        auto* a = asks;
        auto id = *requestId;
        parts.push_back(ui::Button(ui::Text(zh ? "不需要了" : "No longer needed")
                                       .modifier(mvFont(MvTextStyle::note))
                                       .foregroundColor(MvColor::ink2())
                                       .padding(ui::Edge::horizontal, 10)
                                       .frame(ui::Frame().minHeight(24))
                                       .background(ui::Capsule().fill(MvColor::fill()))
                                       .contentShape(ui::Capsule()),
                                   [a, id] { a->dismiss(id); })
                            .buttonStyle(ui::ButtonStyle::plain)
                            .disabled(asks->busy.get())
                            .help(zh ? "从需要你里拿掉：Mac 上已经没有东西在等它。可以撤销。"
                                     : "Remove it from Needs you: nothing on the Mac is waiting on it. You can undo.")
                            .accessibilityIdentifier("request-no-longer-needed"));
    }
    return ui::HStack(ui::VAlign::center, 8, std::move(parts)).accessibilityIdentifier("request-lifecycle");
}

}  // namespace mv
