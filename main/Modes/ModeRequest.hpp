#pragma once
// One asker of mode changes: writes run/mode-request.json and waits for the answer with its id in
// run/mode-result.json (read at once, then every 200 ms, giving up after 100 reads).
//
// The request file has one writer at a time across the application: a send while another asker's request is
// on its way waits its turn and writes only when that one has its answer or gave up, so no asker's file is
// ever replaced under it. Only the menu's direct Build takes the place of what is pending, and says so to
// those it replaced.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ModeRequest final : public platform::observe::ObservableObject {
public:
    struct Last {
        std::string mode;
        std::optional<double> wakeAt;          // seconds since 1970
        std::optional<int> startInMinutes;
        platform::base::Json fields = platform::base::Json::object();
    };
    using Done = std::function<void(bool ok)>;

    ModeRequest() = default;
    ~ModeRequest() override;
    ModeRequest(const ModeRequest&) = delete;
    ModeRequest& operator=(const ModeRequest&) = delete;

    platform::observe::Published<bool> sending{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};
    std::optional<platform::base::Json> data;   // the "data" object of the latest success
    std::optional<Last> last;                   // the latest send started; never cleared

    // done(true) when the service switched; false with `error` worded, or at once (nothing changed) while
    // this asker is already sending. onQueued runs once, right after the request file was written.
    void send(const std::string& mode, std::optional<double> wakeAt, std::optional<int> startInMinutes,
              platform::base::Json fields, std::function<void()> onQueued, Done done);
    void send(const std::string& mode, Done done) {
        send(mode, std::nullopt, std::nullopt, platform::base::Json::object(), {}, std::move(done));
    }
    // Ends the send quietly: done(false), no error.
    void cancel();

    // The menu's Build: written at once with a fresh id, not awaited; every asker still pending or waiting
    // ends with the replaced text. False when the file could not be written.
    static bool supersedeWith(const std::string& mode);

    // How many reads a send makes before it gives up, and the pause between them.
    static constexpr int kLooks = 100;
    static constexpr double kPause = 0.2;

private:
    void begin();
    void look();
    void finish(bool ok, std::optional<std::string> failure);
    static void next();

    enum class Phase { idle, waitingTurn, writing, polling };
    Phase m_phase = Phase::idle;
    std::string m_id;
    int m_tries = 0;
    Done m_done;
    std::function<void()> m_onQueued;
    std::unique_ptr<platform::base::WatchedFile> m_result;
    platform::loop::Task m_wait;

    static ModeRequest* s_writer;                 // whose request the file holds now
    static std::deque<ModeRequest*> s_waiting;    // askers waiting their turn, in order
};

}  // namespace mv
