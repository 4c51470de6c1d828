#pragma once
// One asker of mode changes: writes run/mode-request.json and waits for the answer with its id in
// run/mode-result.json (read at once, then every 200 ms, giving up after 100 reads).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ModeRequest final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<bool> sending{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};
    // The data object of the last successful result; cleared by every send.
    std::shared_ptr<const platform::base::Json> data;
    // done(true) when the service switched; false with `error` worded (or at once, false, while sending).
    void send(const std::string& mode, std::function<void(bool)> done);
    // The same with a wake time, a start delay and the caller's fields added to the request; `onQueued` runs
    // once the request is written.
    void send(const std::string& mode, std::optional<double> wakeAt, std::optional<int> startInMinutes,
              const platform::base::Json& fields, std::function<void()> onQueued, std::function<void(bool)> done);

private:
    void look(std::string id, int tries, std::function<void(bool)> done);
    platform::loop::Task m_wait;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
