#pragma once
// The system permissions of the application and of the driver helper: the two grants of each, the monthly
// Screen Recording re-confirmation the application raises itself, when the person was sent to System Settings,
// the reset of a grant and the relaunch a late grant needs. One instance for the process, main thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::base { class Defaults; }

namespace mv {

class PermissionsModel final : public platform::observe::ObservableObject {
public:
    // The raw values are the reset tool's service names and the privacy panes' suffixes.
    enum class Grant { accessibility, screenRecording };
    static std::string rawValue(Grant g) { return g == Grant::accessibility ? "Accessibility" : "ScreenCapture"; }

    struct CaptureCheck {
        enum class Kind { idle, asking, failed };
        Kind kind = Kind::idle;
        std::string message;   // failed: worded for the person
        bool operator==(const CaptureCheck&) const = default;
        static CaptureCheck failed(std::string m) { return {Kind::failed, std::move(m)}; }
    };
    // The driver helper's own grants, as its permissions check reports them.
    struct DriverStatus {
        bool accessibility = false;
        bool screenRecording = false;
        bool operator==(const DriverStatus&) const = default;
    };

    // Reads both application grants once; the dates come from the standard user defaults unless given.
    PermissionsModel();
    explicit PermissionsModel(platform::base::Defaults& defaults);
    ~PermissionsModel() override;

    platform::observe::Published<bool> accessibility{this, false};
    platform::observe::Published<bool> screenRecording{this, false};
    // The desktop could not be read at the last look: both grants are unknown (they keep the last values read, and
    // views show neither as on nor as off).
    platform::observe::Published<bool> grantsUnknown{this, false};
    platform::observe::Published<std::optional<DriverStatus>> driver{this};
    platform::observe::Published<std::optional<std::string>> driverError{this};
    platform::observe::Published<CaptureCheck> captureCheck{this};
    platform::observe::Published<bool> captureDialogOpen{this, false};
    platform::observe::Published<std::map<Grant, double>> askedAt{this};
    platform::observe::Published<std::optional<Grant>> resetting{this};
    // What the last reset's tool reported when it failed; none after one that worked.
    platform::observe::Published<std::optional<std::string>> resetError{this};
    // Why a relaunch could not start (the application then stays).
    platform::observe::Published<std::optional<std::string>> relaunchError{this};
    // Counts the driver checks that finished (each publishes driver and driverError).
    platform::observe::Published<int> driverChecks{this, 0};
    // Moves on 10.1 s after the person was sent to grant, so views ask maybeStale again.
    platform::observe::Published<int> staleTick{this, 0};

    bool driverRunning = false;
    // Reads both grants; one that cannot be read keeps its last value and makes them unknown.
    void readGrants();
    double lastDriverCheck = -1e300;
    double lastCaptureAsk = -1e300;

    bool screenRecordingEffective() const;
    bool needsRelaunch() const;
    bool canRunTasks() const;
    bool allGranted() const;
    std::optional<double> captureAnsweredAt() const;
    std::optional<double> captureQuietAt() const;
    bool captureConfirmed() const;
    bool captureDueSoon() const;
    // macOS 15 and later ask about once a month to confirm Screen Recording.
    static bool captureReconfirms();

    void refresh(bool includeDriver);
    void confirmScreenCaptureIfDue(std::optional<double> userActiveAt, bool busy);
    void confirmScreenCapture();
    void noteAsked(Grant g);
    bool maybeStale(Grant g, double now) const;
    void resetGrant(Grant g, std::function<void()> then);
    void relaunch();
    static bool systemDialogOpen();

    // Reports a finished driver check (the check itself, and tests).
    void driverCheckFinished(std::optional<DriverStatus> status, std::optional<std::string> error);

    int refreshes = 0, driverRefreshes = 0, confirmChecks = 0;

    // Tests that stand in for the helper themselves: while one lives, a check is marked running and never
    // started; the test ends it with driverCheckFinished.
    struct ManualDriverChecks {
        ManualDriverChecks();
        ~ManualDriverChecks();
    };

    // Limits: the helper's permission check, the capture probe, and the dialog watch after it.
    static constexpr double kDriverThrottle = 1.5, kDriverDeadline = 5.0, kProbeLimit = 60.0;
    static constexpr double kDialogFirstLook = 1.5, kDialogPoll = 0.3, kDialogWatch = 180.0;
    static constexpr double kMonth = 2592000, kDay = 86400, kThreeDays = 259200, kWeek = 604800, kSixHours = 21600;
    static constexpr double kStaleAfter = 10.0;

private:
    void startDriverCheck();
    void watchDialog(double deadline, bool seen);
    void probeFinished(std::optional<std::string> failure, bool dialogSeen);

    platform::base::Defaults& m_defaults;
    std::function<void()> m_cancelDriver, m_cancelProbe;
    std::shared_ptr<PermissionsModel*> m_self;
};

}  // namespace mv
