#pragma once
// The quick-capture model: the draft typed into the command bar, kept on disk, and its save to the board. Every
// attempt carries fixed operation ids and is on disk before its request goes out, so a repeat after a lost answer
// is recognised by the service; an attempt whose outcome is unknown stays, to be retried, set aside or checked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAsksModel;
class VondBoardCapture;

class VondCaptureModel final : public platform::observe::ObservableObject {
public:
    struct Draft {
        static std::string newOperation();    // a random UUID
        static std::string currentZone();     // the Mac's time zone identifier now
        static std::string defaultLaterText();

        std::string text;
        std::string kind = "inbox";          // "inbox", "today", "someday", "idea"
        std::string askID;                   // the task it belongs to, "" for none
        std::string operation = newOperation();         // id of the create request
        std::string updateOperation = newOperation();   // id of a "someday" capture's move to no date
        std::string timezone = currentZone();           // sent with a "today" capture
        std::string laterText = defaultLaterText();     // a "someday" capture's condition
        std::optional<std::string> subtaskID;
        bool started = false;                // a save attempt of this draft has begun
        std::optional<std::string> scope;    // the board account of the first attempt
        std::optional<double> attemptedAt;   // seconds since 1970 of the first attempt
        std::optional<std::string> ideaID;
        std::optional<std::string> outcome;  // "unknown", "confirmed", "rejected"

        bool operator==(const Draft&) const = default;
        // attemptedAt travels as seconds since 2001-01-01 UTC; absent optionals are left out.
        platform::base::Json encode() const;
        // None when a required key is missing or of the wrong type.
        static std::optional<Draft> decode(const platform::base::Json& v);
    };

    // A persisting model loads run/vond-capture.json and run/vond-capture-recovery.json and writes them; another
    // keeps everything in memory. Board and follow-up default to the process-wide ones.
    explicit VondCaptureModel(bool persisting = true, VondAsksModel* asks = nullptr, VondBoardCapture* follow = nullptr);
    ~VondCaptureModel() override;

    const bool persisting;
    // Every assignment, from any code, reaches the draft file.
    platform::observe::Published<Draft> draft{this};
    platform::observe::Published<std::vector<Draft>> parked{this};   // set-aside attempts, oldest first
    platform::observe::Published<bool> saving{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};

    // Queues the draft file's write, done off the main thread (the same draft is written once); failures are
    // silent.
    void persist();
    // Waits until the queued draft writes are on disk.
    static void flushDraftWrites();
    // Runs on the writing thread before each draft write, with the bytes (tests).
    static void setBeforeDraftWriteForTesting(std::function<void(const std::string& bytes)> hook);
    // Saves the draft; done(true) when the board confirmed it and the draft was replaced by a fresh one. The
    // request runs on its own: whoever asked may go away, the result still lands in the draft it belongs to.
    void save(std::function<void(bool confirmed)> done = {});
    // Parks a started attempt and starts a new draft (keeping text, kind and task with editAsNew). False when
    // refused or when the recovery file could not be written (then nothing changed).
    bool setAside(bool editAsNew);
    // Takes a parked attempt back as the draft; the current draft is parked when it has text.
    void resume(const std::string& operation);
    // Looks on the board whether the current attempt arrived; a fresh draft when it did.
    void checkSaved(std::function<void()> done = {});
    // Parks an attempt made outside the draft (Services, the capture intent) before its request goes out, or
    // drops it once its outcome is known. False when the recovery file could not be written.
    bool recordDirect(const Draft& attempt);
    void forgetDirect(const std::string& operation);
    // The attempt of a direct save of this text under this account: a parked one whose outcome is still unknown
    // (so a repeat reuses its operation id), else a new one, recorded. None when it could not be recorded.
    std::optional<Draft> directAttempt(const std::string& text, const std::string& scope);

    // Operation of the save in flight, if any.
    const std::optional<std::string>& inFlight() const { return m_inFlight; }

    static std::string draftPath();      // run/vond-capture.json
    static std::string recoveryPath();   // run/vond-capture-recovery.json
    static constexpr size_t kMaxUnits = 2000;
    static constexpr double kCheckAfter = 2505600;   // 29 days after the first attempt
    static constexpr double kRequestTimeLimit = 60;  // a service that never answers ends the save as unknown

    VondAsksModel& asks;
    VondBoardCapture& follow;

private:
    bool writeParked(const std::vector<Draft>& list);
    void loadParked();
    void finish(const std::string& operation, bool retry, std::optional<std::string> failure, bool definite,
                std::function<void(bool)> done);
    void afterCreate(const std::string& operation, bool retry, std::function<void(bool)> done);
    void confirm(const std::string& operation, std::function<void(bool)> done);
    bool m_loading = true;
    std::optional<std::string> m_inFlight;
    platform::observe::Cancellable m_persistOnEdit;
};

}  // namespace mv
