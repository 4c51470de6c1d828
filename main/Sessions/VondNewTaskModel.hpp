#pragma once
// A new agent task from the command bar's hand mode: the text, the agent and the working folder become an
// inbox request of kind "new", followed through its result file until the session exists. A request that
// gets no result within ten minutes ends as failed ("No answer") and is no longer followed.
#include <optional>
#include <string>

#include "platform/base/Files.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondNewTaskModel final : public platform::observe::ObservableObject {
public:
    static constexpr double kNoAnswerSeconds = 600;

    platform::observe::Published<std::string> text{this};
    platform::observe::Published<std::string> agent{this, "codex"};
    platform::observe::Published<std::string> folder{this};
    platform::observe::Published<std::optional<std::string>> taskID{this};
    platform::observe::Published<std::optional<std::string>> sessionKey{this};
    platform::observe::Published<std::optional<std::string>> status{this};

    // Validates and writes the request; afterwards taskID set means accepted.
    void send();
    // Reads the result file and words the outcome; ends the following after ten minutes without one.
    void poll();
    // Clears text, task, session key and status; keeps agent and folder.
    void reset();

    // Where requests and their results live: <support>/inbox.
    static std::string inboxDir();
    // The most read of a result: a few members.
    static constexpr int64_t kMaxResultBytes = 256 << 10;

private:
    double m_sentAt = 0;
    bool m_answered = false;
    platform::base::WatchedFile m_result{kMaxResultBytes};
};


}  // namespace mv
