#pragma once
// The views of allow rules: the "Don't ask again for this" offer under an approval request, the plan view of
// the allow-rule window, and one host's written rules with their two-step removal.
#include <string>

#include "main/Hosts/VondAllowRules.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct AllowRuleOffer {
    QuestionModel::Question question;
    VondAllowRules* rules = nullptr;

    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

struct AllowRulePlanView {
    VondAllowRules* rules = nullptr;
    static std::string tooBroad(const std::optional<std::string>& reason);
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

struct AllowRulesRows {
    std::string host;
    VondAllowRules* rules = nullptr;
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
