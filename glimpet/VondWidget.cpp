#include "glimpet/VondWidget.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"
#include "glimpet/VondWidgetView.hpp"
#include "platform/base/Locale.hpp"

namespace mv {

namespace ui = platform::ui;

std::string VondWidget::description(MvLanguage language) {
    return language.pick("需要你和进行中的任务。", "Pending requests and asks in progress.");
}

MvLanguage VondWidget::lang() {
    auto languages = platform::base::Locale::preferredLanguages();
    return !languages.empty() && languages.front().rfind("zh", 0) == 0 ? MvLanguage::zh : MvLanguage::en;
}

MvLanguage VondWidget::lang(const std::optional<ui::Language>& hostLanguage) {
    if (!hostLanguage) return lang();
    return *hostLanguage == ui::Language::zh ? MvLanguage::zh : MvLanguage::en;
}

ui::View VondWidget::content(const VondEntry& entry) {
    return ui::containerBackground(ui::View(VondWidgetView{entry.glance}).environment(mvStillGlyphs, true),
                                   ui::fillTertiary());
}

}  // namespace mv
