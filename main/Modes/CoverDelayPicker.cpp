#include "main/Modes/CoverDelayPicker.hpp"

#include <algorithm>
#include <cmath>

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/Stored.hpp"

namespace mv {

namespace ui = platform::ui;

std::string CoverDelayPicker::label(double x, bool zh) {
    if (!std::isfinite(x) || x <= 0) return zh ? "自动" : "Automatic";
    if (x >= 3600 && std::fmod(x, 3600) == 0 && x < 1e15) {
        auto h = static_cast<long long>(x / 3600);
        return std::to_string(h) + (zh ? " 小时" : " hr");
    }
    double m = std::round(std::min(std::max(x, 120.0), 1e15) / 60);
    return std::to_string(static_cast<long long>(m)) + (zh ? " 分钟" : " min");
}

double CoverDelayPicker::shown(double stored) {
    if (!std::isfinite(stored) || stored <= 0) return 0;
    // As the guard counts it (at least 2 minutes, at most its largest delay), to the whole minute it is shown in.
    return std::round(std::clamp(stored, 120.0, kLongest) / 60) * 60;
}

std::vector<double> CoverDelayPicker::options(double stored) {
    std::vector<double> out{0, 300, 600, 900, 1800, 3600};
    const double value = shown(stored);
    if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
    return out;
}

ui::View CoverDelayPicker::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto& store = defaults ? *defaults : platform::base::Defaults::standard();
    auto seconds = ui::storedDouble(ctx, kKey, 0, store);
    const double stored = shown(seconds.get());
    std::vector<std::pair<std::string, ui::View>> choices;
    auto tagOf = [](double v) {
        std::string t = std::to_string(static_cast<long long>(std::llround(std::clamp(v, -1e15, 1e15))));
        return t;
    };
    for (double v : options(stored)) choices.emplace_back(tagOf(v), ui::Text(label(v, zh)).lineLimit(1).fixedSize());
    ui::Binding<std::string> selection(
        [seconds, stored, tagOf] { return tagOf(stored); },
        [seconds](std::string tag) {
            try {
                seconds.set(std::stod(tag));
            } catch (...) {
            }
        });
    std::optional<std::string> detail;
    if (stored <= 0) detail = zh ? "跟随系统，无锁屏时间则 10 分钟" : "Follows macOS, or after 10 min";
    return ui::HStack(ui::VAlign::center, 12,
                      {ui::View(SettingsLabel{zh ? "什么时候遮" : "When to cover", detail}), ui::Spacer(),
                       ui::Picker(zh ? "什么时候遮" : "When to cover", selection, std::move(choices), "menu")
                           .accessibilityIdentifier("coverDelay.picker")})
        .accessibilityIdentifier("coverDelay");
}

namespace {

ui::View coverDelayPreview(double stored) {
    static platform::base::Defaults previewDefaults("app.mirravel.preview.coverdelay");
    previewDefaults.setDouble(CoverDelayPicker::kKey, stored);
    return ui::view(CoverDelayPicker{&previewDefaults}).padding(16);
}

}  // namespace

UI_PREVIEW("CoverDelayPicker/automatic", ui::Size{640, 0}, [] { return coverDelayPreview(0); });
UI_PREVIEW("CoverDelayPicker/a stored 90 min", ui::Size{640, 0}, [] { return coverDelayPreview(5400); });
UI_PREVIEW("CoverDelayPicker/a stored 10^12 s", ui::Size{640, 0}, [] { return coverDelayPreview(1e12); });

}  // namespace mv
