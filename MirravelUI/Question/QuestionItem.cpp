#include "MirravelUI/Question/QuestionItem.hpp"

#include <algorithm>

#include "MirravelUI/Question/QuestionOrder.hpp"

namespace mv {

std::optional<QuestionNeed> QuestionNeed::fromRaw(std::string_view raw) {
    if (raw == "now") return QuestionNeed(now);
    if (raw == "later") return QuestionNeed(later);
    return std::nullopt;
}

std::string QuestionReceipt::spoken(MvLanguage lang) const {
    switch (kind) {
    case sending: return lang.pick("发送中", "Sending");
    case received: return lang.pick("已送达", "Delivered");
    case delivered: return lang.pick("已读取", "Read");
    }
    return {};
}

std::string QuestionTrouble::sentence(MvLanguage lang) const {
    std::string out = lang.pick("没送到：", "Not delivered: ");
    if (reason.kind == Reason::refused) return out + reason.text;
    const std::string name = machine && !machine->empty() ? *machine : std::string("Mac");
    switch (reason.kind) {
    case Reason::timeout:
        out += lang.pick(name + " 一直没有回应。", name + " did not respond. ");
        out += autoRetry ? lang.pick("会再试一次", "It will try again") : lang.pick("可以重发", "You can send it again");
        break;
    case Reason::macOffline:
        out += lang.pick(name + " 离线。", name + " is offline. ");
        out += autoRetry ? lang.pick("Mac 上线后会自动再发", "It will send again when the Mac is back")
                         : lang.pick("Mac 上线后可以重发", "You can send it again when the Mac is back");
        break;
    case Reason::phoneOffline:
        out += lang.pick("这台手机没有网络。", "this phone has no connection. ");
        out += autoRetry ? lang.pick("连上网后会自动再发", "It will send again once it is online")
                         : lang.pick("连上网后可以重发", "You can send it again once it is online");
        break;
    case Reason::refused: break;
    }
    const bool canChange = std::find(actions.begin(), actions.end(), QuestionRecovery::changeAnswer) != actions.end();
    out += canChange ? lang.pick("，也可以现在改。", ", or change it now.") : lang.pick("。", ".");
    return out;
}

std::string QuestionDefault::words(const std::optional<QuestionAfter>& after, MvLanguage lang) {
    if (!after) return lang.pick("不答就这样", "Taken if you don't answer");
    // A record's minutes are the agent's own: none, negative or absurd ones are worded within reason.
    const std::string n = std::to_string(std::clamp(after->minutes, 1, QuestionDefault::mostMinutes));
    return lang.pick(n + " 分钟不答就这样", "Taken in " + n + " min if you don't answer");
}

std::optional<std::string> QuestionItem::defaultOption() const {
    if (after) {
        for (const auto& o : options)
            if (o.id == after->option) return after->option;
    }
    return QuestionOrder::recommendedID(options, recommended);
}

std::vector<QuestionOption> QuestionItem::orderedOptions() const {
    return QuestionOrder::options(options, defaultOption());
}

std::optional<RequestStatus> QuestionItem::status() const {
    if (auto* a = std::get_if<Answered>(&state)) return a->status;
    if (auto* e = std::get_if<Ended>(&state)) return e->status;
    return std::nullopt;
}

}  // namespace mv
