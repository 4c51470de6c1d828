#pragma once
// The "Don't ask again for this" offer under an approval request, and the shared allow rules it is made from.
// Until the agent host connections keep allow rules there is nothing to offer, and the offer shows nothing.
#include "main/Questions/QuestionModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class VondAllowRules final : public platform::observe::ObservableObject {
public:
    static VondAllowRules& shared() {
        static VondAllowRules* rules = new VondAllowRules();   // lives as long as the process
        return *rules;
    }
};

struct AllowRuleOffer {
    QuestionModel::Question question;
    VondAllowRules* rules = nullptr;

    platform::ui::View body(platform::ui::Context&) const { return platform::ui::EmptyView(); }
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
