#pragma once
// The wait line: messages typed for a busy session, kept in run/vond-wait.json and typed into the session as
// soon as the session list reports it "ended"; each send's result is followed every second while one is out.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class LocalSessionsModel;
struct FrontierSession;

class VondWaitLine final : public platform::observe::ObservableObject {
public:
    struct Item {
        enum class State { queued, sending, sent, failed };
        std::string id;           // lower-case UUID
        std::string sessionKey;   // the session's id in the session list
        std::string title;
        std::string text;         // trimmed
        double at = 0;            // seconds since 1970, when it was queued
        State state = State::queued;
        std::optional<std::string> task;     // the inbox request, once sending
        std::optional<double> until;         // when a sent item goes
        std::optional<double> sendingSince;  // when its request was written
        bool operator==(const Item&) const = default;

        static const char* word(State s);
        static std::optional<State> stateOf(const std::string& word);
        // "at" and "until" in milliseconds since 1970; the sending time as "since".
        platform::base::Json encode() const;
        static std::optional<Item> decode(const platform::base::Json& v);
    };

    // The process-wide wait line, on its file.
    static VondWaitLine& shared();
    explicit VondWaitLine(bool persisting);
    ~VondWaitLine() override;

    platform::observe::Published<std::vector<Item>> items{this};   // oldest first
    const std::optional<std::string> file;
    // Whether Agent Use is on; read at each queueing and each tick.
    std::function<bool()> agentUse;

    bool add(const std::string& text, const FrontierSession& session);
    std::vector<Item> itemsFor(const std::string& sessionKey) const;
    void cancel(const std::string& id);
    void watch(LocalSessionsModel& sessions);
    void tick(LocalSessionsModel& sessions);
    void save();
    bool ticking() const { return m_timer.isValid(); }

    static std::string path();       // run/vond-wait.json
    static std::string badPath();    // where a file that is no JSON list is moved aside
    static constexpr double kExpiry = 43200;     // 12 hours for a message that never went out
    static constexpr double kSentShown = 8;
    static constexpr double kNoAnswer = 600;     // a send without a result for ten minutes has failed
    static constexpr size_t kMaxUnits = 8000;

private:
    void load();
    platform::observe::Cancellable m_bag;
    platform::loop::Timer m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
