#pragma once
// The application delegate: the one object that knows every model. Its initialiser creates the long-lived
// models and starts none of them; launching starts them in a fixed order, fills their hooks, subscribes to
// their published values and schedules the shell's timers. It also owns the status item and its menu, the
// companion panels and the windows made on demand.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/Companion/ZuliAnsweredWatch.hpp"
#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Modes/AwayGuard.hpp"
#include "main/Sync/VondMode.hpp"
#include "main/Operations/ActionOverlay.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/ConsolePanel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Operations/RunReader.hpp"
#include "main/Pairing/PairingModel.hpp"
#include "main/Questions/NeedsYouChime.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Questions/QuestionPanel.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Return/ReturnCardModel.hpp"
#include "main/Shell/FrontierPanel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Shell/FirstMouseHostingView.hpp"
#include "main/Shell/MainWindowController.hpp"
#include "main/Records/PanelActions.hpp"
#include "main/Shell/SettingsWindowController.hpp"
#include "main/Shell/VondStatusMark.hpp"
#include "main/Sync/DaemonKeeper.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"

namespace mv {

class AppDelegate final : public platform::appkit::ApplicationDelegate,
                          public platform::appkit::Responder,
                          public platform::appkit::MenuDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- owned models, in the order they are created
    RunReader reader;
    ConsoleModel model;
    PermissionsModel perms;
    // Until the sync service answers the export, or its command is killed at its time limit: a service that
    // never answers must not keep every later export from starting.
    bool exportingDiagnostics = false;
    static constexpr double kDiagnosticsTimeLimit = 120;
    InboxRunner inbox;
    DaemonKeeper daemon;
    AwayGuard away;
    ActionOverlay overlay;
    QuestionPanel questions;
    FrontierPanel frontier;
    PairingModel pairing;
    AgentSetupModel agentSetup;
    SyncStatusModel syncStatus;
    ScopeModel scope;
    HooksModel hooks;
    SetupNavigator setupNav;
    NeedsYouChime needsYouChime;
    ZuliAnsweredWatch answeredWatch;
    ReturnCardModel& returnModel();   // created on first use

    // ---- launching, termination
    void applicationDidFinishLaunching(platform::appkit::Application&) override;
    void applicationWillTerminate(platform::appkit::Application&) override;
    double launchedAt = 0;               // seconds since 1970
    bool launchEndedAtInstallGate = false;
    void launchPastInstallGate(platform::appkit::Application&);   // steps 3 on
    bool runnerStartedBy(const char* why) const { return m_runnerStartedBy == why; }
    std::string runnerStartedBy() const { return m_runnerStartedBy; }
    static constexpr double kRunnerDeadline = 10.0;   // the runner starts by then even when no driver result came

    // ---- timers, monitor, observers
    std::vector<platform::loop::Timer> timers;    // 0.5 s, 0.15 s, 1.5 s, 5 s, all in the common modes
    platform::loop::Timer progressTimer;          // 4 s, default mode only
    std::optional<double> lastLocalInput;         // seconds since 1970
    void progressTick();                          // the 4 s tick
    void panelTick();                             // the 0.15 s tick
    void permissionsTick();                       // the 1.5 s tick
    void statusTick();                            // the 5 s tick
    void trackUserInput();
    void announceUpdate(const std::string& version);

    // ---- reactions
    std::optional<VondMode> lastMode;
    bool blockedShown = false;
    void modeChanged(const std::optional<VondMode>& mode);                       // M
    void boardChanged(const std::vector<QuestionModel::Question>& open);         // B
    void situationChanged(AwayGuard::State state, size_t openQuestions, ConsoleModel::Phase phase,
                          const std::optional<RunState>& current);              // C
    void firstDriverResult();                                                    // P
    void runnerChanged();                                                        // W
    void updateQueueBlocked();

    // ---- hooks
    VondIdleState idleState() const;
    std::map<std::string, std::string> kernelEnvironment() const;
    std::optional<std::pair<std::string, std::string>> overlayPurpose() const;   // U
    std::optional<std::string> overlaySentence() const;                           // V
    bool questionsQuiet() const;                                                  // Q
    void servicesLine(const std::string& line);                                   // L
    void operationsBlocked();                                                     // K
    std::optional<platform::appkit::Rect> statusAnchor() const;
    std::string sessionState(const FrontierSession& s) const;

    // ---- return, handover
    std::optional<double> returnedSince;
    void cameBack(double since, double at);
    bool takeover(std::optional<double> wake);
    void wireHandover();
    void handoverShown(const ShiftRecord& shift);
    void openQuestionsChanged(const std::vector<QuestionModel::Question>& open);
    void foldsChanged(const std::vector<QuestionModel::Fold>& folds);

    // ---- status item and its menu
    std::shared_ptr<platform::appkit::StatusItem> statusItem;
    bool statusAlert = false;
    void createStatusItem();
    void updateStatusItem();
    void clearReturned();
    void statusPressed();
    void menuNeedsUpdate(platform::appkit::Menu& menu) override;

    // ---- attention line
    enum class AttentionFix { overview, permissions, dateTime };
    struct Attention {
        std::string title;
        std::optional<std::string> detail;
        AttentionFix fix;
        bool operator==(const Attention&) const = default;
    };
    std::optional<Attention> attention() const;

    // ---- application menu
    void installAppMenu();

    // ---- companion panels
    std::unique_ptr<ConsolePanel> panel;
    std::unique_ptr<ConsolePanel> cardPanel;
    std::shared_ptr<FirstMouseHostingView> figureHost;
    std::shared_ptr<FirstMouseHostingView> host;
    platform::appkit::Size contentSize{60, 50};
    std::optional<platform::appkit::Size> pendingSize;
    platform::appkit::Size lastCardSize{340, 170};
    std::optional<platform::appkit::Point> figureCenter;
    std::optional<std::pair<platform::appkit::Point, platform::appkit::Point>> dragFrom;
    PanelActions panelActions();

    void buildPanel();
    void placePanel();
    void updateCardSide();
    void resizePanel();
    void updateZuliPanel();
    void drag(bool ended);
    void resetPlace();
    bool moved() const;
    void hideZuli();
    void willOpenCard();
    void openSaid(std::optional<std::string> sessionKey);
    void toggleFloat();
    double figureSide() const;
    platform::appkit::Point figureCenterNow() const;
    platform::appkit::Rect figureRect(double w, double h) const;   // the default place's box
    // The user default petScale, kept within the figure's sizes (0.75 to 1.35); 1.0 when absent or not finite.
    static double panelScale();

    // ---- windows on demand
    MainWindowController& mainWindow();
    SettingsWindowController& settingsWindow();
    VondCommandModel& mainSearch();
    bool hasMainWindow() const { return m_main != nullptr; }
    bool hasSettingsWindow() const { return m_settings != nullptr; }
    void showSetup(std::optional<SetupPage> page, bool guided, bool activate);
    // Shows Settings on the navigator's page without activating (built when needed).
    void showSettingsQuietly();
    static bool setupDone();
    void openTask(const std::string& askId);
    void openNothing();

    // ---- agents offer
    std::optional<std::string> agentsOwedPhone;
    platform::observe::Cancellable agentsOffer;
    void offerAgentsIfOwed();
    void wireAgentsOffer();
    void showAgentsAfterPairing(bool activate);
    static bool pairedOnce();   // devices.json is a readable, non-empty array of objects
    // The most read of devices.json: a list of a few phones; a larger file reads as none, and is never parsed on
    // the main thread.
    static constexpr int64_t kDevicesFileCap = 256 << 10;

    // ---- menu commands
    void menuOpenOverview();
    void menuAgentSetup();
    void menuPairPhone();
    void menuOpenMain();
    void menuFrontier();
    void menuTogglePanel();
    void menuCoverNow();
    void menuShowHelp();
    void menuExportDiagnostics();
    void menuFixAttention();
    void menuStop();
    void menuModeBuild();
    void menuOpenRuns();
    void menuUnpinFloat();
    std::unique_ptr<platform::appkit::Window> helpWindow;
    platform::appkit::Window* pairWindow = nullptr;
    void pairWindowWillClose(platform::appkit::Window* window);
    // The diagnostics export's outcome, once the sync service has answered.
    // A file past kDiagnosticsInPlace is added to on a worker: the export ends (and the alert shows) once it is back.
    void diagnosticsExported(int code, const std::optional<std::string>& file, const std::optional<std::string>& error);
    void diagnosticsShown(const std::string& file);
    static constexpr int64_t kDiagnosticsInPlace = 256 << 10;
    static bool acceptableDiagnostics(const std::string& path);

private:
    void installHooks();
    void startInboxRunner(const char* why);
    platform::observe::CancellableBag m_bag;      // every subscription of the launch, for the life of the process
    platform::observe::Cancellable m_firstDriver;
    platform::loop::Timer m_runnerDeadline;
    platform::appkit::EventMonitor m_inputMonitor;
    std::unique_ptr<MainWindowController> m_main;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<VondCaptureModel> m_searchCapture;
    std::unique_ptr<VondCommandModel> m_search;
    std::unique_ptr<ReturnCardModel> m_return;
    std::shared_ptr<AppDelegate*> m_self;         // hooks hold it weakly
    std::string m_runnerStartedBy;
    bool m_firstDriverSeen = false;
};

}  // namespace mv
