#pragma once
// Claims operation files from the inbox and runs the operation kernel on them, one at a time.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::loop {
class Process;
}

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

    InboxRunner();
    ~InboxRunner() override;

    // Creates the inbox folder, recovers stale claims, watches the folder and scans it; once.
    void start();
    bool started() const { return m_started; }
    void stop();
    static std::string inboxDir();

    // Runs the kernel on one queued task, as a scan does with the oldest: claims <id>.json, starts the kernel
    // on the claim with its output in <id>.log, and answers the task when the kernel ends (or at once when it
    // cannot start). Nothing happens when the claim fails.
    void launch(const std::string& id);
    // Writes <id>.result.json from the kernel's log and renames the claim to <id>.done.json.
    void finish(const std::string& id, std::optional<double> startedAt, int exitCode,
                const std::optional<std::string>& reason);
    // The JSON object the kernel's output ends with (one line, or spread over lines from one starting with
    // "{"); none when anything else follows it, the text is no UTF-8, or there is none.
    static std::optional<platform::base::Json> lastJSONObject(const std::string& text);

private:
    bool m_started = false;
    std::optional<std::optional<std::string>> m_node;   // the script runtime, once looked up
    std::unique_ptr<platform::loop::Process> m_process;
    int m_log = -1;
};

}  // namespace mv
