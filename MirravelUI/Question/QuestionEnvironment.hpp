#pragma once
// The environment values that adapt a card tree to the Mac, and the check its approve controls run.
#include <optional>

#include "MirravelUI/Question/BiometricCheck.hpp"
#include "MirravelUI/Question/QuestionMac.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// None where no keyboard mode applies.
inline const platform::ui::EnvKey<std::optional<QuestionMac>> questionMac{"questionMac", std::optional<QuestionMac>{}};
// Draw the written-answer row of the cards compactly.
inline const platform::ui::EnvKey<bool> questionOtherCompact{"questionOtherCompact", false};
// The check approve controls run before an approval.
inline const platform::ui::EnvKey<BiometricCheck> biometricCheck{"biometricCheck", [] { return BiometricCheck::system(); }};

// view.modifier(useQuestionMac(mac)): the keyboard mode for the view and everything below it.
struct QuestionMacModifier {
    std::optional<QuestionMac> mac;
    platform::ui::View operator()(const platform::ui::View& v) const { return v.environment(questionMac, mac); }
};
inline QuestionMacModifier useQuestionMac(std::optional<QuestionMac> mac) { return {std::move(mac)}; }

struct QuestionOtherCompactModifier {
    bool on;
    platform::ui::View operator()(const platform::ui::View& v) const { return v.environment(questionOtherCompact, on); }
};
inline QuestionOtherCompactModifier useQuestionOtherCompact(bool on) { return {on}; }

}  // namespace mv
