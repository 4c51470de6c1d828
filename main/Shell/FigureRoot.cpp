#include "main/Shell/FigureRoot.hpp"

#include "main/Companion/Buddy.hpp"
#include "main/Companion/Pet.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Shell/PanelRoot.hpp"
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
