#pragma once
// Notices when the person leaves and comes back, and covers the screen through the driver helper.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "main/Modes/VondMode.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class AwayGuard final : public platform::observe::ObservableObject {
public:
    enum class State { present, covered, locked, unavailable };
    AwayGuard();
    ~AwayGuard() override;

    platform::observe::Published<State> state{this, State::present};

    // Hooks installed by the shell.
    std::function<bool()> taskActive = [] { return false; };
    std::function<bool()> canGuard = [] { return false; };
    std::function<std::optional<double>()> userModeAt = [] { return std::optional<double>(); };
    std::function<std::optional<VondMode>()> returnMode = [] { return std::optional<VondMode>(); };
    std::function<std::optional<std::string>()> accountMode = [] { return std::optional<std::string>(); };
    std::function<void(double since, double at)> onReturn = [](double, double) {};
    std::function<void(const std::string& reason, const VondMode& mode)> onBuildReturn = [](const std::string&, const VondMode&) {};
    std::function<void(const std::string& message)> onCoverFailed = [](const std::string&) {};
    std::function<double()> beforeCover = [] { return 0.0; };
    std::function<std::map<std::string, std::string>(std::optional<std::string> mode)> coverEnvironment =
        [](std::optional<std::string>) { return std::map<std::string, std::string>(); };

    // Hot key, return presence, input watcher, sleep and wake observers, 2 s tick.
    void start();
    bool started() const { return running == this; }
    // Raises the cover now (grace 0) or after the before-cover delay; an error text when it cannot.
    std::optional<std::string> coverNow(bool manual, double grace);
    void suppressBuildReturn(const VondMode& mode) { suppressed = mode; }
    std::optional<VondMode> suppressed;
    // Closes the lock guard's input and ends the input watcher.
    void shutdown() { ++shutdowns; }
    int shutdowns = 0;

    static AwayGuard* running;
};

}  // namespace mv
