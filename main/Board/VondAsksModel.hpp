#pragma once
// The process-wide task board model. So far it holds the published board snapshot that requests to the
// sync service compare their account identity with; polling the board file joins it later.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Modes/VondMode.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAsksModel final : public platform::observe::ObservableObject {
public:
    // Created on first use; main thread only.
    static VondAsksModel& shared();

    // None before the first successful read of run/asks.json. Shared and never changed once published.
    platform::observe::Published<std::shared_ptr<const VondAsksSnapshot>> snapshot{this};
    platform::observe::Published<std::optional<VondMode>> mode{this};   // written by the shell
    platform::observe::Published<std::vector<QuestionModel::Question>> questions{this};
    platform::observe::Published<bool> signedOut{this, false};
    platform::observe::Published<bool> helperUnavailable{this, false};

    // Polls the board file at once, then every second.
    void start() { m_started = true; }
    bool started() const { return m_started; }

    // The board's tasks in board order.
    std::vector<VondAsk> asks() const;
    std::optional<VondAsk> ask(const std::string& askId) const;
    // The task whose session list holds the key.
    std::optional<VondAsk> askFor(const std::string& sessionKey) const;
    // Requests that need the person; none when the board has no count or it is more than 60 s old.
    std::optional<int64_t> waitingCount() const;
    void updateQuestions(const std::vector<QuestionModel::Question>& open) { questions.set(open); }

    // Filled by the delegate at launch.
    std::function<void(const std::string& askId)> openAsk = [](const std::string&) {};
    std::function<void(const std::string& sessionKey)> openSession = [](const std::string&) {};
    std::function<void(const std::string& questionId)> openQuestion = [](const std::string&) {};

private:
    VondAsksModel() = default;
    bool m_started = false;
};

}  // namespace mv
