#include "main/Settings/PermissionsModel.hpp"

#include "platform/desktop/Desktop.hpp"

namespace mv {

bool PermissionsModel::canRunTasks() const {
    const auto& d = driver.get();
    return accessibility.get() && (screenRecording.get() || (d && d->screenRecording));
}

bool PermissionsModel::allGranted() const {
    const auto& d = driver.get();
    return accessibility.get() && screenRecording.get() && d && d->accessibility && d->screenRecording;
}

void PermissionsModel::refresh(bool includeDriver) {
    ++refreshes;
    if (includeDriver) ++driverRefreshes;
    // The application's own grants, as the desktop records them.
    auto& desk = platform::desktop::Desktop::shared();
    accessibility.setIfChanged(desk.accessibilityTrusted());
    screenRecording.setIfChanged(desk.screenCaptureAllowed());
}

void PermissionsModel::confirmScreenCaptureIfDue(std::optional<double>, bool) { ++confirmChecks; }

void PermissionsModel::driverCheckFinished(std::optional<DriverStatus> status, std::optional<std::string> error) {
    driver.set(status);
    driverError.set(error);
    driverChecks.set(driverChecks.get() + 1);
}

}  // namespace mv
