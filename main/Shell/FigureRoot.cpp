#include "main/Shell/FigureRoot.hpp"

#include "main/Board/VondAsksModel.hpp"
#include "main/Companion/Buddy.hpp"
#include "main/Companion/Pet.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Shell/PanelRoot.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/Stored.hpp"

namespace mv {

namespace ui = platform::ui;

double FigureRoot::side() { return PanelRoot::scale() * 64 + 12; }

ui::View FigureRoot::body(ui::Context& ctx) const {
    // Read so that a change of the setting or of the queue redraws the figure window.
    (void)ui::storedDouble(ctx, "petScale", 1.0).get();
    (void)inbox->queued.get();
    double s = side();
    return ui::view(Pet{model, &Buddy::shared(), &ZuliMoments::shared(), actions, s}).frame(s, s).padding(8);
}

}  // namespace mv

namespace mv {
namespace {
struct FigurePreviewModels {
    RunReader reader{"/nonexistent"};
    ConsoleModel model{PersistedState{}, reader};
    InboxRunner inbox;
};
ui::View figurePreview(const char* mode) {
    static FigurePreviewModels m;
    VondAsksModel::shared().mode.set(VondMode{mode});
    return FigureRoot{&m.model, &m.inbox, PanelActions{}};
}
}  // namespace
}  // namespace mv

UI_PREVIEW("FigureRoot/build", ui::Size{0, 0}, [] { return mv::figurePreview("build"); });
UI_PREVIEW("FigureRoot/wild", ui::Size{0, 0}, [] { return mv::figurePreview("wild"); });
UI_PREVIEW("FigureRoot/sleep", ui::Size{0, 0}, [] { return mv::figurePreview("sleep"); });
