#pragma once
// The widget's static configuration: its kind, names, family, and the content drawn for an entry.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "glimpet/VondEntry.hpp"
#include "platform/ui/Widget.hpp"

namespace mv {

struct VondWidget {
    static constexpr const char* kind = "vond";
    static std::string displayName() { return "Mirravel Vond"; }
    static std::string description(MvLanguage language);
    static std::vector<platform::ui::WidgetFamily> supportedFamilies() { return {platform::ui::WidgetFamily::systemSmall}; }

    // Chinese when the system's first preferred language begins with "zh", else English (also with none);
    // asked afresh on every use.
    static MvLanguage lang();
    // The language a host names (previews, tests) when it names one, else lang().
    static MvLanguage lang(const std::optional<platform::ui::Language>& hostLanguage);

    // The entry's glance in the widget view, glyphs still, on the container background.
    static platform::ui::View content(const VondEntry& entry);
};

}  // namespace mv
