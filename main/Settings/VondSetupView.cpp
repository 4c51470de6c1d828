#include "main/Settings/VondSetupView.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Companion/ZuliTab.hpp"
#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/AgentsTab.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Settings/OverviewTab.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/PrivacyTab.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "platform/ui/Environment.hpp"

namespace mv {

namespace ui = platform::ui;

void VondSetupView::paired() const {
    if (bool now = AgentSetupModel::credentialExists(); now != setup->joined.peek()) setup->joined = now;
    hooks->refresh();
    nav->setGuided(false);
    nav->setGuided(true);
    nav->page = SetupPage::agents;
}

ui::View VondSetupView::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    const auto page = nav->page.get();
    ui::View content;
    switch (page) {
        case SetupPage::overview: {
            auto self = *this;
            // A new page state each time the Overview is shown again: new phones and account models.
            content = ui::view(OverviewTab{nav, sync, hooks, perms, scope, &nav->pairing, inbox, [self] { self.paired(); },
                                           &MacConfigModel::shared(), &VondAsksModel::shared(), &VondUpdater::shared()});
            break;
        }
        case SetupPage::agents: {
            AgentSetupModel* s = setup;
            // Plans on showing while joined, and again whenever joining turns true afterwards.
            content = ui::view(AgentsTab{nav, hooks, setup, sync->snapshot.get()})
                          .onAppear([s] {
                              if (s->joined.peek()) s->makePlans();
                          })
                          .onChange<bool>(setup->joined.get(), [s](const bool& joined) {
                              if (joined) s->makePlans();
                          });
            break;
        }
        case SetupPage::privacy:
            content = ui::view(PrivacyTab{nav, scope, &MacConfigModel::shared(), &VondAgentUseConsentModel::shared()});
            break;
        case SetupPage::zuli: content = ui::view(ZuliTab{}); break;
    }
    SyncStatusModel* status = sync;
    HooksModel* h = hooks;
    const bool onScreen = ctx.env(ui::env::windowOnScreen);
    return content.frame(ui::Frame().width(kWidth).minHeight(kMinHeight).idealHeight(kIdealHeight).maxHeight(ui::infinity).alignment(ui::Alignment::top()))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityLabel(title(page, zh))
        .accessibilityIdentifier("setup-view")
        .environment(mvLanguage, shellLanguage(ctx))
        // The status refreshes every 2 s only while Settings shows (a closed window keeps its tree).
        .task(onScreen ? "shown" : "hidden", [status, h, onScreen](ui::TaskHandle t) {
            if (!onScreen) return;
            status->start();
            if (!h->fixed) h->refresh();
            t.onCancel([status] { status->stop(); });
        });
}

}  // namespace mv
