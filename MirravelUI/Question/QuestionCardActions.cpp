#include "MirravelUI/Question/QuestionCardActions.hpp"

#include "MirravelUI/Question/QuestionHold.hpp"

namespace mv {

QuestionCardActions::QuestionCardActions(decltype(answer) answer, decltype(takeBack) takeBack,
                                         std::function<void()> later)
    : answer(answer ? std::move(answer) : [](const ItemID&, const std::vector<std::string>&,
                                              const std::optional<std::string>&) {}),
      takeBack(takeBack ? std::move(takeBack) : [](const ItemID&) {}),
      later(std::move(later)),
      cancelHold([](const ItemID&) {}),
      resend([](const ItemID&) {}),
      changeAnswer([](const ItemID&) {}),
      drop([](const ItemID&) {}),
      verified([](const ItemID&, AuthContext) {}),
      approvalFailed([](const ItemID&, BiometricFailure) {}),
      writing([](const ItemID&, bool) {}) {}

QuestionCardActions::QuestionCardActions(decltype(answer) answer, std::function<void()> later)
    : QuestionCardActions(std::move(answer), nullptr, std::move(later)) {}

const QuestionCardActions& QuestionCardActions::inert() {
    static const QuestionCardActions actions(nullptr, nullptr, nullptr);
    return actions;
}

double QuestionCardActions::holdTotal() const { return hold.value_or(QuestionHold::seconds); }

}  // namespace mv
