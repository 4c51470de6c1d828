#pragma once
// After a capture reached the board: select it, refresh its task or the person's own steps, and say when a
// standalone step has not synced yet. Ideas saved here that belong to no task are kept until the account changes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAskIdea.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAsksModel;

class VondBoardCapture final : public platform::observe::ObservableObject {
public:
    // The process-wide follow-up, over the shared board model.
    static VondBoardCapture& shared();
    explicit VondBoardCapture(VondAsksModel& asks);

    platform::observe::Published<std::vector<VondAskIdea>> ideas{this};   // newest first
    platform::observe::Published<std::optional<std::string>> selected{this};   // "idea:<id>" or "step:<id>"
    platform::observe::Published<std::optional<std::string>> captureError{this};
    const std::string& generation() const { return m_generation; }

    // An idea createIdea returned; kept only when it belongs to no task.
    void accept(const VondAskIdea& idea);
    // Follows up a saved item; `done` runs on the main thread when the follow-up has ended.
    void saved(const std::string& id, const std::string& kind, const std::optional<std::string>& askID,
               std::function<void()> done = {});

    // The board's account identity: its scope, else its revision; none without a snapshot.
    static std::optional<std::string> identity(const VondAsksModel& asks);
    static std::string notSyncedText();

    VondAsksModel& asks;

private:
    void reset();
    std::string m_generation;
    platform::observe::Cancellable m_accountObserver;
};

}  // namespace mv
