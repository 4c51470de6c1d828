#include "main/Companion/Pet.hpp"

#include <algorithm>

#include "MirravelUI/Faces/ZuliFace.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View Pet::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto mode = VondAsksModel::shared().mode.get();
    std::vector<std::pair<std::string, std::function<void()>>> menu{
        {zh ? "开关浮窗" : "Show or Hide the Float", actions.frontier},
        {zh ? "先藏起 Zuli" : "Hide Zuli", actions.hide}};
    if (actions.moved && actions.moved()) menu.push_back({zh ? "放回原处" : "Put Her Back", actions.resetPlace});
    auto* m = model;
    // Her cap rises a quarter of the face above it: the face stands at the square's foot, small enough that
    // the cap stays inside the square (the window is cut to it) at any scale.
    return ui::view(ZuliFace(std::min(side - 12, side / 1.25), mode ? mode->mode : "build"))
        .frame(side, side, ui::Alignment::bottom())
        .contentShape(ui::Rectangle())
        .onTapGesture(actions.frontier)
        .onHover([m](bool in) { m->setHover(in); })
        .contextMenu(std::move(menu))
        .accessibilityElement()
        .accessibilityLabel("Zuli")
        .accessibilityAddTraits(ui::AccessibilityTrait::isButton)
        .accessibilityIdentifier("zuli-figure");
}

}  // namespace mv
