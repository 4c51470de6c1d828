#pragma once
// Which sessions sync to the phone: the scope the sync service has saved (scope.json), a draft the scope sheet
// edits, a measurement of every change of the draft after a short pause, and the save in two places (the sync
// service, then mirror_days of the Mac settings file). Main thread only; one instance for the process.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Json.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class MacConfigModel;

class ScopeModel final : public platform::observe::ObservableObject {
public:
    struct Phase {
        enum class Kind { loading, ready, saving, failed };
        // failed: what could not be done, with the command's error line when it gave one; worded when shown,
        // in the language of the view that shows it.
        enum class Reason { none, read, measure, save };
        Kind kind = Kind::loading;
        Reason reason = Reason::none;
        std::optional<std::string> error;
        bool explained = false;   // the error (or its absence) is explained after the reason
        bool operator==(const Phase&) const = default;
        bool is(Kind k) const { return kind == k; }
        std::string message(bool zh) const;
    };
    struct Saved {
        int64_t days = 7;
        std::set<std::string> apps;
        std::set<std::string> excluded;
        bool operator==(const Saved&) const = default;
    };
    struct Repo {
        std::string key, label, kind = "repo";
        int64_t sessions = 0;
        std::vector<std::string> apps;
        std::optional<double> lastActive;
        bool operator==(const Repo&) const = default;
    };
    struct Totals {
        int64_t sessions = 0;
        std::map<std::string, int64_t> byApp;
        int64_t events = 0, bytes = 0;
        bool operator==(const Totals&) const = default;
    };

    static const std::vector<std::string>& knownApps();   // claude, codex, cursor
    static constexpr double kSettle = 0.5;                // a draft change is measured after this pause
    static constexpr double kCommandLimit = 60;           // a command that has not answered by then failed

    // Follows the mirror days of the given settings model (the shared one by default).
    ScopeModel();
    explicit ScopeModel(MacConfigModel& config);
    ~ScopeModel() override;

    platform::observe::Published<Phase> phase{this};
    platform::observe::Published<std::optional<Saved>> saved{this};
    platform::observe::Published<std::vector<Repo>> repos{this};
    platform::observe::Published<std::optional<Totals>> totals{this};
    platform::observe::Published<bool> measuring{this, false};

    // The draft: each change of a value that differs starts a measurement (unless the loaded values go in).
    int64_t days() const { return m_days.get(); }
    const std::set<std::string>& apps() const { return m_apps.get(); }
    const std::set<std::string>& excluded() const { return m_excluded.get(); }
    void setDays(int64_t d);
    void setApps(std::set<std::string> a);
    void setExcluded(std::set<std::string> e);

    bool holdsDraft = false;
    int64_t generation = 0;
    bool loadedOnce() const { return m_loadedOnce.get(); }

    Saved draft() const;
    bool dirty() const;
    bool canSave() const;
    bool syncStarted() const;
    std::vector<int64_t> dayOptions() const;
    int64_t draftSessions() const;
    // The draft's arguments: --days, --apps, then each folder key to exclude as --exclude=<key>.
    std::vector<std::string> draftArguments() const;

    void load();
    void apply(std::optional<Saved> saved, Saved draft, const platform::base::Json& preview);
    void save(std::function<void()> then = {});
    void toggle(const Repo& repo);
    void setAll(bool included);

    // Tests: an answer that is in flight (a load, measurement or save still waiting for its command).
    bool inFlight() const { return m_inFlight > 0; }

private:
    void remeasure();
    void takePreview(const platform::base::Json& preview);
    void followMirrorDays(int64_t n);
    void failed(Phase::Reason reason, bool explained, std::optional<std::string> error = std::nullopt);

    MacConfigModel& m_config;
    platform::observe::Published<int64_t> m_days{this, 7};
    platform::observe::Published<std::set<std::string>> m_apps{this};
    platform::observe::Published<std::set<std::string>> m_excluded{this};
    platform::observe::Published<bool> m_loadedOnce{this, false};
    bool m_quiet = false;
    int m_inFlight = 0;
    platform::observe::Cancellable m_configWatch;
    std::shared_ptr<ScopeModel*> m_self;
};

}  // namespace mv
