#pragma once
// The single store of the agent questions and approval requests open on this Mac: it reads the sync service's
// question list once a second, keeps it ordered, remembers what the person put off (for later, or until the
// morning) and the person's unsent drafts, hands every answer back as a file of its own, and follows its delivery
// through the service's receipts as a history card (a fold). Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MirravelUI/Question/RequestStatus.hpp"
#include "main/Sync/VondMode.hpp"
#include "main/Sync/StatusFileReading.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class QuestionModel final : public platform::observe::ObservableObject {
public:
    // ---- Records of run/questions.json. Decoding is strict; unknown keys are ignored, null is absent.

    struct Wake {
        std::string exception;
        std::optional<std::string> why;
        bool operator==(const Wake&) const = default;
    };

    struct Option {
        std::string id;
        std::string label;   // as the service wrote it, a recommended marker included
        // The label ends with "(Recommended)", "（Recommended）", "（推荐）" or "(推荐)" (case-sensitive).
        bool isRecommended() const;
        bool operator==(const Option&) const = default;
    };

    struct Group {
        std::string id;
        int64_t index = 0;
        int64_t of = 0;
        bool operator==(const Group&) const = default;
    };

    struct Edit {
        std::string old;
        std::string new_;   // the file's key "new"
        bool operator==(const Edit&) const = default;
    };

    struct Approval {
        std::optional<std::string> tool;
        std::optional<std::string> summary;
        std::optional<std::string> reason;
        std::optional<std::string> content;
        std::optional<std::vector<Edit>> edits;
        bool always = false;
        bool handBack = false;   // the one camelCase key of the format
        bool operator==(const Approval&) const = default;
    };

    struct Question {
        std::string id;
        std::string agent;
        std::optional<std::string> session;
        std::optional<std::string> cwd;
        std::string question;
        std::optional<std::string> details;
        std::optional<std::string> context;
        std::optional<std::string> consequence;
        std::optional<Wake> wake;
        std::vector<Option> options;
        bool text = false;
        bool decline = false;
        std::string needed;   // "now" or "later"; another word counts as now on a card
        std::optional<bool> multiple;
        std::optional<Group> group;
        double at = 0;        // the service's own number, only carried and compared
        std::optional<std::string> surface;
        // The session's title, a label: no view shows more than its first 4,000 bytes and the window finder
        // compares fewer, so a longer one is kept to its head, cut at a character with "…". A question is copied
        // on the main thread (the lanes' tick, the float's top card): a title of megabytes would be copied too.
        std::optional<std::string> title;
        static constexpr size_t kTitleBytes = 16 << 10;
        std::optional<Approval> approval;
        std::optional<std::string> ask_id;
        std::optional<std::string> ask_title;
        std::optional<std::string> waiting_note;

        bool isApproval() const { return approval.has_value(); }
        bool isMultiple() const { return multiple.value_or(false); }
        bool neededLater() const { return needed == "later"; }
        int64_t setIndex() const { return group ? group->index : 0; }
        // ask_title when it holds more than white space (returned untrimmed), else none.
        std::optional<std::string> knownAskTitle() const;
        // The title without heading marks, task labels, emphasis and quotes; the host label when fewer than two
        // characters are left.
        std::string sessionTitle() const;

        // One question from its JSON object; none (with the reason) when it fails strict decoding.
        static std::optional<Question> decode(const platform::base::Json& value, std::string* error = nullptr);

        // The list reduced to one question per set: the first one met of every group stands for it.
        static std::vector<Question> cards(const std::vector<Question>& list);
        // The float's top card and the rest.
        static std::pair<std::optional<Question>, std::vector<Question>> nowCards(
            const std::optional<Question>& folding, const std::vector<Question>& shown,
            const std::vector<Question>& aside);
        // The same over the store's own questions: only the top card is copied.
        static std::pair<std::optional<Question>, std::vector<const Question*>> nowCardRefs(
            const std::optional<Question>& folding, const std::vector<const Question*>& shown,
            const std::vector<const Question*>& aside);

        bool operator==(const Question&) const = default;
    };

    // The top-level object. Questions are decoded one by one: a question that fails is left out (and named
    // in `skipped`, with its id when it has one), so one bad record never hides the good ones. Ids listed twice
    // keep their first record.
    struct File {
        std::vector<Question> questions;
        std::set<std::string> listed;        // every string id the list holds, decodable or not
        std::vector<std::string> skipped;    // one line per record left out
        // None when the text is not JSON, not an object, or has no array under "questions".
        static std::optional<File> decode(const platform::base::Json& value);
        static std::optional<File> fromBytes(std::string_view bytes);
    };

    // ---- Folds: an answer given on this Mac, followed through its delivery.

    struct Fold {
        enum class Ending { elsewhere, handedBack, expired, withdrawn, failed };
        struct Stage {
            enum Case { ended, handing, handedOver, delivered, stuck };
            Case kind = handing;
            Ending ending = Ending::elsewhere;   // ended only
            static Stage makeEnded(Ending e) { return {ended, e}; }
            std::string name() const;
            bool operator==(const Stage& o) const { return kind == o.kind && (kind != ended || ending == o.ending); }
        };

        Question question;
        RequestKind kind = RequestKind::question;
        RequestAnswer answer;
        std::string sentence;
        double at = 0;
        std::string value;
        std::optional<std::string> message;
        std::optional<std::string> file;
        std::optional<double> handedOver;
        std::optional<double> deliveredAt;
        std::optional<Ending> ending;
        std::optional<double> endedAt;
        bool stillOpen = true;

        Stage stage(double now) const;
        // Whether the fold is still on show at `now` (the window of its stage).
        bool onShow(double now) const;
        bool operator==(const Fold&) const = default;

        static constexpr double kStuckAfter = 6.0;
    };

    enum class Aside { later, morning };

    // The person's unsent answer to one question.
    struct Draft {
        std::set<std::string> picked;
        std::string written;
        bool declined = false;
        bool operator==(const Draft&) const = default;
    };

    // The lane's last Command-digit: the digit and a press counter, so a repeated digit is still a change.
    struct Digit {
        int n = 0;
        int seq = 0;
        bool operator==(const Digit&) const = default;
    };

    // The kind, the answer as cards show it and the worded answer, for a raw answer value.
    struct Said {
        RequestKind kind;
        RequestAnswer answer;
        std::string sentence;
    };
    static Said said(const Question& question, const std::string& value, const std::optional<std::string>& message);

    // Question set order and fold set order: stable insertions that follow the rules word for word (the
    // question rule is no strict weak order, so no sort algorithm is given it).
    static std::vector<Question> setOrder(const std::vector<Question>& questions);
    static std::vector<Fold> foldOrder(const std::vector<Fold>& folds);

    // ---- The store

    static QuestionModel& shared();
    // A store of its own (tests, benchmarks); the process uses shared().
    QuestionModel();
    ~QuestionModel() override;

    platform::observe::Published<std::vector<Question>> open{this};
    std::set<std::string> sent;
    platform::observe::Published<std::vector<Fold>> folds{this};
    platform::observe::Published<std::map<std::string, Fold>> undelivered{this};
    platform::observe::Published<std::set<std::string>> later{this};
    platform::observe::Published<std::map<std::string, Draft>> drafts{this};
    platform::observe::Published<std::optional<std::string>> error{this};
    // Every assignment runs the mode observer: leaving Sleep brings back what was put off until the morning.
    platform::observe::Published<std::optional<VondMode>> mode{this};
    platform::observe::Published<std::map<std::string, double>> morning{this};
    platform::observe::Published<std::optional<std::string>> revealed{this};
    bool loadedMorning = false;
    std::vector<std::string> lastStages;

    // Reads the question files and updates the state.
    void poll();
    // A large list or mirror state is read and decoded off the main thread; true while that is under way.
    bool decoding() const { return m_pending.has_value() || m_receiptsReading.parsing(); }

    std::vector<Question> shown() const;
    // What shown() holds of the questions `keep` accepts, in the same order.
    std::vector<Question> shownWhere(const std::function<bool(const Question&)>& keep) const;
    // The same questions where the store holds them, not copied: for a pass that only looks (the panels' tick
    // looks at a thousand questions four times a second). Valid until `open` is next assigned.
    std::vector<const Question*> shownRefs(const std::function<bool(const Question&)>& keep = {}) const;
    // The folds on show, where the store holds them; valid until `folds` is next assigned.
    std::vector<const Fold*> foldingRefs() const;
    std::vector<Question> putAside() const;
    std::vector<const Question*> putAsideRefs() const;
    std::vector<Fold> folding() const;
    std::optional<Aside> aside(const std::string& id) const;
    void tomorrow(const std::vector<Question>& questions);
    void reveal(const std::string& id);

    // ---- Answers and receipts
    bool answer(const Question& question, const std::string& value,
                const std::optional<std::string>& message = std::nullopt);
    void sendSet(const std::vector<Question>& questions);
    bool resend(const std::string& id);
    bool resend(const std::vector<std::string>& ids);
    void withdraw(const std::string& id);
    void dismissFolds(const std::set<std::string>& ids);
    void refreshReceipts();
    void applyReceipts(const platform::base::Json& receipts, double now);
    void settle(const std::set<std::string>& openIds, double now);
    // Between two polls: an answer that has just gone six seconds untaken while its request is listed turns
    // undelivered now, so the request is never for a moment neither folding nor shown (its panel would close).
    void tick();

    // The time folds are stamped and measured by: it starts as the wall time and then moves only with the clock
    // that keeps counting through sleep, so setting the wall clock either way neither holds a fold (and the
    // panel it blocks) nor ends it early. Receipt times are read into it.
    static double storeNow();
    // A receipt's wall time in store time (never later than now).
    static double fromWall(double wall);

    // The texts of the store.
    static std::string handOffFailure();
    static std::string heldForLater();   // an answer the service could not take yet, kept for it

    // Files, under the support directory.
    static std::string questionsPath();
    static std::string morningPath();
    static std::string answersDir();
    static std::string mirrorStatePath();

    // Lists above this size are decoded off the main thread; above the second they count as unreadable.
    static constexpr int64_t kInPlaceBytes = StatusFileReading::kParsedInPlace;
    static constexpr int64_t kLargestBytes = 256 << 20;
    // The most read of the mirror state.
    static constexpr int64_t kBackgroundBytes = 4 << 20;
    // The most read of the morning marks: read once, on the main thread, so never more than parses at once.
    static constexpr int64_t kMorningBytes = StatusFileReading::kParsedInPlace;

private:
    void modeChanged(const std::optional<VondMode>& m);
    void saveMorning();
    void readList();
    // `applied`: this very file was made into the list before and the list was not assigned since.
    void applyList(const std::optional<File>& file, const std::string& why, bool applied = false);
    Fold mapReceipt(Fold fold, const platform::base::Json* final_, const platform::base::Json* report,
                    double now) const;
    static bool isSleep(const std::optional<VondMode>& m);
    static double now();

    platform::observe::Cancellable m_modeSub;
    bool m_modeSeen = false;
    bool m_readable = true;
    // The list last decoded, by the file's identity, so an unchanged file is not parsed again.
    using Stamp = platform::base::FileStamp;
    std::optional<std::pair<Stamp, std::optional<File>>> m_cache;
    // The file the list was last made from, and the count of assignments of the list just after.
    std::optional<std::pair<Stamp, uint64_t>> m_applied;
    uint64_t m_openAssignments = 0;
    platform::observe::Cancellable m_openSub;
    // The large list being decoded off the main thread, if any.
    uint64_t m_generation = 0;
    std::optional<uint64_t> m_pending;
    Stamp m_pendingStamp;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The mirror state, parsed again only when the file is another one, off the main thread when large.
    StatusFileReading m_receiptsReading{kBackgroundBytes};
    // Every id the last readable list held.
    std::set<std::string> m_listed;
    // The answer file last written for each listed request.
    std::map<std::string, std::string> m_files;
};

}  // namespace mv
