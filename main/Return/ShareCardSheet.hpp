#pragma once
// The share card's sheet: a shape picker, the scaled card, "Save Image…" (a save panel for a PNG file) and
// "Share…" (the sharing-service picker under the button).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Return/ShareCardArt.hpp"
#include "platform/appkit/SharingServicePicker.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// The view under the Share button, against which the picker is shown; counts a chosen service.
class ShareAnchor final : public platform::appkit::SharingServicePickerDelegate {
public:
    std::weak_ptr<platform::ui::PlatformView> view;
    void didChooseSharingService(const std::optional<platform::appkit::SharingService>& service) override;
};

struct ShareAnchorView {
    std::shared_ptr<ShareAnchor> anchor;
    std::shared_ptr<platform::ui::PlatformView> makeView(platform::ui::Context& ctx) const;
    void updateView(platform::ui::PlatformView& view, platform::ui::Context& ctx) const;
};

struct ShareCardSheet {
    ShiftRecord record;
    bool longest = false;

    // The sheet's own state, as its buttons change it.
    struct Sheet {
        ShareFormat format;
        std::shared_ptr<ShareAnchor> anchor;
        std::function<void(std::optional<std::string>)> setError = [](std::optional<std::string>) {};
    };

    static std::string failure();
    // "Mirravel-" + the return date (yyyy-MM-dd, local) + ".png".
    std::string fileName() const;
    void save(const Sheet& sheet) const;
    void share(const Sheet& sheet) const;
    // The card written to this user's private temporary folder, or none.
    std::optional<std::string> file(const Sheet& sheet) const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
