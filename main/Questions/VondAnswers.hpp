#pragma once
// The answers given on this Mac, by question id, for the views outside the question panels that need to know
// a request was already answered here and what was said; and the hand-off they answer through.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "MirravelUI/Question/RequestStatus.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAnswers final : public platform::observe::ObservableObject {
public:
    struct Answer {
        RequestKind kind = RequestKind::question;
        RequestAnswer answer;
        std::string said;
        double at = 0;
        bool operator==(const Answer&) const = default;
    };

    // Created on first use; main thread only.
    static VondAnswers& shared();
    VondAnswers();

    platform::observe::Published<std::map<std::string, Answer>> answered{this};
    // Hands an answer to the question store with no message; true when it was handed over.
    std::function<bool(const QuestionModel::Question&, const std::string& value)> send;

    // Drops the entries of questions no longer open; publishes only when the number of entries changed.
    void keep(const std::set<std::string>& ids);

    // Answers the service could not take when they were given (its answers folder could not be written): kept,
    // the latest per question, and handed over when it can take them again, as an answer given while it is
    // down waits in its folder.
    struct Held {
        QuestionModel::Question question;
        std::string value;
        std::optional<std::string> message;
        bool operator==(const Held&) const = default;
    };
    platform::observe::Published<std::map<std::string, Held>> held{this};
    void hold(const QuestionModel::Question& question, const std::string& value, const std::optional<std::string>& message);
    void release(const std::string& id);   // answered since: nothing older is handed over after it
    // Hands each held answer of a question still open to `handOver` (true: taken); the others are dropped.
    void handOverHeld(const std::set<std::string>& open, const std::function<bool(const Held&)>& handOver);
};

}  // namespace mv
