#pragma once
// One lane: the open questions, answered folds and keyboard signals of one agent session (or of an agent's
// questions without a session, which share one, or of one request shown in the main window). A change of the store is sent on as a change
// of the lane when it changes what the lane's view shows (its questions, folds and their stages, undelivered
// answers and drafts, the mode, the error), so ten panels do not all redraw for one lane's news.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Questions/QuestionModel.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/Observation.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class QuestionLane final : public platform::observe::ObservableObject {
public:
    using Question = QuestionModel::Question;
    using Fold = QuestionModel::Fold;

    // The store must outlive the lane.
    QuestionLane(QuestionModel& store, std::optional<std::string> key, std::optional<Question> request = std::nullopt);
    ~QuestionLane() override;

    // The agent, a colon and the session. Questions without a session share their agent's one lane, so a
    // thousand of them are one panel, not a thousand windows.
    static std::string keyOf(const Question& question);
    // The same into a buffer kept by the caller: one room serves the keys of many questions.
    static void keyInto(const Question& question, std::string& key);
    static std::string sessionlessKey(const std::string& agent);   // apart from sessions: a record separator first

    QuestionModel& store;
    const std::optional<std::string> key;
    const std::optional<Question> request;
    platform::observe::Published<std::optional<std::string>> dockedApp{this};
    platform::observe::Published<int> commandReturn{this, 0};
    platform::observe::Published<std::optional<QuestionModel::Digit>> commandDigit{this};

    bool belongs(const Question& question) const;
    std::vector<Fold> folding() const;
    std::vector<Question> shown() const;
    // The same, where the store holds them (valid until the store's lists are next assigned).
    std::vector<const Fold*> foldingRefs() const;
    std::vector<const Question*> shownRefs() const;
    // An answer of the lane is being handed over or was just delivered.
    bool blocked() const;
    std::vector<Fold> undelivered(const std::vector<Question>& questions) const;
    void putOff();
    void pressDigit(int n);

    // What the view shows of the store, at the current time; the lane signals when it differs from the last.
    struct Face {
        std::vector<Question> shown;
        std::vector<std::pair<Fold, std::string>> folding;   // with the stage's name at the time
        std::vector<Fold> undelivered;
        std::vector<std::pair<std::string, QuestionModel::Draft>> drafts;
        // Of the mode the view shows only whether one is known and whether it is Sleep: Build turning Wild
        // redraws no panel.
        std::optional<bool> sleep;
        std::optional<std::string> error;
        bool operator==(const Face&) const = default;
    };
    Face face() const;
    // The face as last sent, tracked: a reader of the lane's drafts outside the view's body (a card's answer
    // field, kept by value while the body redraws) follows it to see a draft changed from elsewhere.
    const Face& lastFace() const { return m_face.get(); }

private:
    // Runs once the store's change is made: signals when the face changed.
    void storeChanged();
    // Whether the store, as it is now, still shows the face: compared in place, nothing copied.
    bool stillShows(const Face& face) const;
    static std::optional<bool> sleepOf(const std::optional<VondMode>& mode);

    platform::observe::Cancellable m_relay;
    platform::observe::Observed<Face> m_face;
    bool m_checkQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
