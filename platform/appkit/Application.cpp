#include "platform/appkit/Application.hpp"

#include <algorithm>

#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit {

namespace {
auto& center() { return observe::NotificationCenter::defaultCenter(); }
}

Application::Application() : m_internal(std::make_unique<Internal>()) {}

Application& Application::shared() {
    static Application* app = new Application();   // lives to the end of the process
    return *app;
}

Application::Internal& Application::internal() { return *m_internal; }

void Application::setDelegate(ApplicationDelegate* d) { m_delegate = d; }

bool Application::setActivationPolicy(ActivationPolicy p) {
    if (p != m_policy) ++m_policyChanges;
    m_policy = p;
    return true;
}

void Application::activate(bool) {
    WindowServer::shared().setNeedsCommit();
    if (m_policy == ActivationPolicy::prohibited) return;
    m_hidden = false;
    if (m_active) return;
    m_active = true;
    Workspace::shared().ourApplicationBecameActive();
    center().post(notifications::applicationDidBecomeActive, this);
    if (m_delegate) m_delegate->applicationDidBecomeActive(*this);
    updateKeyState();
}

void Application::deactivate() {
    WindowServer::shared().setNeedsCommit();
    if (!m_active) return;
    m_active = false;
    for (auto* w : windows())
        if (w->hidesOnDeactivate && w->isVisible()) w->orderOut();
    center().post(notifications::applicationDidResignActive, this);
    if (m_delegate) m_delegate->applicationDidResignActive(*this);
    updateKeyState();
}

void Application::hide() {
    WindowServer::shared().setNeedsCommit();
    if (m_hidden) return;
    m_hidden = true;
    for (auto* w : windows())
        if (w->m_visible) w->m_visible = false, w->m_occlusionVisible = false, m_hiddenWindows.push_back(w);
    deactivate();
}

void Application::unhide() {
    WindowServer::shared().setNeedsCommit();
    if (!m_hidden) return;
    m_hidden = false;
    auto live = windows();
    auto shown = std::move(m_hiddenWindows);
    m_hiddenWindows.clear();
    for (auto* w : shown)
        if (std::find(live.begin(), live.end(), w) != live.end()) {
            w->m_visible = true, w->m_occlusionVisible = true;
            // A view that put off its changes while hidden catches up before the next draw.
            if (w->m_content) w->m_content->windowStateChanged();
        }
    updateKeyState();
}

void Application::hideOtherApplications() {
    for (auto& a : Workspace::shared().runningApplications())
        if (a.pid != Workspace::shared().currentApplication().pid) Workspace::shared().hideApplication(a.bundleIdentifier, true);
}

void Application::unhideAllApplications() {
    for (auto& a : Workspace::shared().runningApplications()) Workspace::shared().hideApplication(a.bundleIdentifier, false);
    unhide();
}

void Application::orderFrontStandardAboutPanel() { ++m_aboutShown; }

std::vector<Window*> Application::windows() const { return m_internal->windows; }

std::vector<Window*> Application::orderedWindows() const {
    std::vector<Window*> v;
    for (auto* w : m_internal->windows)
        if (w->isVisible() && w->isOnActiveSpace()) v.push_back(w);
    std::stable_sort(v.begin(), v.end(), [](Window* a, Window* b) { return a->level < b->level; });
    std::reverse(v.begin(), v.end());
    return v;
}

Window* Application::keyWindow() const {
    auto* k = m_internal->key;
    if (!k || !k->isVisible() || !k->isOnActiveSpace()) return nullptr;
    if (m_active || k->isNonactivatingPanel()) return k;
    return nullptr;
}

Window* Application::mainWindow() const {
    auto* m = m_internal->main;
    return m && m->isVisible() && m->isOnActiveSpace() && m_active ? m : nullptr;
}

void Application::setKeyWindow(Window* w) {
    m_internal->key = w;
    if (w && w->canBecomeMainWindow()) m_internal->main = w;
    updateKeyState();
}

void Application::updateKeyState() {
    WindowServer::shared().setNeedsCommit();
    auto* now = keyWindow();
    auto* before = m_internal->effectiveKey;
    if (now == before) return;
    m_internal->effectiveKey = now;
    if (before) {
        if (before->delegate) before->delegate->windowDidResignKey(*before);
        center().post(notifications::windowDidResignKey, before);
    }
    if (now) {
        if (now->delegate) now->delegate->windowDidBecomeKey(*now);
        center().post(notifications::windowDidBecomeKey, now);
    }
}

Responder* Application::targetForAction(const std::string& action, Responder* target) const {
    if (action.empty()) return nullptr;
    if (target) return target->respondsTo(action) ? target : nullptr;
    auto chainOf = [&](Window* w) -> Responder* {
        if (!w) return nullptr;
        for (View* v = w->firstResponder(); v; v = v->superview())
            if (v->respondsTo(action)) return v;
        if (w->respondsTo(action)) return w;
        if (auto* d = dynamic_cast<Responder*>(w->delegate); d && d->respondsTo(action)) return d;
        return nullptr;
    };
    if (auto* r = chainOf(keyWindow())) return r;
    if (mainWindow() != keyWindow())
        if (auto* r = chainOf(mainWindow())) return r;
    auto* self = const_cast<Application*>(this);
    if (self->respondsTo(action)) return self;
    if (auto* d = dynamic_cast<Responder*>(m_delegate); d && d->respondsTo(action)) return d;
    return nullptr;
}

bool Application::sendAction(const std::string& action, Responder* target, const void* sender) {
    auto* t = targetForAction(action, target);
    return t ? t->perform(action, sender) : false;
}

CurrentEventScope::CurrentEventScope(const Event& e) : previous(Application::shared().m_currentEvent) {
    Application::shared().m_currentEvent = e;
}
CurrentEventScope::~CurrentEventScope() { Application::shared().m_currentEvent = previous; }

void Application::dispatchKey(const Event& key) {
    auto e = EventMonitor::runLocal(key);
    if (!e) return;
    CurrentEventScope scope(*e);
    auto* kw = keyWindow();
    bool command = hasFlag(e->modifierFlags, ModifierFlags::command);
    if (kw && command && kw->performKeyEquivalent(*e)) return;
    if (m_active && m_mainMenu && m_mainMenu->performKeyEquivalent(*e)) return;
    if (!kw) return;
    for (View* v = kw->firstResponder(); v; v = v->superview())
        if (v->keyDown(*e)) return;
    std::function<bool(View*)> down = [&](View* v) {
        if (!v || v->isHidden) return false;
        if (v->keyDown(*e)) return true;
        for (auto& s : v->subviews())
            if (down(s.get())) return true;
        return false;
    };
    if (!kw->firstResponder()) down(kw->contentView());
}

void Application::finishLaunching() {
    if (m_launched) return;
    if (m_delegate) m_delegate->applicationWillFinishLaunching(*this);
    m_launched = true;
    if (m_delegate) m_delegate->applicationDidFinishLaunching(*this);
    center().post(notifications::applicationDidFinishLaunching, this);
}

void Application::run() {
    finishLaunching();
    if (m_terminated) return;
    m_running = true;
    loop::RunLoop::main().run();
    m_running = false;
}

void Application::stop() {
    if (m_running) loop::RunLoop::main().stop();
}

void Application::terminate() {
    if (m_terminated) return;
    auto reply = m_delegate ? m_delegate->applicationShouldTerminate(*this) : TerminateReply::now;
    if (reply != TerminateReply::now) return;
    replyToApplicationShouldTerminate(true);
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (!shouldTerminate || m_terminated) return;
    center().post(notifications::applicationWillTerminate, this);
    if (m_delegate) m_delegate->applicationWillTerminate(*this);
    m_terminated = true;
    for (auto* m : m_openMenus) m->cancelTracking();
    stop();
}

bool Application::respondsTo(const std::string& a) const {
    return a == "terminate:" || a == "hide:" || a == "unhide:" || a == "hideOtherApplications:" ||
           a == "unhideAllApplications:" || a == "orderFrontStandardAboutPanel:" || a == "arrangeInFront:" ||
           Responder::respondsTo(a);
}

bool Application::perform(const std::string& a, const void* sender) {
    if (Responder::perform(a, sender)) return true;
    if (a == "terminate:") return terminate(), true;
    if (a == "hide:") return hide(), true;
    if (a == "unhide:") return unhide(), true;
    if (a == "hideOtherApplications:") return hideOtherApplications(), true;
    if (a == "unhideAllApplications:") return unhideAllApplications(), true;
    if (a == "orderFrontStandardAboutPanel:") return orderFrontStandardAboutPanel(), true;
    if (a == "arrangeInFront:") {
        for (auto* w : windows())
            if (w->isVisible()) detail::reorderFront(w);
        return true;
    }
    return false;
}

void Application::reset() {
    m_delegate = nullptr;
    m_policy = ActivationPolicy::regular;
    m_policyChanges = 0;
    m_active = m_hidden = m_running = m_launched = m_terminated = false;
    m_aboutShown = 0;
    m_mainMenu.reset();
    windowsMenu = helpMenu = nullptr;
    m_openMenus.clear();
    m_currentEvent.reset();
    m_hiddenWindows.clear();
    auto& i = *m_internal;
    i.key = i.effectiveKey = i.main = nullptr;
    i.activeSpace = 1;
    i.fullScreenSpace = false;
    i.menuHandlers.clear();
    i.lastClickDelivered = false;
    name = "Mirravel Vond";
}

}  // namespace platform::appkit
