#pragma once
// One agent host's task-tracking connection: the pieces the setup script writes into that host. It plans,
// keeps the plan exactly as received, applies it after the person has reviewed it file by file, verifies,
// removes, and words every code the script answers with. It never edits a host file itself.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class HostToolsModel final : public platform::observe::ObservableObject {
public:
    struct Working { std::string text; bool operator==(const Working&) const = default; };
    struct Review { bool stale = false; bool operator==(const Review&) const = default; };
    struct Uninstalled { std::vector<std::string> kept; bool operator==(const Uninstalled&) const = default; };
    struct Failed { std::string text; bool operator==(const Failed&) const = default; };
    struct Idle { bool operator==(const Idle&) const = default; };
    struct Installed { bool operator==(const Installed&) const = default; };
    using Phase = std::variant<Working, Review, Uninstalled, Failed, Idle, Installed>;

    struct Change {
        std::string id, path, action, summary, preview;
        std::optional<std::string> current;
        std::string marker;
        bool edited = false;
        bool installed = false;
        bool operator==(const Change&) const = default;
    };
    struct Conflict {
        std::string id, path, message;
        bool replaceable = true;
        bool edited = false;
        std::string piece;
        bool operator==(const Conflict&) const = default;
    };
    // A replace choice names one conflict of one file: two files with the same conflict code are two choices.
    struct ConflictKey {
        std::string id, path;
        auto operator<=>(const ConflictKey&) const = default;
        static ConflictKey of(const Conflict& c) { return {c.id, c.path}; }
    };
    using ReplaceSet = std::set<ConflictKey>;
    struct Check {
        std::string id, state;
        std::optional<std::string> detail, reason;
        std::map<std::string, std::string> eval;
        bool operator==(const Check&) const = default;
    };
    struct PieceReview {
        enum class Kind { install, uninstall };
        Kind kind = Kind::install;
        std::string id;
        std::vector<Change> changes;
        std::vector<Conflict> conflicts;
        bool stale = false;
        bool operator==(const PieceReview&) const = default;
    };
    enum class AgentPieceSummary { connected, needsAttention, notConnected };

    static const std::set<std::string>& informational();
    static const std::set<std::string>& repairable();

    explicit HostToolsModel(std::string host);
    ~HostToolsModel() override;
    HostToolsModel(const HostToolsModel&) = delete;
    HostToolsModel& operator=(const HostToolsModel&) = delete;

    const std::string host;
    const std::string& id() const { return host; }

    platform::observe::Published<Phase> phase{this, Idle{}};
    platform::observe::Published<std::optional<std::string>> status{this};
    platform::observe::Published<std::vector<Change>> changes{this};
    platform::observe::Published<std::vector<Change>> written{this};
    platform::observe::Published<bool> reviewing{this, false};
    platform::observe::Published<bool> confirmingUninstall{this, false};
    platform::observe::Published<std::vector<Conflict>> conflicts{this};
    platform::observe::Published<std::vector<std::string>> notes{this};
    platform::observe::Published<std::vector<Check>> checks{this};
    platform::observe::Published<ReplaceSet> replace{this};
    platform::observe::Published<std::optional<PieceReview>> pieceReview{this};
    platform::observe::Published<ReplaceSet> pieceReplace{this};
    platform::observe::Published<std::optional<std::string>> pieceBusy{this};
    platform::observe::Published<std::map<std::string, std::string>> pieceKept{this};

    // Called after a change on disk succeeded (set by the agent setup model).
    std::function<void()> onChange;

    // The last whole-host plan and the piece plan, exactly as the script sent them.
    const platform::base::Json* plan() const { return m_plan.get(); }
    const platform::base::Json* piecePlan() const { return m_piecePlan.get(); }
    void dropPiecePlan() { m_piecePlan.reset(); }

    void makePlan();
    void verify();
    void apply();
    void uninstall();
    void proposePiece(const std::string& id);
    void applyPiece();
    void proposeRemovePiece(const std::string& id);
    void removePiece();
    // The sheet's cancel of a piece review: closed for good, also against a write still under way.
    void cancelPieceReview();

    bool onlyEdits() const;
    size_t onCount() const;
    AgentPieceSummary summary() const;
    bool hasFailure() const;
    bool isWorking() const { return std::holds_alternative<Working>(phase.get()); }
    bool inReview() const { return std::holds_alternative<Review>(phase.get()); }

    // The entries of a plan the sheet cannot list (a change or conflict that is no object with a string id), and
    // the words that refuse such a plan: the plan file is the plan itself, so it would hand the script a change
    // the person never saw.
    static size_t unlistedIn(const platform::base::Json& plan);
    static std::string unlistedText(size_t count);
    static std::vector<Change> changesIn(const platform::base::Json& plan);
    static std::vector<Conflict> conflictsIn(const platform::base::Json& plan);
    static std::vector<Check> checksIn(const platform::base::Json& answer);
    // What the plan file holds: the rows the sheet listed and the fields it read of them, nothing else (no entry
    // it left out, no key it does not know). The whole-host review lists no change that leaves its file as it
    // is; a piece's review lists those too.
    static platform::base::Json shownPlan(const platform::base::Json& plan, bool unchangedListed);
    // "--replace" ids: the chosen conflicts' codes in plan order, each once, and only a code whose every
    // conflict is chosen (the script consents by code, so a code is never sent for a file left unticked).
    static std::vector<std::string> replaceIds(const std::vector<Conflict>& conflicts, const ReplaceSet& chosen);
    // A ticked conflict whose code another file's conflict shares while that one is unticked or edited: the script
    // replaces by code, in every file at once, so the tick would either be lost or replace what was not ticked.
    static std::optional<Conflict> sharedCode(const std::vector<Conflict>& conflicts, const ReplaceSet& chosen);
    // Why such a tick keeps Connect disabled.
    static std::string sharedCodeText(const Conflict& ticked);
    static std::vector<std::string> hostBinArgs(const std::string& host);
    static std::string keptLine(const platform::base::Json& kept);

    // Wording.
    static std::string pieceName(const std::string& id);
    static std::string approvalsName(const std::string& agent);
    std::string describe(const Change& change) const;
    std::optional<std::string> restartNote() const;
    std::string describe(const Conflict& conflict) const;
    static std::string keptReason(const std::string& reason);
    static std::string checkName(const Check& check, const std::string& host);
    static std::optional<std::string> checkDetail(const Check& check, const std::string& host);
    static std::string advice(const std::string& checkId, const std::string& host);
    static std::string checkingText();

    // The setup script's command line. Runs end on their own after kTimeLimit seconds in total (terminate, then
    // kill, with the script's process group).
    static constexpr double kTimeLimit = 300;
    static constexpr double kKillGrace = 5;
    using Done = std::function<void(int code, const platform::base::Json& answer)>;
    // args after the script path; the completion runs on the main thread, never before run returns.
    static void run(std::vector<std::string> args, Done done);
    // The whole command line run would start (runtime, script, args, helper arguments), none without runtime.
    static std::optional<std::vector<std::string>> commandLine(const std::vector<std::string>& args);
    static std::string scriptPath();
    // Plan files live in the user's private temporary folder; leftovers of an earlier run are removed at launch.
    static std::string planFolder();
    static void removeLeftoverPlans();
    // Ends every run still under way (the application quits).
    static void endAllRuns();
    static size_t runsUnderWay();
    // The most output a run's answer is read from; more counts as no answer. Answers past kParseOnMainMax are
    // parsed off the main thread.
    static constexpr size_t kMaxOutput = 64u << 20;
    static constexpr size_t kParseOnMainMax = 64u << 10;

private:
    friend class AgentSetupModel;
    void planWith(std::vector<std::string> args, std::function<void(int, const platform::base::Json&)> then);
    void startPlan();
    void take(const platform::base::Json& plan);
    void takePiece(const platform::base::Json& plan, const std::string& id, bool stale);
    void fail(int code, const platform::base::Json& answer);
    // Writes what `shownPlan` keeps of the plan to a new private file; none (and the failure published) when the
    // plan holds an entry the sheet could not list or the file cannot be written.
    std::optional<std::string> writePlanFile(const platform::base::Json& plan, bool unchangedListed);

    std::shared_ptr<const platform::base::Json> m_plan;
    std::shared_ptr<const platform::base::Json> m_piecePlan;
    // Bumped when the person cancels a piece review, so a write still running cannot reopen it.
    uint64_t m_pieceEpoch = 0;
    // Piece commands under way, oldest first: pieceBusy names the newest, and one that ends clears only its own.
    uint64_t beginPiece(const std::string& id);
    void endPiece(uint64_t run);
    std::vector<std::pair<uint64_t, std::string>> m_pieceRuns;
    uint64_t m_pieceRunSeq = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The language of this subsystem's wording: a view that draws in a language of its own (a preview draws both)
// holds one while it builds its body; otherwise the process-wide choice.
class WordingLanguage {
public:
    explicit WordingLanguage(bool chinese);
    ~WordingLanguage();
    WordingLanguage(const WordingLanguage&) = delete;
    WordingLanguage& operator=(const WordingLanguage&) = delete;
    static bool chinese();
    static std::string pick(const std::string& zh, const std::string& en) { return chinese() ? zh : en; }

private:
    int m_previous;
};

// "Claude Code", "Codex", "Cursor" for the script's host ids; every other id reads "Codex".
std::string hostDisplayName(const std::string& host);
// "~/..." for a path inside the home folder, the path itself otherwise.
std::string displayPath(const std::string& path);

}  // namespace mv
