#pragma once
// One lane: the open questions, answered folds and keyboard signals of one agent session (or of one question
// without a session, or of one request shown in the main window). Every change of the store is sent on as a
// change of the lane, so a view that observes the lane redraws with the store.
#include <optional>
#include <string>
#include <vector>

#include "main/Questions/QuestionModel.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class QuestionLane final : public platform::observe::ObservableObject {
public:
    using Question = QuestionModel::Question;
    using Fold = QuestionModel::Fold;

    // The store must outlive the lane.
    QuestionLane(QuestionModel& store, std::optional<std::string> key, std::optional<Question> request = std::nullopt);

    // The agent, a colon and the session; the question's id when it has no session.
    static std::string keyOf(const Question& question);

    QuestionModel& store;
    const std::optional<std::string> key;
    const std::optional<Question> request;
    platform::observe::Published<std::optional<std::string>> dockedApp{this};
    platform::observe::Published<int> commandReturn{this, 0};
    platform::observe::Published<std::optional<QuestionModel::Digit>> commandDigit{this};

    bool belongs(const Question& question) const;
    std::vector<Fold> folding() const;
    std::vector<Question> shown() const;
    // An answer of the lane is being handed over or was just delivered.
    bool blocked() const;
    std::vector<Fold> undelivered(const std::vector<Question>& questions) const;
    void putOff();
    void pressDigit(int n);

private:
    platform::observe::Cancellable m_relay;
};

}  // namespace mv
