#pragma once
// The widget's timeline provider: the built-in sample for placeholders and the gallery, else the glance file,
// one entry a timeline, reloaded 900 s later (or sooner, when the application asks).
#include "glimpet/VondEntry.hpp"
#include "platform/ui/Widget.hpp"

namespace mv {

class VondProvider {
public:
    using Context = platform::ui::TimelineProviderContext;
    static constexpr double reloadAfter = 900;

    // Made the first time it is needed, dated then, and kept for the life of the process.
    static const VondGlance& sample();

    VondEntry placeholder(const Context& context) const;
    // The gallery's preview shows the sample; any other snapshot the file.
    VondEntry snapshot(const Context& context) const;
    platform::ui::Timeline<VondEntry> timeline(const Context& context) const;
};

}  // namespace mv
