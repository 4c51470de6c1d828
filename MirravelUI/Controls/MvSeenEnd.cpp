#include "MirravelUI/Controls/MvSeenEnd.hpp"

#include <optional>

namespace mv {

namespace ui = platform::ui;

namespace {

const ui::PreferenceKey<std::optional<ui::Anchor>>& seenEndKey() {
    static const ui::PreferenceKey<std::optional<ui::Anchor>> key{
        "mvSeenEnd", std::nullopt, [](std::optional<ui::Anchor>& v, const std::optional<ui::Anchor>& next) {
            if (next) v = next;
        }};
    return key;
}

}  // namespace

ui::View MvSeenEnd::last(const ui::View& part) {
    return part.anchorPreference(seenEndKey(), std::function<std::optional<ui::Anchor>(const ui::Anchor&)>(
                                                   [](const ui::Anchor& a) { return std::optional<ui::Anchor>(a); }));
}

ui::View MvSeenEnd::watch(const ui::View& box, std::function<void()> done, const std::string& markId) {
    return box.overlayPreferenceValue(
        seenEndKey(), std::function<ui::View(const std::optional<ui::Anchor>&)>([done, markId](const std::optional<ui::Anchor>& end) {
            return ui::GeometryReader([end, done, markId](const ui::GeometryProxy& g) -> ui::View {
                       ui::View none = ui::View(ui::Color::clear());
                       if (!end) return none;
                       const auto r = g[*end];
                       constexpr double kSlack = 0.5;   // the layout's rounding, never a part of a row
                       if (!r || r->minY() < -kSlack || r->maxY() > g.size.height + kSlack) return none;
                       return none
                           .onAppear([done] {
                               if (done) done();
                           })
                           .accessibilityIdentifier(markId);
                   })
                .allowsHitTesting(false);
        }));
}

}  // namespace mv
