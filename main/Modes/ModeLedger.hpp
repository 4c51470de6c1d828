#pragma once
// The sessions' states at the last mode change, and the progress since then.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Sessions/LocalSessionsModel.hpp"

namespace mv {

class ModeLedger {
public:
    struct Line {
        enum class Kind { done, stopped, needsYou };
        std::string text;
        std::string key;
        Kind kind = Kind::done;
        std::string op;
        bool operator==(const Line&) const = default;
    };
    using StateFn = std::function<std::string(const FrontierSession&)>;

    static ModeLedger& shared();
    void modeChanged(const std::optional<std::string>& mode, const std::vector<FrontierSession>& sessions, const StateFn& state);
    std::vector<Line> progress(const std::vector<FrontierSession>& sessions, const StateFn& state);
    // User default zuliSaysProgress; true when absent or not a flag.
    static bool saysProgress();

    // Records the stopped sessions as already seen in the float (user default modeLedgerSeenStopped).
    void noteSeen(const std::vector<FrontierSession>& sessions, const StateFn& state);
    std::vector<std::string> seenStopped;

    std::optional<std::string> lastMode;
    int changes = 0;
};

}  // namespace mv
