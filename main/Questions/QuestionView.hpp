#pragma once
// The Mac's question view: what one lane (one agent session) has open on this Mac, answered from its cards,
// its keys and its menus, with the history of answers already given.
#include <optional>
#include <string>
#include <utility>

#include "main/Questions/QuestionModel.hpp"

namespace mv {

struct QuestionView {
    using Draft = QuestionModel::Draft;
    using Question = QuestionModel::Question;

    // ---- Request wording and the answered test
    // The headline of an approval request by its tool.
    static std::string approvalTitle(const std::optional<std::string>& tool);
    // The first line with content of a text; none when nothing is left after trimming.
    static std::optional<std::string> firstLine(const std::optional<std::string>& text);
    // The text when it already reads as a consequence, else with "If unanswered: " before it.
    static std::string consequence(const std::string& text);
    // A label without its recommended marker, and whether it had one.
    static std::pair<std::string, bool> recommended(const std::string& label);
    // The draft counts as an answer: declined, a pick, or written text where text is taken.
    static bool answered(const Question& question, const Draft& draft);
};

}  // namespace mv
