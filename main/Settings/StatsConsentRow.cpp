#include "main/Settings/StatsConsentRow.hpp"

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Sync/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View StatsConsentRow::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    VondStatsConsentModel* m = model;
    std::vector<ui::View> rows;
    const auto line = m->valueLine(zh);
    if (m->showsSwitch()) {
        std::string detail = VondStatsConsentModel::detail(zh);
        if (line) detail = *line + "\n" + detail;
        auto on = ui::Binding<bool>([m] { return m->isOn(); }, [m](bool v) { m->toggle(v); });
        rows.push_back(ui::Toggle(ui::View(SettingsLabel{VondStatsConsentModel::title(zh), detail}), on).disabled(!m->canSwitch())
                           .accessibilityIdentifier("stats-consent"));
    } else {
        std::vector<ui::View> reading;
        if (line == std::optional<std::string>(VondStatsConsentModel::readingLine(zh)))
            reading = {ui::ProgressView().controlSize(ui::ControlSize::small), ui::Text(*line).foregroundStyle(ui::ShapeStyle::secondary())};
        rows.push_back(ui::HStack(ui::VAlign::center, 12,
                                  {ui::View(SettingsLabel{VondStatsConsentModel::title(zh), VondStatsConsentModel::detail(zh)})
                                       .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())),
                                   ui::HStack(ui::VAlign::center, 6, reading).fixedSize()})
                           .accessibilityIdentifier("stats-consent-reading"));
    }
    if (auto note = m->note(zh)) {
        auto text = ui::Text(note->text).font(ui::Font::callout()).fixedSize(false, true);
        std::vector<ui::View> row{(note->retry ? text.foregroundColor(MvColor::risk()) : text.foregroundStyle(ui::ShapeStyle::secondary()))
                                      .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))};
        if (note->retry)
            row.push_back(ui::Button(zh ? "重试" : "Retry", [m] { m->retry(); }).disabled(m->busy.get()).accessibilityIdentifier("stats-consent-retry"));
        rows.push_back(ui::HStack(ui::VAlign::center, 12, row).accessibilityIdentifier("stats-consent-note"));
    }
    auto row = ui::VStack(ui::HAlign::leading, 8, rows);
    if (!readsOnShow) return row;
    return row.task([m](ui::TaskHandle) { m->load(); });
}

}  // namespace mv
