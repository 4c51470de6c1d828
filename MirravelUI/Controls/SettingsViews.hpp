#pragma once
// The Settings window's shared row label, tab banner, toned value and the panels' card surface.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct SettingsLabel {
    std::string title;
    std::optional<std::string> detail;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const SettingsLabel&) const = default;
};

struct SettingsBannerAction {
    std::string title;
    std::function<void()> run;
};

struct SettingsBanner {
    std::string title;
    std::optional<std::string> detail;
    std::optional<SettingsBannerAction> action;
    std::optional<StateKind> kind;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

enum class StatusTone { ok, todo, attention, neutral };

struct ToneValue {
    std::string text;
    StatusTone tone = StatusTone::neutral;
    // The glyph a tone leads with, if any.
    static std::optional<StateKind> glyph(StatusTone tone);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ToneValue&) const = default;
};

// The rounded card of the panels' bubbles: view.modifier(Surface{14}).
struct Surface {
    double radius = 14;
    platform::ui::View operator()(const platform::ui::View& content) const;
};

}  // namespace mv
