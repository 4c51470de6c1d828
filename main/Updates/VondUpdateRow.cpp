#include "main/Updates/VondUpdateRow.hpp"

#include <algorithm>
#include <cmath>

#include "MirravelUI/State/MvColor.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
using K = VondUpdateMachine::Kind;

ui::View VondUpdateRow::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    const auto machine = updater->machine.get();
    const auto blocker = updater->blocker.get();
    auto line = machine.sidebarLine(zh);
    if (!line) return ui::EmptyView();
    if (machine.is(K::ready)) {
        auto* u = updater;
        auto version = machine.phase.versionText();
        auto readyLine = VondUpdateMachine::readyLine(version, zh);
        auto status = machine.statusLine(blocker, zh);
        auto label = ui::HStack(ui::VAlign::center, 8,
                                {ui::Image::system("arrow.triangle.2.circlepath")
                                     .font(ui::Font::system(12, ui::Weight::semibold))
                                     .accessibilityHidden(),
                                 ui::Text(VondUpdateMachine::restartTitle(version, zh))
                                     .font(ui::Font::system(12, ui::Weight::semibold))
                                     .lineLimit(1)})
                         .foregroundColor(MvColor::onInk())
                         .padding(ui::Edge::horizontal, 10)
                         .frame(ui::Frame().minHeight(30))
                         .background(MvColor::ink(), ui::RoundedRectangle(8));
        std::vector<ui::View> items{ui::Button(label, [u] { u->installNow(nullptr); })
                                        .buttonStyle(ui::ButtonStyle::plain)
                                        .help(status.value_or(readyLine))
                                        .accessibilityIdentifier("update-restart")};
        if (status && *status != readyLine)
            items.push_back(ui::Text(*status)
                                .font(ui::Font::system(11))
                                .foregroundColor(MvColor::ink3())
                                .padding(ui::Edge::horizontal, 10)
                                .accessibilityIdentifier("update-caption"));
        return ui::VStack(ui::HAlign::leading, 4, std::move(items));
    }
    // A small ring that fills while the length is known; the spinner otherwise.
    ui::View indicator = ui::ProgressView().controlSize(ui::ControlSize::mini);
    if (machine.is(K::downloading) && machine.phase.fraction) {
        double f = std::clamp(*machine.phase.fraction, 0.0, 1.0);
        indicator = ui::ZStack({ui::Circle().stroke(MvColor::hair(), 2),
                                ui::Circle().trim(0, f).stroke(MvColor::run(), 2).rotationEffect(-90)})
                        .frame(ui::Frame().width(11).height(11))
                        .accessibilityValue(std::to_string(static_cast<int>(std::round(f * 100))) + "%");
    }
    return ui::HStack(ui::VAlign::center, 8,
                      {indicator.accessibilityIdentifier("update-indicator"),
                       ui::Text(*line).font(ui::Font::system(12)).foregroundColor(MvColor::ink2()).lineLimit(1)})
        .padding(ui::Edge::horizontal, 10)
        .frame(ui::Frame().minHeight(28))
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityIdentifier("update-progress");
}

}  // namespace mv

namespace mv {
namespace {
// Each preview keeps a controller of its own, so drawing one never changes another.
ui::View updateRowPreview(VondUpdateMachine m, std::optional<VondUpdateBlocker> b = std::nullopt) {
    static std::vector<std::unique_ptr<VondUpdater>> kept;
    kept.push_back(std::make_unique<VondUpdater>());
    auto* u = kept.back().get();
    u->machine.set(std::move(m));
    u->blocker.set(b);
    return ui::view(VondUpdateRow{u}).padding(12).background(MvColor::paper());
}
VondUpdateMachine downloadingAt(std::optional<double> f) {
    auto m = VondUpdateMachine::with(VondUpdateMachine::Phase::downloading("1.4.2", f));
    return m;
}
VondUpdateMachine readyWith(VondUpdateTrigger t, bool asks) {
    auto m = VondUpdateMachine::with(VondUpdateMachine::Phase::ready("1.4.2"));
    m.trigger = t;
    m.asksPerson = asks;
    return m;
}
}  // namespace
}  // namespace mv

UI_PREVIEW("VondUpdateRow/downloading, length unknown", ui::Size{320, 0}, [] { return mv::updateRowPreview(mv::downloadingAt(std::nullopt)); });
UI_PREVIEW("VondUpdateRow/downloading 42 per cent", ui::Size{320, 0}, [] { return mv::updateRowPreview(mv::downloadingAt(0.42)); });
UI_PREVIEW("VondUpdateRow/preparing", ui::Size{320, 0},
           [] { return mv::updateRowPreview(mv::VondUpdateMachine::with(mv::VondUpdateMachine::Phase::preparing("1.4.2"))); });
UI_PREVIEW("VondUpdateRow/ready, restarts when idle", ui::Size{320, 0},
           [] { return mv::updateRowPreview(mv::readyWith(mv::VondUpdateTrigger::background, false), mv::VondUpdateBlocker::inUse); });
UI_PREVIEW("VondUpdateRow/ready, needs a click", ui::Size{320, 0},
           [] { return mv::updateRowPreview(mv::readyWith(mv::VondUpdateTrigger::background, true), mv::VondUpdateBlocker::needsClick); });
UI_PREVIEW("VondUpdateRow/clicked, waits for an answer", ui::Size{320, 0},
           [] { return mv::updateRowPreview(mv::readyWith(mv::VondUpdateTrigger::click, false), mv::VondUpdateBlocker::unsentAnswer); });
UI_PREVIEW("VondUpdateRow/installing", ui::Size{320, 0},
           [] { return mv::updateRowPreview(mv::VondUpdateMachine::with(mv::VondUpdateMachine::Phase::installing("1.4.2"))); });
