#pragma once
// The application's one model of the task board. It reads the board snapshot (run/asks.json) once a second and
// publishes it, keeps the model clock by which the board ages, derives the views every consumer shares (visible
// tasks, lookups, counts, labels, the focus anchor), sends the board commands with the dismissal record, keeps the
// person's seen marks and loads their own steps. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "main/Board/VondAnchor.hpp"
#include "main/Board/VondAsk.hpp"
#include "main/Board/VondAskSubtask.hpp"
#include "main/Board/VondAskWaiting.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Sync/VondMode.hpp"
#include "main/Records/VondBackground.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Records/VondGlance.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::base {
class Defaults;
class JsonDocument;
}

namespace mv {

class VondAsksModel final : public platform::observe::ObservableObject {
public:
    // The last removal of a request from the needs-you list, for undo.
    struct Dismissal {
        std::string id;   // a new random one for every record
        std::string requestId;
        std::optional<std::string> askId;
        bool undoing = false;
        std::optional<std::string> failed;   // worded: of the removal, or of its undo
        bool operator==(const Dismissal&) const = default;
    };

    // The process-wide model, on the standard user defaults; created on first use.
    static VondAsksModel& shared();
    // Loads the seen marks from `defaults`; reads no file and starts no timer.
    explicit VondAsksModel(platform::base::Defaults& defaults);
    ~VondAsksModel() override;

    // The last snapshot that decoded with version 1, shared and never changed once published; stays when the
    // file later fails.
    platform::observe::Published<std::shared_ptr<const VondAsksSnapshot>> snapshot{this};
    // Written by the operations console, read by the session rows; the board neither reads nor changes it.
    platform::observe::Published<std::vector<VondBackground>> backgrounds{this};
    platform::observe::Published<std::string> area{this, "all"};
    platform::observe::Published<bool> loadError{this, false};
    // Set by the application shell when the service reports a mode.
    platform::observe::Published<std::optional<VondMode>> mode{this};
    // The worded failure of the last board command.
    platform::observe::Published<std::optional<std::string>> message{this};
    // The person's own steps that belong to no task.
    platform::observe::Published<std::vector<VondAskSubtask>> standalone{this};
    // A board command other than "ask" is under way.
    platform::observe::Published<bool> busy{this, false};
    // The model clock, seconds since 1970: moves only on new board data or at a staleness deadline.
    platform::observe::Published<double> clock{this};
    platform::observe::Published<std::optional<Dismissal>> dismissal{this};
    // The open questions of this Mac, each with the task it belongs to (its `ask_id` and `ask_title`).
    platform::observe::Published<std::vector<QuestionModel::Question>> questions{this};
    // The sync service has not touched its status file for more than two minutes (or never, since the start).
    platform::observe::Published<bool> helperUnavailable{this, false};

    // Filled by the application shell: open a task by id, a question by id, a session by key.
    std::function<void(const std::string&)> openAsk = [](const std::string&) {};
    std::function<void(const std::string&)> openQuestion = [](const std::string&) {};
    std::function<void(const std::string&)> openSession = [](const std::string&) {};

    // Polls at once, then every second in the common modes; a second start only polls.
    void start();
    bool started() const { return m_timer.isValid(); }
    // Reads run/asks.json and publishes what changed. A file past kDecodedInPlace is read and decoded on a worker
    // (50,000 tasks held the main thread 0.3 s) and published on the main thread once done; the snapshot before
    // stands meanwhile. A command's own reading of the board afterwards is made at once.
    void poll();
    bool decoding() const { return m_decoding.has_value(); }
    static constexpr int64_t kDecodedInPlace = 256 << 10;

    // The board may not be trusted as current.
    bool stale() const;
    // Requests that wait for the person; none when that is not known.
    std::optional<int64_t> waitingCount() const;

    // Commands through the sync service's request call. `done` gets whether the service confirmed it; it runs
    // on the main thread, at once when the command is refused before it starts.
    static constexpr double kCommandTimeLimit = 30;
    // A reload of the person's own steps, however many pages it takes, ends within this many seconds in all
    // (a command that waits for it holds `busy` meanwhile).
    static constexpr double kStandaloneTimeLimit = 30;
    // The most own steps a reload keeps: past them the paging stops (one log line) and the reload ends with these.
    static constexpr size_t kMostOwnSteps = 5000;
    // Pages of more steps than this are decoded off the main thread.
    static constexpr size_t kPageDecodedInPlace = 200;
    void perform(const std::string& command, const platform::base::Json& args, std::function<void(bool)> done = {});
    void dismiss(const std::string& requestId, std::function<void(bool)> done = {});
    void undoDismissal(std::function<void()> done = {});
    void endDismissal(const std::string& id);

    // The visible tasks: no quiet ones, none an agent opened for itself, no withdrawn ones; in board order.
    const std::vector<VondAsk>& asks() const;
    // The visible tasks in the chosen area ("all", an area id, or "other" for tasks without one).
    const std::vector<VondAsk>& filtered() const;
    std::optional<VondAsk> ask(const std::string& askId) const;
    // The one visible task a verified session of this key works on; none when stale, none or several.
    std::optional<VondAsk> askFor(const std::string& sessionKey) const;
    std::optional<VondAskWaiting> waiting(const std::string& requestId) const;
    std::string needsYouLabel() const;
    std::string needsYouLabel(bool zh) const;   // in the language of the view that draws it
    bool signedOut() const;
    std::optional<VondGlance::Counts> glanceCounts() const;
    std::optional<VondAnchor> anchor(bool away) const;
    // Publishes the open questions with their tasks attached, as the board knows them now.
    void updateQuestions(const std::vector<QuestionModel::Question>& open);

    // Marks the tasks seen at their change stamps; tells the service when every visible task is seen.
    void remember(const std::vector<VondAsk>& tasks);
    static void settleSeenFileForTesting();   // the notice of every visible task seen is written
    using SeenMarks = std::unordered_map<std::string, std::string>;   // task id -> the change stamp seen
    const SeenMarks& seen() const { return m_seen.get(); }
    // Reloads the person's own steps from the service's six views, page by page; `done` when it has ended.
    void loadStandalone(std::function<void()> done = {});

    static constexpr double kStaleAfterMillis = 120000;
    static constexpr double kWaitingStaleAfterMillis = 60000;
    // A board or summary dated later than this ahead of the clock was not written now: it is not trusted.
    static constexpr double kFutureSlackMillis = 5000;
    // A waiting count outside 0 to this is no count of requests.
    static constexpr int64_t kMostWaiting = 99999;
    static constexpr double kHelperSilentAfter = 120;   // seconds without a write of the service's status file
    // A board file larger than this counts as unreadable (it would stall the main thread).
    static constexpr int64_t kMaxFileBytes = 64 << 20;

private:
    struct Load;
    // Which file the cached bytes were read from, to skip reading one that cannot have changed.
    using FileStamp = platform::base::FileStamp;
    void pollFile(bool force, std::shared_ptr<const VondAsksSnapshot> patched);
    struct Reading;
    static Reading readBoard(const std::string& path, std::shared_ptr<const std::string> published, bool decodeSame,
                             platform::base::JsonDocument& document);
    void apply(Reading reading, std::shared_ptr<const VondAsksSnapshot> patched);
    void advanceClock();
    void checkHelper();
    void setLoadError(bool on);
    void publish(std::shared_ptr<const VondAsksSnapshot> next);
    void finishCommand(const std::string& command, const platform::base::Json& args, bool askMode,
                       const std::optional<platform::base::Json>& reply, std::function<void(bool)> done);
    void loadPage(std::shared_ptr<Load> load);
    void endLoad(const std::shared_ptr<Load>& load);
    // A page read (none: it could not be decoded), and the cursor of the next one.
    void takePage(const std::shared_ptr<Load>& load, std::optional<std::vector<VondAskSubtask>> page,
                  std::optional<std::string> next);
    double clockMillis() const { return clock.get() * 1000.0; }

    platform::observe::Published<SeenMarks> m_seen{this};
    platform::base::Defaults& m_defaults;
    std::shared_ptr<const std::string> m_bytes;   // the exact bytes the published snapshot came from
    std::optional<uint64_t> m_decoding;           // the reading under way on a worker, if any
    uint64_t m_readings = 0;
    std::unique_ptr<platform::base::JsonDocument> m_document;   // reused: a large board parses without new memory
    std::optional<FileStamp> m_trusted;   // that file, when unchanged since it was read
    std::optional<FileStamp> m_failed;    // the last file that could not be read or decoded, not tried again
    int64_t m_standaloneRequest = 0;
    double m_startedAt = 0;   // when the model was made or started: the age of a status file never written
    platform::loop::Timer m_timer;
    std::shared_ptr<VondAsksModel*> m_self;

    // Derived lists, kept while the snapshot (and the area) they came from stays published.
    mutable std::shared_ptr<const VondAsksSnapshot> m_visibleFor;
    mutable std::vector<VondAsk> m_visible;
    mutable std::shared_ptr<const VondAsksSnapshot> m_filteredFor;
    mutable std::string m_filteredArea;
    mutable std::vector<VondAsk> m_filtered;
};

}  // namespace mv
