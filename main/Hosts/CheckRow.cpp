#include "main/Hosts/CheckRow.hpp"

#include "main/Hosts/HostViewKit.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace ui = platform::ui;

std::string CheckRow::stateText(const std::string& state) {
    if (state == "ok") return WordingLanguage::pick("通过", "Passed");
    if (state == "failed") return WordingLanguage::pick("没通过", "Failed");
    return WordingLanguage::pick("没检查", "Not run");
}

StatusTone CheckRow::tone(const HostToolsModel::Check& check) {
    // Informational checks only inform: even a failed one is no alarm.
    if (HostToolsModel::informational().count(check.id)) return StatusTone::neutral;
    if (check.state == "ok") return StatusTone::ok;
    if (check.state == "failed") return StatusTone::attention;
    return StatusTone::todo;
}

ui::View CheckRow::body(ui::Context& ctx) const {
    WordingLanguage speak(shellChinese(ctx));
    return hostkit::labelled(ui::View(SettingsLabel{HostToolsModel::checkName(check, host), HostToolsModel::checkDetail(check, host)})
                                 .padding(ui::Edge::leading, 18),
                             ToneValue{stateText(check.state), tone(check)})
        .accessibilityIdentifier("check-" + check.id);
}

namespace {

UI_PREVIEW("CheckRow/states", ui::Size{520, 0}, [] {
    using C = HostToolsModel::Check;
    return ui::VStack(ui::HAlign::leading, 10,
                      {CheckRow{C{"config_registered", "ok", std::nullopt, std::nullopt, {}}, "Codex"},
                       CheckRow{C{"host_lists_server", "failed", std::nullopt, std::nullopt, {}}, "Codex"},
                       CheckRow{C{"skill_trigger", "failed", std::nullopt, std::string("guidance_changed"),
                                  {{"passed", "9"}, {"total", "10"}}}, "Codex"},
                       CheckRow{C{"native_identity", "not_run", std::nullopt, std::nullopt, {}}, "Codex"}})
        .padding(16);
});

}  // namespace

}  // namespace mv
