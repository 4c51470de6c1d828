#pragma once
// The handover: each return of the person becomes a shift of the shift log; one shift is current for the float's
// card; the model fetches from the sync service what happened meanwhile (a live briefing window for a plain
// absence, the stored sitrep of a return from Wild or Sleep, with retries) and writes it back into the shift.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/Sync/VondMode.hpp"
#include "main/Records/ShiftLog.hpp"
#include "main/Return/VondSitrep.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::base {
class Defaults;
}

namespace mv {

class HandoverModel final : public platform::observe::ObservableObject {
public:
    using Call = std::function<void(const std::string& method, const platform::base::Json& params,
                                    std::function<void(VondContent::Result)> done)>;
    static constexpr double kSameReturn = 1800;
    static constexpr double kLookBack = 3600;
    static constexpr double kLookBackLimit = 604740;
    static constexpr double kStoredTolerance = 2.0;
    static constexpr double kMatchTolerance = 120;

    static HandoverModel& shared();
    // Without a log, a new one over the standard user defaults.
    HandoverModel(std::shared_ptr<ShiftLog> log, platform::base::Defaults& defaults);
    ~HandoverModel() override;

    ShiftLog& log() { return *m_log; }
    const ShiftLog& log() const { return *m_log; }
    platform::observe::Published<std::optional<std::string>> currentID{this};
    platform::observe::Published<std::optional<double>> shownAt{this};
    platform::observe::Published<std::map<std::string, VondSitrep>> bodies{this};
    platform::observe::Published<std::set<std::string>> failed{this};
    platform::observe::Published<std::set<std::string>> loading{this};
    const std::set<std::string>& frozen() const { return m_frozen; }
    bool attempting(const std::string& id) const { return m_attempts.count(id) != 0; }

    std::function<void(const std::string& key)> openSession;
    Call call;
    platform::loop::Queue worker = platform::loop::Queue::global(platform::loop::Qos::userInitiated);   // reads large replies
    std::function<double()> now;
    std::function<void(const ShiftRecord&)> onShown = [](const ShiftRecord&) {};
    std::function<void(const std::string& before, const std::string& after)> onHeadChanged =
        [](const std::string&, const std::string&) {};
    std::vector<double> retryDelays{1.5, 4, 10, 30};

    std::optional<ShiftRecord> current() const;

    void cameBack(double since, double at, const std::optional<VondMode>& mode);
    void modeChanged(const std::optional<VondMode>& mode, const std::optional<VondMode>& previous, bool personHere);
    void retry(const std::string& id);
    void detail(const std::string& id);
    void match(const std::vector<VondSitrep>& sitreps);
    void goToSession();
    std::optional<std::string> anchorKey(const ShiftRecord& record) const;

    static std::optional<HandoverCounts> counts(const platform::base::Json* value);
    static std::optional<HandoverStop> stop(const platform::base::Json* value);

private:
    struct Attempt;
    void open(ShiftRecord record, bool seen, std::optional<double> frozenTo);
    void load(const std::string& id, bool frozen, std::optional<double> expectedTo);
    void attempt(std::shared_ptr<Attempt> a, size_t index);
    void read(const std::string& id, bool frozen, std::optional<double> expectedTo, std::function<bool()> live,
              std::function<void(bool)> answer);
    bool adoptFrozen(std::optional<VondSitrep> sitrep, const std::string& id, const std::optional<std::string>& asked,
                     std::optional<double> expectedTo);
    void adoptWindow(platform::base::Json window, const std::string& id);
    void setCounts(const std::string& id, const std::function<void(ShiftRecord&)>& change);

    std::shared_ptr<ShiftLog> m_log;
    platform::base::Defaults& m_defaults;
    std::set<std::string> m_frozen;
    std::map<std::string, std::shared_ptr<Attempt>> m_attempts;
    std::map<std::string, std::string> m_bodyRead;   // the latest live body being read for each shift
    platform::observe::Cancellable m_logChanges;
    std::shared_ptr<HandoverModel*> m_self;
};

}  // namespace mv
