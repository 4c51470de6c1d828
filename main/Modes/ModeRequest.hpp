#pragma once
// One asker of mode changes: writes run/mode-request.json and waits for the answer with its id in
// run/mode-result.json (read at once, then every 200 ms, giving up after 100 reads).
#include <functional>
#include <optional>
#include <string>

#include "platform/loop/Task.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ModeRequest final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<bool> sending{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};
    // done(true) when the service switched; false with `error` worded (or at once, false, while sending).
    void send(const std::string& mode, std::function<void(bool)> done);

private:
    void look(std::string id, int tries, std::function<void(bool)> done);
    platform::loop::Task m_wait;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
