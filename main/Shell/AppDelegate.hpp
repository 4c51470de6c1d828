#pragma once
// The application delegate: owns the shell's models and windows, the status item, the companion panels and
// the windows made on demand. What it reads of models that are built elsewhere goes through ShellInputs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Operations/ConsolePanel.hpp"
#include "main/Sync/DaemonKeeper.hpp"
#include "main/Shell/FirstMouseHostingView.hpp"
#include "main/Shell/MainWindowController.hpp"
#include "main/Shell/SettingsWindowController.hpp"
#include "main/Shell/VondStatusMark.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/observe/Cancellable.hpp"

namespace mv {

enum class ConsoleCard { none, caption, run, say };
enum class ConsolePhase { idle, running, finished };

// The inputs of the shell that other models give. Each has a neutral default until its model exists.
struct ShellInputs {
    struct CurrentRun {
        std::optional<std::string> kind;
        bool readOnly = false;
        std::string hostKind;
        std::string appBundleId;
    };
    std::function<std::optional<int>()> waiting = [] { return std::optional<int>(); };
    std::function<bool()> runnerActive = [] { return false; };
    std::function<ConsolePhase()> consolePhase = [] { return ConsolePhase::idle; };
    std::function<ConsoleCard()> consoleCard = [] { return ConsoleCard::none; };
    std::function<std::optional<CurrentRun>()> currentRun = [] { return std::optional<CurrentRun>(); };
    std::function<std::vector<VondStatusMark::Session>()> sessions = [] { return std::vector<VondStatusMark::Session>(); };
    std::function<int()> queued = [] { return 0; };
    std::function<std::optional<std::string>()> runnerLastError = [] { return std::optional<std::string>(); };
    std::function<bool()> canRunTasks = [] { return true; };
    std::function<bool()> captureDialogOpen = [] { return false; };
    std::function<bool()> signedOut = [] { return false; };
    // The operation and pending sentences of the operations console's wording.
    std::function<std::optional<std::string>(std::optional<std::string> kind, bool readOnly, std::string app)>
        operationSentence = [](auto, bool, auto) { return std::optional<std::string>(); };
    std::function<std::optional<std::string>(int queued, bool blocked, std::optional<std::string> error)> pendingLine =
        [](int, bool, auto) { return std::optional<std::string>(); };
    std::function<std::string(double purgeAfter)> deadline;   // the account's deadline wording
    std::function<bool()> momentShowing = [] { return false; };
    std::function<void(bool cardOnLeft, bool cardBelow)> setCardSide;
    std::function<void()> dismissFinishedResult;
    // The float.
    std::function<bool()> floatVisible = [] { return false; };
    std::function<void(std::optional<platform::appkit::Rect> anchor)> showFloat;
    std::function<void()> hideFloat;
    std::function<void()> coverNow;
    std::function<void()> startPairing;
    std::function<void()> exportDiagnostics;
};

class AppDelegate final : public platform::appkit::ApplicationDelegate,
                          public platform::appkit::Responder,
                          public platform::appkit::MenuDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    ShellInputs inputs;
    DaemonKeeper keeper;
    double launchedAt = 0;

    // Launching: what this build of the shell does when launching has finished.
    void applicationDidFinishLaunching(platform::appkit::Application&) override;

    // ---- application menu
    void installAppMenu();

    // ---- status item
    std::shared_ptr<platform::appkit::StatusItem> statusItem;
    bool statusAlert = false;
    std::optional<double> returnedSince;
    void createStatusItem();
    void updateStatusItem();
    void clearReturned();
    void cameBack(double since);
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
    bool cardOnLeft = false, cardBelow = false;   // as last written to the console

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
    double figureSide() const;
    platform::appkit::Rect figureRect(double w, double h) const;   // the default place's box
    static double panelScale();

    // ---- windows on demand
    MainWindowController& mainWindow();
    SettingsWindowController& settingsWindow();
    bool hasMainWindow() const { return m_main != nullptr; }
    bool hasSettingsWindow() const { return m_settings != nullptr; }
    SetupNavigator setupNav;
    void showSetup(std::optional<SetupPage> page, bool guided, bool activate);
    void menuPairPhone();
    static bool setupDone();
    // Opening a task: the session to open among the candidates, or the first key, or none.
    struct Candidate {
        std::string id;
        double lastActiveMs = 0;
    };
    static std::optional<std::string> sessionToOpen(std::vector<std::string> keys, const std::vector<Candidate>& candidates);

    // ---- menu commands
    void menuOpenOverview();
    void menuOpenMain();
    void menuFrontier();
    void menuTogglePanel();
    void menuCoverNow();
    void menuShowHelp();
    void menuExportDiagnostics();
    void menuFixAttention();
    std::unique_ptr<platform::appkit::Window> helpWindow;

    // The update controller's menu target (checkForUpdates:); the updater replaces it.
    platform::appkit::Responder* updaterTarget = nullptr;

private:
    platform::observe::CancellableBag m_bag;
    platform::base::Defaults::Subscription m_defaultsSub;
    std::unique_ptr<MainWindowController> m_main;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<platform::appkit::Responder> m_updater;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::optional<std::string> m_shownToolTip;
};

}  // namespace mv
