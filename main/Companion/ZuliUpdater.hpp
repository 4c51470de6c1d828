#pragma once
// Keeps the companion's pose package current: opens the installed one at start, checks 60 s after start and
// then daily, retries unsettled failures on a back-off, retries early on activation or a network that came
// back (never within 60 s of the last attempt), and records every outcome in the package folder's state file.
// A check or open still running at stop neither publishes nor schedules afterwards.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/Companion/ZuliKeyStore.hpp"
#include "main/Companion/ZuliVault.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/services/NetworkMonitor.hpp"

namespace mv {

namespace ZuliRetry {
bool settled(const std::string& code);
inline constexpr std::array<double, 4> backoff{120, 600, 3600, 21600};
double delayAfter(int64_t failures);
}  // namespace ZuliRetry

class ZuliUpdater {
public:
    using DescriptorOutcome = ZuliVault::Outcome<ZuliVault::Descriptor>;
    // The downloaded file's path, or a failure with its code.
    using DownloadOutcome = ZuliVault::Outcome<std::string>;

    static ZuliUpdater& shared();
    ZuliUpdater();

    std::function<void(std::function<void(DescriptorOutcome)>)> fetchDescriptor;
    std::function<void(const std::string& url, std::function<void(DownloadOutcome)>)> download;
    ZuliKeyStore keys;
    std::set<std::string> hosts;
    std::string dir;    // support/buddy/zuli
    std::string root;   // the open base / this process's id
    std::function<void()> opened;
    // Where hashing, decryption, unpacking, the removal of opened folders and the key store's calls run.
    platform::loop::Queue worker;
    // Where the network path monitor reports ("app.mirravel.vond.zuli.path"); it only hands work to main.
    platform::loop::Queue monitorQueue;
    // The default download's limits: a connect time-out, a low-speed limit (seconds under a byte a second), and
    // a total time, so that a server that trickles can never hold a check for ever.
    double downloadIdleTimeout = 60;
    double downloadTotalTimeout = 1800;

    void start();
    void stop();
    void check(double now);
    void nudge(double now);
    void heal(std::function<void()> done = {});
    void openInstalled(std::function<void()> done = {});
    void publish(const std::string& folder, const std::string& version, bool replacing);
    void schedule(double after);
    // The network path monitor's report.
    void networkPathChanged(bool satisfied);

    bool running = false;
    bool checking = false;
    bool opening = false;
    int64_t failures = 0;
    std::optional<double> lastAttempt;
    std::optional<std::string> publishedVersion;
    std::map<std::string, std::string> memoryKeys;
    std::optional<double> pendingCheckAt;   // when the pending timer fires, for tests and logs
    int starts = 0, stops = 0;

private:
    void finish(double now, const std::string& code, std::optional<std::string> installedVersion,
                std::optional<uint64_t> staleGeneration = std::nullopt);
    void afterDescriptor(double now, DescriptorOutcome outcome);
    void downloadAndInstall(double now, const ZuliVault::Descriptor& descriptor, const std::string& key,
                            const std::string& url);
    void keyStep(double now, const std::string& version, const std::string& key,
                 std::optional<std::string> installedVersion);
    ZuliVault::State state() const;
    // Opened folders are removed on the worker: one holds up to ten thousand files.
    void discard(const std::string& folder);
    void discardRoot();
    void dropLate(const std::string& folder);

    platform::loop::Timer m_timer;
    std::vector<platform::observe::Cancellable> m_observers;
    std::unique_ptr<platform::services::NetworkMonitor> m_monitor;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);   // what the monitor's reports hold weakly
    uint64_t m_generation = 0;   // bumped by stop: work of an earlier run neither publishes nor schedules
};

}  // namespace mv
