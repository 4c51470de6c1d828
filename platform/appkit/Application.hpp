#pragma once
// The shared application: delegate, activation policy and active state, windows and the key window, the main
// menu, action routing through the responder chain, the current event, run and terminate, and a snapshot.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Event.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Responder.hpp"
#include "platform/appkit/Window.hpp"

namespace platform::appkit {

namespace testing {
void switchToSpace(int space, bool fullScreen);
}

enum class ActivationPolicy { regular, accessory, prohibited };
enum class TerminateReply { cancel, now, later };

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(Application&) {}
    virtual void applicationDidFinishLaunching(Application&) {}
    virtual TerminateReply applicationShouldTerminate(Application&) { return TerminateReply::now; }
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationDidResignActive(Application&) {}
};

namespace notifications {
inline constexpr const char* applicationDidFinishLaunching = "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* applicationDidBecomeActive = "NSApplicationDidBecomeActiveNotification";
inline constexpr const char* applicationDidResignActive = "NSApplicationDidResignActiveNotification";
inline constexpr const char* applicationWillTerminate = "NSApplicationWillTerminateNotification";
}  // namespace notifications

class Application : public Responder {
public:
    static Application& shared();

    // The delegate is not owned; keep it alive elsewhere. If it is also a Responder it ends the chain.
    ApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate* d);

    ActivationPolicy activationPolicy() const { return m_policy; }
    bool setActivationPolicy(ActivationPolicy p);
    int activationPolicyChanges() const { return m_policyChanges; }

    bool isActive() const { return m_active; }
    void activate(bool ignoringOtherApps = true);
    void deactivate();                       // another application became active
    bool isHidden() const { return m_hidden; }
    void hide();
    void unhide();
    void hideOtherApplications();
    void unhideAllApplications();
    void orderFrontStandardAboutPanel();
    int aboutPanelShown() const { return m_aboutShown; }

    // Every live window, back to front (the order used for drawing within one level).
    std::vector<Window*> windows() const;
    // Visible windows, front to back (level first, then order).
    std::vector<Window*> orderedWindows() const;
    Window* keyWindow() const;
    Window* mainWindow() const;

    std::shared_ptr<Menu> mainMenu() const { return m_mainMenu; }
    void setMainMenu(std::shared_ptr<Menu> menu) { m_mainMenu = std::move(menu); }
    Menu* windowsMenu = nullptr;
    Menu* helpMenu = nullptr;
    // The menu open now (a status, context or main-menu menu), if any.
    Menu* openMenu() const { return m_openMenus.empty() ? nullptr : m_openMenus.back(); }

    // Sends an action to the target, or along the responder chain when the target is none or does not
    // respond. True when someone handled it.
    bool sendAction(const std::string& action, Responder* target, const void* sender);
    // Who would handle it now.
    Responder* targetForAction(const std::string& action, Responder* target = nullptr) const;

    // The event being handled, while a handler runs.
    const Event* currentEvent() const { return m_currentEvent ? &*m_currentEvent : nullptr; }
    void dispatchKey(const Event& keyDown);  // monitors, key window, main menu, first responder

    // Launching and running. run() finishes launching, serves the main run loop until terminate, and returns.
    void finishLaunching();
    bool isRunning() const { return m_running; }
    bool hasFinishedLaunching() const { return m_launched; }
    void run();
    void stop();
    void terminate();                        // asks the delegate; on now: will-terminate, then run() returns
    void replyToApplicationShouldTerminate(bool shouldTerminate);   // after a "later" answer
    bool hasTerminated() const { return m_terminated; }

    // Draws the menu bar with its status items, an open menu and every visible window by level into a PNG
    // covering all screens.
    bool snapshot(const std::string& pngPath, double scale = 1) const;
    std::string snapshotPNG(double scale = 1) const;

    bool respondsTo(const std::string& action) const override;
    bool perform(const std::string& action, const void* sender) override;

    // The name shown in the menu bar while the application owns it.
    std::string name = "Mirravel Vond";

    // The stand-in's bookkeeping (window registry, key window, open menus); used by the platform itself.
    struct Internal;
    Internal& internal();
    // Forgets every state (tests): windows stay owned by their owners but lose key status.
    void reset();

private:
    Application();
    friend class Window;
    friend class Menu;
    friend void testing::switchToSpace(int, bool);
    friend struct CurrentEventScope;
    void setKeyWindow(Window* w);
    void updateKeyState();
    ApplicationDelegate* m_delegate = nullptr;
    ActivationPolicy m_policy = ActivationPolicy::regular;
    int m_policyChanges = 0;
    bool m_active = false, m_hidden = false, m_running = false, m_launched = false, m_terminated = false;
    int m_aboutShown = 0;
    std::shared_ptr<Menu> m_mainMenu;
    std::vector<Menu*> m_openMenus;
    std::optional<Event> m_currentEvent;
    std::vector<Window*> m_hiddenWindows;
    std::unique_ptr<Internal> m_internal;
};

// Sets the application's current event for a scope (the driver uses it while dispatching).
struct CurrentEventScope {
    explicit CurrentEventScope(const Event& e);
    ~CurrentEventScope();
    std::optional<Event> previous;
};

}  // namespace platform::appkit
