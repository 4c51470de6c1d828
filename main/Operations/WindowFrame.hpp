#pragma once
// The mark around the window being worked: a sand frame just outside its edges, in a panel that lets clicks
// through, and a badge at its top right, in a panel that takes them (for Stop). Rectangles are in screen
// coordinates (origin at the bottom left of the primary screen, y upward).
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/Geometry.hpp"
#include "platform/ui/Layer.hpp"

namespace platform::appkit {
class Panel;
class LayerView;
class FirstMouseHostingView;
}  // namespace platform::appkit

namespace mv {

class WindowFrame {
public:
    WindowFrame();
    ~WindowFrame();
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    // Frames the window and shows the badge; the same arguments again change nothing.
    void show(platform::appkit::Rect around, const std::string& label, const std::string& runId);
    // Fades both panels out, then orders them out.
    void hide();

    struct Shown {
        platform::appkit::Rect window;
        std::string label, runId;
        bool operator==(const Shown&) const = default;
    };
    const std::optional<Shown>& shown() const { return m_shown; }
    platform::appkit::Panel& panel() { return *m_panel; }
    platform::appkit::Panel& badgePanel() { return *m_badgePanel; }
    const std::shared_ptr<platform::ui::ShapeLayer>& outline() const { return m_outline; }
    platform::appkit::FirstMouseHostingView& badgeHost() { return *m_badgeHost; }

private:
    std::unique_ptr<platform::appkit::Panel> m_panel;
    std::shared_ptr<platform::ui::ShapeLayer> m_outline;
    std::unique_ptr<platform::appkit::Panel> m_badgePanel;
    std::shared_ptr<platform::appkit::FirstMouseHostingView> m_badgeHost;
    std::optional<Shown> m_shown;
    bool m_fading[2] = {false, false};   // the frame's panel, the badge's: a fade-out under way
    unsigned m_fades[2] = {0, 0};        // each fade counted, so only the latest one's end acts
    std::shared_ptr<WindowFrame*> m_self;   // fade-out completions hold this weakly
};

}  // namespace mv
