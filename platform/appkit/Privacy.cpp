#include "platform/appkit/Privacy.hpp"

#include "platform/desktop/Desktop.hpp"

namespace platform::appkit::Privacy {

std::optional<bool> accessibilityTrustedIfRead() {
    try {
        return desktop::Desktop::shared().accessibilityTrusted();
    } catch (const desktop::DesktopUnavailable&) {
        return std::nullopt;
    }
}

std::optional<bool> screenCapturePreflightIfRead() {
    try {
        return desktop::Desktop::shared().screenCaptureAllowed();
    } catch (const desktop::DesktopUnavailable&) {
        return std::nullopt;
    }
}

bool accessibilityTrusted() { return accessibilityTrustedIfRead().value_or(false); }
bool screenCapturePreflight() { return screenCapturePreflightIfRead().value_or(false); }

std::optional<std::string> reset(const std::string& service, const std::string& bundleId) {
    try {
        std::string error;
        if (desktop::Desktop::shared().call("privacy.reset", base::Json{{"service", service}, {"bundleId", bundleId}}, &error))
            return std::nullopt;
        return error.empty() ? std::string("the reset tool failed") : error;
    } catch (const desktop::DesktopUnavailable& e) {
        return std::string(e.what());
    }
}

}  // namespace platform::appkit::Privacy
