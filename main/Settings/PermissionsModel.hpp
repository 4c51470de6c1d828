#pragma once
// The system permissions of the application and of the driver helper.
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class PermissionsModel final : public platform::observe::ObservableObject {
public:
    // The driver helper's own grants, as its permissions check reports them.
    struct DriverStatus {
        bool accessibility = false;
        bool screenRecording = false;
        bool operator==(const DriverStatus&) const = default;
    };

    platform::observe::Published<bool> accessibility{this, false};
    platform::observe::Published<bool> screenRecording{this, false};
    platform::observe::Published<bool> captureDialogOpen{this, false};
    platform::observe::Published<std::optional<DriverStatus>> driver{this};
    platform::observe::Published<std::optional<std::string>> driverError{this};
    // Counts the driver checks that finished (each publishes driver and driverError).
    platform::observe::Published<int> driverChecks{this, 0};

    // The application holds Accessibility and Screen Recording is available to it or to the driver helper.
    bool canRunTasks() const;
    // The application's Accessibility, its Screen Recording and both grants of the driver helper.
    bool allGranted() const;
    // Re-reads the application's grants; with includeDriver also the driver helper's check, at most every 1.5 s.
    void refresh(bool includeDriver);
    int refreshes = 0, driverRefreshes = 0;
    void confirmScreenCaptureIfDue(std::optional<double> userActiveAt, bool busy);
    int confirmChecks = 0;
    // Reports a finished driver check (the check itself, and tests).
    void driverCheckFinished(std::optional<DriverStatus> status, std::optional<std::string> error);
};

}  // namespace mv
