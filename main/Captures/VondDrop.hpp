#pragma once
// Typing into an agent session: which sessions take typed input and where (the target), the inbox "send" request
// the runner carries out, drops of text and files onto a session row with their staged copies, and the receipt
// line each session row shows while its request is followed.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/LocalSessionsModel.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::ui {
class ItemProvider;
}

namespace mv {

class VondDrop final : public platform::observe::ObservableObject {
public:
    struct Target {
        std::string kind;        // "claude-code", "codex", "cursor"
        std::string sessionId;   // the host's id of the session
        bool operator==(const Target&) const = default;
    };
    struct Receipt {
        std::string text;
        bool failed = false;
        std::optional<std::string> task;   // the request whose result is awaited
        std::optional<double> until;       // seconds since 1970; none while it waits
        std::string title;
        bool operator==(const Receipt&) const = default;
    };
    struct Attachment {
        std::string path, name, mime;
        bool operator==(const Attachment&) const = default;
    };

    static VondDrop& shared();
    VondDrop();
    ~VondDrop() override;

    platform::observe::Published<std::map<std::string, Receipt>> receipts{this};
    platform::observe::Published<std::optional<std::string>> targeted{this};

    // What a session row accepts, in this order: file URL, UTF-8 plain text, plain text.
    static const std::vector<std::string>& types();
    // Whether and where a session takes typed input.
    static std::optional<Target> target(const FrontierSession& session);
    // A drag hovers over (on) or leaves (off) a session's row.
    void target(const FrontierSession& session, bool on);
    // The drop handler of a row: false when the session takes no input or nothing droppable came.
    bool drop(const std::vector<platform::ui::ItemProvider>& providers, const FrontierSession& session);
    // Stages the files off the main thread, then sends their names and the folders' paths.
    void send(const std::vector<std::string>& paths, const FrontierSession& session, const Target& target);
    // Writes one inbox send request and records its receipt.
    void queueTask(const std::string& id, const std::string& body, const std::vector<Attachment>& files,
                   const FrontierSession& session, const Target& target, const std::string& delivery);
    void fail(const std::string& sessionId, const std::string& text);
    void watch();
    void poll();
    bool watching() const { return m_timer.isValid(); }

    // The request file of a send, written whole under a hidden name and then renamed; false on any failure.
    static bool writeSend(const std::string& id, const Target& target, const std::string& body,
                          const std::string& delivery, const std::string& sessionKey,
                          const std::vector<Attachment>& files);
    // <queue>/<id>.result.json: none while there is no readable JSON object; true when its outcome.status is "done".
    static std::optional<bool> delivered(const std::string& id, const std::string& queue);
    static constexpr int64_t kMaxResultBytes = 256 << 10;
    // Withdraws a request no runner claimed yet.
    static void withdraw(const std::string& id);

    static std::string inboxDir();
    static std::string attachmentsDir();
    // Absent, or a real folder: a symbolic link or a file there is refused for staging and sweeping.
    static bool attachmentsRootUsable();
    // Removes staging folders older than a week (at launch).
    static void sweepStaging(double now);

    static std::string deliveredText(const std::string& title);
    static std::string notDeliveredText();
    static std::string noAnswerText();
    static std::string tooLargeText();
    static std::string tooLongText();

    static constexpr size_t kMaxTextUnits = 8000;
    static constexpr size_t kMaxFiles = 10;
    static constexpr int64_t kMaxFileBytes = 104857600;
    static constexpr int64_t kMaxTotalBytes = 209715200;
    static constexpr double kNoAnswer = 600;          // a request without a result for ten minutes has failed
    static constexpr double kStagingKept = 7 * 86400;

private:
    std::map<std::string, double> m_sentAt;   // request id -> when it was written
    // The newest drop on each session: a slower, earlier one that finishes later is dropped, never shown over it.
    std::map<std::string, uint64_t> m_latest;
    uint64_t m_nextDrop = 0;
    bool isLatest(const std::string& sessionId, uint64_t seq) const;
    platform::loop::Timer m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
