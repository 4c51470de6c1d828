#pragma once
// Re-reads what the sync service says about this Mac (its status file and a few files of the support
// directory) into one SyncSnapshot, publishes it only when it changed, and hands every reading to the
// glance export. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Sync/SyncSnapshot.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class SyncStatusModel final : public platform::observe::ObservableObject {
public:
    SyncStatusModel();
    ~SyncStatusModel() override;

    platform::observe::Published<SyncSnapshot> snapshot{this};
    // The sync service's last start-up error for the screens that show it (the delegate points it at the keeper).
    std::function<std::optional<std::string>()> daemonError = [] { return std::optional<std::string>(); };

    void refresh();
    // Refreshes at once and keeps refreshing every 2 s until stop(); a second start only refreshes.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isValid(); }

    // One reading of the files, without publishing.
    static SyncSnapshot read();

    static constexpr double kInterval = 2.0;
    // A larger status file counts as unreadable.
    static constexpr int64_t kStatusFileCap = 4 << 20;
    static constexpr double kGlancePendingSeconds = 3.0;

private:
    platform::loop::Timer m_timer;
    std::shared_ptr<SyncStatusModel*> m_self;
};

}  // namespace mv
