#pragma once
// The small floating card that clings to the bottom of System Settings while the person grants a permission:
// opens the privacy pane, follows the System Settings window as it moves, closes itself once the grant is seen
// (bringing the application's window back), and gives up when System Settings never shows or is closed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "main/Settings/GrantHelperLayout.hpp"
#include "platform/appkit/Geometry.hpp"
#include "platform/loop/Timer.hpp"

namespace platform::appkit { class Panel; class FirstMouseHostingView; }
namespace platform::desktop { struct WindowInfo; }

namespace mv {

class GrantHelper {
public:
    static GrantHelper& shared();

    void show(const std::string& pane, const std::string& title, std::function<bool()> granted);
    void hide();

    GrantHelperLayout layout;
    std::shared_ptr<platform::appkit::Panel> panel;
    platform::loop::Timer follow, grantCheck;
    std::function<bool()> granted = [] { return false; };
    double shownAt = 0;
    bool sawSettings = false;
    std::optional<uint32_t> settingsWindow;
    std::optional<platform::appkit::Rect> lastFrame;
    int stillFrames = 0;
    long frameCount = 0;
    double lastSearch = -1e300;
    std::optional<std::pair<double, platform::appkit::Size>> fitted;
    int searches = 0;   // full window-list searches so far (tests)

    void place();
    void grantStep();
    std::optional<platform::appkit::Rect> settingsFrame();
    // A window-list entry's bounds in screen coordinates (bottom left, y up); none for 200 points wide or less.
    static std::optional<platform::appkit::Rect> frame(const platform::desktop::WindowInfo& entry);

    static constexpr double kFollowInterval = 1.0 / 60, kGrantInterval = 0.5, kSearchEvery = 0.25, kGiveUp = 8;

private:
    GrantHelper() = default;
    std::shared_ptr<platform::appkit::FirstMouseHostingView> m_host;
};

}  // namespace mv
