#pragma once
// The operations console: the run going on now, the card the companion panel shows (a caption, the run,
// or a line the companion says) and the person's last input elsewhere.
#include <functional>
#include <optional>
#include <string>

#include "main/Operations/RunReader.hpp"
#include "main/Operations/RunState.hpp"
#include "main/Shell/PersistedState.hpp"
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

    platform::observe::Published<Phase> phase{this, Phase::idle};
    platform::observe::Published<std::optional<RunState>> current{this};
    platform::observe::Published<Card> card{this, Card::none};
    platform::observe::Published<std::optional<Said>> said{this};
    platform::observe::Published<bool> cardOnLeft{this, false};
    platform::observe::Published<bool> cardBelow{this, false};
    platform::observe::Published<bool> queueBlocked{this, false};
    platform::observe::Published<bool> attending{this, false};
    std::optional<double> lastUserInputAt;   // seconds since 1970

    // Filled by the shell.
    std::function<void()> willOpenCard = [] {};
    std::function<void(std::optional<std::string> sessionKey)> openSaid = [](std::optional<std::string>) {};

    // The name of a run's kind ("Sending a message" ...); none for a kind without one.
    static std::optional<std::string> kindName(const RunState& run);
    void recomputeCard();
    void dismissFinishedResult();
    void pollRuns();
    void say(const std::string& text, std::optional<std::string> sessionKey, double seconds);
    void resay(const std::string& text, const std::string& as);
    void setHover(bool hovering);
    // Interrupts a run's runner when it is known, unfinished, alive within 120 s and still the kernel.
    bool stop(const std::string& id);
    // The later of (now - 7 days) and the earlier of (first launch, now - 1 day).
    double windowStart() const;

private:
    std::optional<double> m_attendExitAt;
    std::shared_ptr<ConsoleModel*> m_self;
};

}  // namespace mv
