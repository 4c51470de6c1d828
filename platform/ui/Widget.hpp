#pragma once
// The desktop widget runtime's shapes, as the widget host lays a widget out: the families and their sizes, a
// timeline of entries with its reload policy, what the host tells a provider, and the container the content
// sits in (margins and a background drawn in the family's rounded shape).
#include <vector>

#include "platform/ui/View.hpp"

namespace platform::ui {

enum class WidgetFamily { systemSmall };

// In points, as the desktop shows them: the small family is 170 × 170.
Size widgetSize(WidgetFamily family);
inline constexpr double widgetCornerRadius = 22;
// The margins the container keeps between its edge and the content.
inline constexpr double widgetContentMargin = 16;

// When the host asks the provider for a new timeline.
struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    double date = 0;   // wall time, seconds since 1970 (after only)
    static TimelineReloadPolicy after(double date) { return {Kind::after, date}; }
    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, 0}; }
    static TimelineReloadPolicy never() { return {Kind::never, 0}; }
    bool operator==(const TimelineReloadPolicy&) const = default;
};

template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// What the host tells the provider: the family drawn, and whether it draws for the widget gallery.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool isPreview = false;
    Size displaySize() const { return widgetSize(family); }
};

// The platform's fill styles; a widget's container background is usually the tertiary one.
ShapeStyle fillTertiary();

// The widget's content inside its container: the content margins, then the background filling the
// family's rounded shape over the desktop's window colour. Kind "WidgetContainer" in the resolved tree.
View containerBackground(View content, const ShapeStyle& background);

}  // namespace platform::ui
