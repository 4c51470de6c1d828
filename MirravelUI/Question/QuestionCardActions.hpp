#pragma once
// The closures through which a card reports every action of the person. Each one that names an item gets its id.
// An empty closure among the optional ones (later, fullRequest, written, picks) means the card offers no such thing.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MirravelUI/Question/BiometricCheck.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionCardActions {
    using ItemID = std::string;

    std::function<void(const ItemID&, const std::vector<std::string>& picked, const std::optional<std::string>& written)>
        answer;
    std::function<void(const ItemID&)> takeBack;
    std::function<void()> later;
    std::function<std::optional<platform::ui::View>(const ItemID&)> fullRequest;
    // The send-undo window the owner applies to a picked answer; none: QuestionHold::seconds.
    std::optional<double> hold;
    std::function<void(const ItemID&)> cancelHold;
    std::function<void(const ItemID&)> resend;
    std::function<void(const ItemID&)> changeAnswer;
    std::function<void(const ItemID&)> drop;
    std::function<void(const ItemID&, AuthContext)> verified;
    std::function<void(const ItemID&, BiometricFailure)> approvalFailed;
    std::function<platform::ui::Binding<std::string>(const ItemID&)> written;
    std::function<platform::ui::Binding<std::set<std::string>>(const ItemID&)> picks;
    std::function<void(const ItemID&, bool)> writing;
    // Whether the owner holds an answer of the item now (handed over, or the item is gone). Asked right after
    // `answer`: false means the hand-off failed and the item stays open, so the next press sends again.
    std::function<bool(const ItemID&)> handedOff;
    // The end of an approval's command has been on screen (the command the item holds now).
    std::function<void(const ItemID&)> commandSeen;

    QuestionCardActions(decltype(answer) answer, decltype(takeBack) takeBack, std::function<void()> later);
    QuestionCardActions(decltype(answer) answer, std::function<void()> later);

    // Every closure does nothing and every optional one is none: for previews and read-only cards.
    static const QuestionCardActions& inert();

    // The length a held answer's countdown is drawn over: the owner's window, else the standard one.
    double holdTotal() const;
};

}  // namespace mv
