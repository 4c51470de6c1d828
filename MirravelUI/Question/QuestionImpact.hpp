#pragma once
// The line that says what happens to the agent's work without an answer, led by "Impact" unless the text already
// says under which case it applies.
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct QuestionImpact {
    std::string impact;
    bool inline_ = false;  // the quieter look of inline cards

    QuestionImpact(std::string impact, bool inline_ = false) : impact(std::move(impact)), inline_(inline_) {}

    // The text, lower-cased, starts with one of the phrases that name a case ("if you", "不回答", ...).
    static bool namesItsCase(const std::string& text);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const QuestionImpact&) const = default;
};

}  // namespace mv
