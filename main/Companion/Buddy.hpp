#pragma once
// The companion's situation (mode, away, operating, person here, asks) and the motions she plays.
#include <map>
#include <optional>
#include <string>

#include "main/Companion/Zuli.hpp"
#include "main/Modes/AwayGuard.hpp"
#include "main/Modes/VondMode.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class Buddy final : public platform::observe::ObservableObject {
public:
    static Buddy& shared();
    void setMode(const VondMode& mode) { this->mode = mode; recompute(); }
    void setAway(AwayGuard::State s) { away = s; recompute(); }
    void setOperating(bool on) { operating = on; recompute(); }
    void setPersonHere(bool here) { personHere = here; recompute(); }
    void setAsks(bool running, int64_t waiting) { asksRunning = running; asksWaiting = waiting; recompute(); }
    int64_t asksWaiting = 0;
    int openQuestions = 0;
    std::optional<VondMode> mode;
    AwayGuard::State away = AwayGuard::State::present;
    bool operating = false, personHere = true, asksRunning = false;
    void recompute() { ++recomputes; }
    int recomputes = 0;

    // Plays a motion for an occasion when the rules allow it: call and done at most once per 60 s, stuck once
    // per occasion. Whether it played.
    bool perform(ZuliMotion motion, const std::string& op, double now);
    void resetForTesting();

    // Loads the package of the folder now opened (none: stills); an unchanged package is not reloaded.
    void loadPackage();
    std::optional<ZuliPackage> package;
    int packageLoads = 0;

private:
    std::map<ZuliMotion, double> m_lastAt;
    std::map<std::string, bool> m_stuckOps;
};

}  // namespace mv
