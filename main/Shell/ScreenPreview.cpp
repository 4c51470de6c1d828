#include "main/Shell/ScreenPreview.hpp"

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Records/BrandSymbol.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/StatusBar.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;

ui::View ScreenPreview::preview(std::function<std::shared_ptr<void>(bool chinese)> arrange) {
    return ak::screenPreview([arrange = std::move(arrange)](ui::Language language) -> std::shared_ptr<void> {
        struct Kept {
            UILanguage::Override language;
            MvLanguage::Resolver before = MvLanguage::resolver();
            std::shared_ptr<void> scene;
            explicit Kept(bool zh) : language(zh) {
                MvLanguage::setResolver([zh] { return zh ? MvLanguage::zh : MvLanguage::en; });
            }
            ~Kept() {
                scene.reset();   // the windows go while the language is still theirs
                MvLanguage::setResolver(before);
            }
        };
        bool zh = language == ui::Language::zh;
        auto kept = std::make_shared<Kept>(zh);
        kept->scene = arrange(zh);
        return kept;
    });
}

std::shared_ptr<ak::StatusItem> ScreenPreview::previewMark(int waiting) {
    auto& bar = ak::StatusBar::system();
    auto item = bar.statusItem(ak::StatusItem::variableLength);
    if (auto* button = item->button()) {
        button->setImage(BrandSymbol::menuBarImage(waiting > 0));
        button->title = waiting > 0 ? " " + std::to_string(waiting) : "";
    }
    return std::shared_ptr<ak::StatusItem>(item.get(), [item](ak::StatusItem*) { ak::StatusBar::system().removeStatusItem(item); });
}

}  // namespace mv
