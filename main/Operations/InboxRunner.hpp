#pragma once
// Claims operation files from the inbox and runs the operation kernel on them, one at a time.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class InboxRunner final : public platform::observe::ObservableObject {
public:
    struct Active {
        std::string id;
        int32_t pid = 0;
        double startedAt = 0;
        std::string name;
        bool adopted = false;
        bool stopRequested = false;
        bool operator==(const Active&) const = default;
    };

    platform::observe::Published<std::optional<Active>> active{this};
    platform::observe::Published<std::vector<std::string>> queued{this};
    platform::observe::Published<std::optional<std::string>> lastError{this};

    // Hooks filled by the shell.
    std::function<bool()> canStart = [] { return false; };
    std::function<void()> onBlocked = [] {};
    std::function<std::map<std::string, std::string>()> extraEnvironment = [] { return std::map<std::string, std::string>(); };

    // Creates the inbox folder, recovers stale claims, watches the folder and scans it; once.
    void start();
    bool started() const { return m_started; }
    void stop();
    static std::string inboxDir();

private:
    bool m_started = false;
};

}  // namespace mv
