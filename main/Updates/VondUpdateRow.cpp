#include "main/Updates/VondUpdateRow.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondUpdateRow::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto machine = updater->machine.get();
    auto line = machine.sidebarLine(zh);
    if (!line) return ui::EmptyView();
    if (machine.phase == VondUpdateMachine::Phase::ready) {
        auto* u = updater;
        auto label = ui::HStack(ui::VAlign::center, 8,
                                {ui::Image::system("arrow.triangle.2.circlepath")
                                     .font(ui::Font::system(12, ui::Weight::semibold))
                                     .accessibilityHidden(),
                                 ui::Text(VondUpdateMachine::restartTitle(machine.version, zh))
                                     .font(ui::Font::system(12, ui::Weight::semibold))
                                     .lineLimit(1)})
                         .foregroundColor(MvColor::onInk())
                         .padding(ui::Edge::horizontal, 10)
                         .frame(ui::Frame().minHeight(30))
                         .background(MvColor::ink(), ui::RoundedRectangle(8));
        return ui::VStack(ui::HAlign::leading, 4,
                          {ui::Button(label, [u] { u->perform("installNow:", nullptr); })
                               .buttonStyle(ui::ButtonStyle::plain)
                               .help(VondUpdateMachine::readyLine(machine.version, zh))
                               .accessibilityIdentifier("update-restart")});
    }
    return ui::HStack(ui::VAlign::center, 8,
                      {ui::ProgressView().controlSize(ui::ControlSize::mini),
                       ui::Text(*line).font(ui::Font::system(12)).foregroundColor(MvColor::ink2()).lineLimit(1)})
        .padding(ui::Edge::horizontal, 10)
        .frame(ui::Frame().minHeight(28))
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityIdentifier("update-progress");
}

}  // namespace mv

namespace mv {
namespace {
ui::View updateRowPreview(VondUpdateMachine::Phase phase) {
    auto& u = VondUpdater::shared();
    u.machine.set(VondUpdateMachine{phase, "1.4.2"});
    return ui::view(VondUpdateRow{&u}).padding(12);
}
}  // namespace
}  // namespace mv

UI_PREVIEW("VondUpdateRow/downloading", ui::Size{320, 0}, [] { return mv::updateRowPreview(mv::VondUpdateMachine::Phase::downloading); });
UI_PREVIEW("VondUpdateRow/ready", ui::Size{320, 0}, [] { return mv::updateRowPreview(mv::VondUpdateMachine::Phase::ready); });
