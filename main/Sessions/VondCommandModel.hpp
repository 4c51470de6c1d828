#pragma once
// The command bar's model: a capture draft over the session list, with the openable search hits.
#include <functional>
#include <string>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondCommandModel final : public platform::observe::ObservableObject {
public:
    VondCommandModel(VondCaptureModel& capture, LocalSessionsModel& sessions) : capture(capture), sessions(sessions) {}
    VondCaptureModel& capture;
    LocalSessionsModel& sessions;
    int limit = 7;   // openable hits offered
    platform::observe::Published<bool> handMode{this, false};
    // In use: hand mode, non-blank text, a pending capture or a wait target.
    bool engaged() const;
    std::function<void(const std::string& askId)> openAsk = [](const std::string&) {};
};

}  // namespace mv
