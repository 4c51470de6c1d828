#pragma once
// The Needs-you card of one pending request outside the question panel. A request held by this Mac's question
// store shows as its put-off row, the live question card, or the responded row; one only the board knows shows as
// the waiting card with its lifecycle row. Nothing is stored: the face is worked out again on every change.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/Faces/Who.hpp"
#include "main/Board/VondAskWaiting.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class VondAnswers;

struct VondRequestCard {
    std::optional<QuestionModel::Question> question;
    std::string taskTitle;
    // Without a store the live face is the compact card whose button opens the question panel.
    std::function<void(const std::string& questionId)> openQuestion;
    std::optional<VondAskWaiting> waiting;   // used only without a local question
    Who asker = Who::you();
    QuestionModel* store = nullptr;
    VondAnswers* answers = nullptr;

    enum class Face { none, putOff, live, responded, waiting };
    Face face() const;

    // A local request's headline: the question, or an approval's first summary line, else its tool's title.
    static std::string headline(const QuestionModel::Question& q, std::optional<bool> zh = std::nullopt);
    // The title line of the waiting card: the trimmed task title, " · " and the asker's name, or the name alone.
    std::string askerTitle(bool zh) const;
    // The waiting card's request text: the question trimmed, else the sentence of its kind.
    static std::string waitingText(const VondAskWaiting& w, bool zh);

    platform::ui::View asideRow(const QuestionModel::Question& q, QuestionModel::Aside aside, bool zh) const;
    platform::ui::View respondedRow(const QuestionModel::Question& q, bool zh) const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
