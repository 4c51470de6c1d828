#pragma once
// The observable mirror of the Mac settings file for the views. Follows the file by watching the run/
// folder and polling every 2 s, so that another process's change shows without a restart.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main/Sync/MacConfigStore.hpp"
#include "platform/loop/FileWatch.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class MacConfigModel final : public platform::observe::ObservableObject {
public:
    // Publishes each value that differs (the scope model follows mirrorDays through it).
    void applyValues(const MacConfigStore::Values& values) { apply(values); }
    // The one instance, created on first use (main thread).
    static MacConfigModel& shared();

    platform::observe::Published<bool> agentUse{this, true};
    platform::observe::Published<bool> autoCover{this, true};
    platform::observe::Published<int64_t> mirrorDays{this, 7};
    platform::observe::Published<bool> reports{this, true};
    platform::observe::Published<int64_t> revision{this, 0};
    // A file stands there that could not be read: Agent Use shows off, and nothing rewrites it until the
    // person changes a setting.
    platform::observe::Published<bool> unreadable{this, false};

    // The person's changes that could not be written yet: kept, tried again at every poll until they land, and
    // read as not saved meanwhile (the switches show what the file holds).
    struct Pending {
        std::optional<bool> agentUse, autoCover, reports;
        bool empty() const { return !agentUse && !autoCover && !reports; }
        bool operator==(const Pending&) const = default;
    };
    platform::observe::Published<Pending> pending{this, Pending{}};
    // Why the last write failed (plain English from the store), while changes are pending.
    platform::observe::Published<std::optional<std::string>> saveError{this, std::nullopt};
    // The page's line for a failed write, in the interface language.
    static std::string saveErrorLine(const std::string& why, bool zh);

    void setAgentUse(bool on);
    void setAutoCover(bool on);
    void setReports(bool on);
    void reload();

    // Usage reports when the person has not chosen: off in the listed regions, else on.
    static bool reportsByRegion();

    // Tests: a model of its own (the shared one lives for the process), watching the current run/ folder.
    static std::unique_ptr<MacConfigModel> makeForTesting();
    ~MacConfigModel() override;

    static constexpr double kPollInterval = 2.0;
    // Whether a folder event may mean the settings file changed: one that names it, the folder's own, or lost
    // events.
    static bool concernsFile(const platform::loop::FileEvent& e);

private:
    MacConfigModel();
    void apply(const MacConfigStore::Values& values);
    void apply(const MacConfigStore::Reading& reading);
    void start();
    void change(const std::function<void(Pending&)>& want);
    void writePending();
    void writePending(const Pending& p);

    platform::loop::FileWatch m_watcher;
    platform::loop::Timer m_timer;
    std::shared_ptr<MacConfigModel*> m_self;
};

}  // namespace mv
