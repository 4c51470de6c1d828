#pragma once
// The sessions' states at the last mode change, and the progress since then.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ModeLedger final : public platform::observe::ObservableObject {
public:
    // One session as the ledger recorded it at the last mode change.
    struct Entry {
        std::string id;
        std::string state;
        std::string word;
        bool operator==(const Entry&) const = default;
    };
    struct Snapshot {
        std::string mode;
        double at = 0;   // seconds since 1970
        std::vector<Entry> entries;
        bool operator==(const Snapshot&) const = default;
    };
    // A session to list with the word the ledger recorded for it, if any.
    struct Since {
        FrontierSession row;
        std::optional<std::string> then;
    };
    struct Line {
        enum class Kind { done, stopped, needsYou };
        std::string text;
        std::string key;
        Kind kind = Kind::done;
        std::string op;
        bool operator==(const Line&) const = default;
    };
    using StateFn = std::function<std::string(const FrontierSession&)>;
    using WaitingFn = std::function<bool(const FrontierSession&)>;

    ModeLedger();   // loads the stored snapshot and seen-stopped set
    static ModeLedger& shared();
    void modeChanged(const std::optional<std::string>& mode, const std::vector<FrontierSession>& sessions, const StateFn& state);
    std::vector<Line> progress(const std::vector<FrontierSession>& sessions, const StateFn& state);
    // User default zuliSaysProgress; true when absent or not a flag.
    static bool saysProgress();

    // The stopped sessions, as seen when the float last closed (user default modeLedgerSeenStopped); replaces the set.
    void noteSeen(const std::vector<FrontierSession>& sessions, const StateFn& state);
    platform::observe::Published<std::vector<std::string>> seenStopped{this};
    // The sessions' states at the last mode change; none before the first.
    platform::observe::Published<std::optional<Snapshot>> snapshot{this};

    // Every session; with a snapshot ordered stably by rank: waiting, recorded with another state, recorded
    // with the same state, not recorded; each with its recorded word.
    std::vector<Since> since(const std::vector<FrontierSession>& sessions, const StateFn& state,
                             const WaitingFn& waiting) const;
    // The word of a state: running, needs you, session stopped, done (when ended counts as done), else none.
    static std::string word(const std::string& state, bool endedIsDone, MvLanguage language);

    // The snapshot as the user defaults store it: times as seconds since 1 January 2001.
    static platform::base::Json encode(const Snapshot& s);
    static std::optional<Snapshot> decode(const platform::base::Json& j);

private:
    std::optional<std::map<std::string, std::string>> m_lastStates;
    int m_progressSeq = 0;
};

}  // namespace mv
