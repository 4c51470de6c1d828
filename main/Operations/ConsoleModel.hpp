#pragma once
// The operations console: folds the runs folder into the background rows the board publishes, the one run
// the console is about with its phase, and the card the companion panel shows (a caption, the run, or a line
// the companion says); holds the companion's line and the hover state of the figure, and stops a run.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "main/Operations/RunReader.hpp"
#include "main/Records/RunState.hpp"
#include "main/Records/VondBackground.hpp"
#include "main/Records/PersistedState.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ConsoleModel final : public platform::observe::ObservableObject {
public:
    enum class Phase { idle, running, finished };
    enum class Card { none, caption, run, say };
    struct Said {
        std::string text;
        std::optional<std::string> sessionKey;
        int more = 0;
        double until = 0;   // seconds since 1970
        bool operator==(const Said&) const = default;
    };

    ConsoleModel(PersistedState state, RunReader& reader);
    ~ConsoleModel() override;

    PersistedState state;
    RunReader& reader;
    double launchedAt;   // seconds since 1970

    platform::observe::Published<std::optional<Said>> said{this};
    platform::observe::Published<Phase> phase{this, Phase::idle};
    platform::observe::Published<std::optional<RunState>> current{this};
    std::map<std::string, VondBackground> operations;   // the kept runs' rows by run id
    platform::observe::Published<Card> card{this, Card::none};
    platform::observe::Published<bool> attending{this, false};
    platform::observe::Published<bool> cardOnLeft{this, true};
    platform::observe::Published<bool> cardBelow{this, true};
    platform::observe::Published<bool> queueBlocked{this, false};
    std::optional<double> finishShownUntil;
    std::optional<std::string> announcedFinish;
    std::optional<double> lastUserInputAt;   // the shell's input tracking; never read here

    // Filled by the shell.
    std::function<void()> willOpenCard;   // just before a large card replaces a small one
    std::function<void(std::optional<std::string> sessionKey)> openSaid = [](std::optional<std::string>) {};
    // Stops the runner's own kernel when the pid is its active run's: the runner's answer (true when the
    // interrupt went out or is under way), or none when the pid is not the runner's.
    std::function<std::optional<bool>(int32_t pid)> stopOwnRun;

    // The name of a run's kind ("Sending a message" ...); none for a kind without one.
    static std::optional<std::string> kindName(const RunState& run);
    // The later of (now - 7 days) and the earlier of (first launch, now - 1 day).
    double windowStart() const;
    void pollRuns();
    void recomputeRuns();
    void recomputeCard();
    void say(const std::string& text, std::optional<std::string> sessionKey, double seconds);
    void resay(const std::string& text, const std::string& as);
    void setHover(bool hovering);
    // Interrupts a run that is known, unfinished and heard from within 120 s; true when the signal went out.
    bool stop(const std::string& id);
    void dismissFinishedResult();

private:
    // A line said here is showing while its own time runs, whatever the wall clock does meanwhile.
    bool showing(const Said& s, double now) const;
    bool finishWindowOpen(double now) const;
    // The windows' ends on the clock that only moves forward, so a wall clock set back cannot hold a result
    // or a line on screen for the length of the jump.
    std::optional<double> m_finishEndsAt;
    std::optional<std::pair<Said, double>> m_saidEndsAt;
    std::optional<double> m_attendExitAt;
    std::shared_ptr<ConsoleModel*> m_self;
};

}  // namespace mv
