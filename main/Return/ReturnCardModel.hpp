#pragma once
// The model behind the return card: the automatic return to Build when the person comes back during Wild or
// Sleep (a "build" request with a fresh return id, whose mode record is accepted only when it carries that id),
// the sessions of a task the person opens, and closing when the screen is covered.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAsk.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Modes/ModeRequest.hpp"
#include "main/Sync/VondMode.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ReturnCardModel final : public platform::observe::ObservableObject {
public:
    static constexpr int kAccountWaits = 30;
    static constexpr double kAccountWait = 0.5;

    ReturnCardModel(VondAsksModel& asks, LocalSessionsModel& frontier);
    ~ReturnCardModel() override;

    platform::observe::Published<bool> loading{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};
    platform::observe::Published<bool> visible{this, false};
    platform::observe::Published<std::string> posterIdentity{this};
    platform::observe::Published<std::optional<VondMode>> automaticMode{this};
    platform::observe::Published<bool> switching{this, false};
    const std::optional<std::string>& pendingAutoID() const { return m_pendingAutoID; }

    std::function<void(const VondMode&)> suppressAutomaticReturn = [](const VondMode&) {};
    std::function<void()> onClose = [] {};
    ModeRequest automaticRequest;
    VondAsksModel& asks;
    LocalSessionsModel& frontier;

    bool currentAccount() const;
    // `done` runs when the run ends, on every path.
    void switchAutomatically(const std::string& reason, const VondMode& from, std::function<void()> done = {});
    void close();
    static std::vector<VondAskSession> sessions(const VondAsk& task);

private:
    void adoptAccount();
    void acceptAutomaticResult(const VondMode& m);
    void waitForAccount(int waits, std::function<void()> then);
    void endSwitch(const std::function<void()>& end);
    std::optional<std::string> m_revision, m_scope;
    std::optional<std::string> m_pendingAutoID;
    std::optional<std::string> m_acceptedID;   // the return id whose sitrep load has started
    platform::observe::Cancellable m_observation, m_answersObservation, m_modeObservation;
    platform::loop::Task m_wait;
    std::shared_ptr<ReturnCardModel*> m_self;
};

}  // namespace mv
