#include "main/Sessions/VondNewTaskMac.hpp"

#include "MirravelUI/Controls/MacChip.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Sessions/VondPickerMenu.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/base/Identity.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondNewTaskMac::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    std::string host = platform::base::Identity::hostLocalizedName();
    if (host.empty()) host = zh ? "这台 Mac" : "This Mac";
    auto plain = ui::Text(host).foregroundColor(MvColor::ink()).lineLimit(1);
    std::string help = zh ? "新任务在这台 Mac 上创建" : "New tasks are created on this Mac";
    const auto& devices = roster->devices.get();
    if (devices.empty()) return plain.help(help).accessibilityIdentifier("new-task-mac");
    auto current = roster->currentIndex();
    auto order = roster->order.get();
    ui::View label = plain;
    if (current && order)
        label = MacChip(MacChipModel(roster->name(*current).value_or(std::string()), "laptopcomputer", *order, true, *order == 0), true);
    // The items only show which Mac of the account this is: they carry no action.
    std::vector<VondPickerMenu::Item> items;
    for (size_t i = 0; i < devices.size(); ++i)
        items.push_back({roster->name(static_cast<int>(i)).value_or(std::string()) +
                             (devices[i].current ? (zh ? "（这台 Mac）" : " (this Mac)") : ""),
                         false, {}});
    return ui::view(VondPickerMenu{label, std::move(items), "new-task-mac", help}).fixedSize();
}

}  // namespace mv

// ---- Previews

#include "MirravelUI/State/MvColor.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {
struct NewTaskMacPreview {
    bool macs = true;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static VondMacRoster none, en, cn;
        auto& some = zh ? cn : en;
        if (some.devices.get().empty()) {
            some.devices.set({{"vond", zh ? "工作室" : "Studio", true}, {"vond", "Air", false}});
            some.order.set(1);
        }
        return ui::view(VondNewTaskMac{macs ? &some : &none}).padding(8).background(MvColor::paper());
    }
};
}  // namespace
}  // namespace mv

UI_PREVIEW("VondNewTaskMac/this Mac among two", ui::Size{240, 0}, [] { return ui::view(mv::NewTaskMacPreview{true}); });
UI_PREVIEW("VondNewTaskMac/no account", ui::Size{240, 0}, [] { return ui::view(mv::NewTaskMacPreview{false}); });
