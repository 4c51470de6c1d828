#pragma once
// The capture service and the per-session object that keeps one window of its target captured.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "handrel/Elements.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

class BackgroundCaptureIndicator {
public:
    explicit BackgroundCaptureIndicator(const std::string& appID);  // throws InputFailure
    // Chooses the window and keeps it captured; the refresh reply. Throws InputFailure or DesktopRefusal.
    platform::base::Json refresh();
    platform::base::Json holdFocus();
    void stop();

    std::optional<uint64_t> stream;
    std::optional<uint32_t> windowID;
    bool holdsFocus = false;
    platform::desktop::RunningApp app;

    // The stream of a window: at most 640 pixels on its longer side, at least 2 on each.
    static platform::desktop::CaptureRequest configuration(const platform::desktop::ShareableWindow& window);

private:
    platform::base::Json reply() const;
};

void captureServiceCommand(const std::vector<std::string>& args);

}  // namespace mv
