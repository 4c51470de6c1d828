#include "handrel/InputContext.hpp"

#include <algorithm>
#include <set>

#include "handrel/Elements.hpp"
#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/Sky.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Signals.hpp"

namespace mv {

namespace b = platform::base;
namespace d = platform::desktop;
using d::Desktop;

namespace {

const std::set<std::string>& actionCommands() {
    static const std::set<std::string> s = {"ax-press",  "ax-press-child", "ax-press-exact", "ax-press-match",
                                            "ax-press-in-document", "ax-insert", "ax-focus", "ax-set-value",
                                            "ax-menu",   "ax-modal-press", "ax-slider",      "reveal"};
    return s;
}

}  // namespace

std::optional<bool> sessionFlag(const b::Json& dict, const char* key) {
    if (!b::has(dict, key)) return std::nullopt;
    const b::Json& v = dict[key];
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    // "true" as text, or null, is no flag: read as unlocked it would let input reach a locked screen.
    throw d::DesktopUnavailable(std::string("unreadable login session from the desktop: ") + key + " is not a flag");
}

void requireCaptureAlive() {
    auto text = b::Env::nonEmpty("TK_CAPTURE_PID");
    if (!text) return;
    // A value that is not a process id cannot name a running service: input stays off rather than unguarded.
    auto pid = parseInt32(*text);
    if (!pid || !platform::loop::sendSignal(*pid, 0).ok()) fail("native screen sharing stopped; background input is disabled");
}

bool sessionUsable() {
    auto dict = Desktop::shared().sessionDictionary();
    if (!dict || !dict->is_object()) return true;
    if (sessionFlag(*dict, "CGSSessionScreenIsLocked") == true) return false;
    if (sessionFlag(*dict, "kCGSSessionOnConsoleKey") == false) return false;
    return true;
}

std::optional<int32_t> foregroundPID() {
    uint64_t psn = 0;
    auto st = Sky::frontProcess(psn);
    if (!st || *st != 0) return std::nullopt;
    int32_t pid = 0;
    auto st2 = Sky::processPID(psn, pid);
    if (!st2 || *st2 != 0) return std::nullopt;
    return pid;
}

bool inputFocusHeld(int32_t pid) {
    {
        std::lock_guard lock(focusMutex());
        if (handrelState().heldInputFocus.count(pid)) return true;
    }
    return b::Env::get("TK_FOCUS_PID") == std::to_string(pid);
}

void releaseInputFocus(int32_t pid, bool all) {
    std::lock_guard lock(focusMutex());
    auto& held = handrelState().heldInputFocus;
    auto it = held.find(pid);
    if (it == held.end()) return;
    if (all || it->second.count < 2) {
        uint32_t window = it->second.window;
        held.erase(it);
        auto front = foregroundPID();
        if (front && *front != pid) Sky::focus(pid, window, false);
        return;
    }
    it->second.count -= 1;
}

void releaseAllInputFocus() {
    std::lock_guard lock(focusMutex());
    auto held = handrelState().heldInputFocus;
    for (const auto& [pid, h] : held) releaseInputFocus(pid, true);
}

std::optional<d::RunningApp> runningApp(const std::string& name) {
    // A list that cannot be read is no application missing from it.
    auto read = Desktop::shared().runningApps();
    if (!read) fail("the desktop's running applications cannot be read");
    const auto& apps = *read;
    if (name.rfind("pid:", 0) == 0 && name.size() > 4) {
        if (auto pid = parseInt32(std::string_view(name).substr(4))) {
            for (const auto& a : apps) {
                if (a.pid == *pid) return a;
            }
            return std::nullopt;
        }
    }
    for (const auto& a : apps) {
        if (a.bundleId && *a.bundleId == name) return a;
    }
    for (const auto& a : apps) {
        if (a.name && *a.name == name) return a;
    }
    return std::nullopt;
}

bool inScope(const std::optional<std::string>& title) {
    const auto& scope = handrelState().windowScope;
    if (!scope) return true;
    std::string t = trimmedSpacesAndTabs(lowercased(title.value_or("")));
    static const std::string prefix = "[extension development host] ";
    if (t.rfind(prefix, 0) == 0) t = t.substr(prefix.size());
    static const std::string sep = " \xE2\x80\x94 ";
    size_t start = 0;
    for (;;) {
        size_t at = t.find(sep, start);
        std::string piece = trimmedSpacesAndTabs(t.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (piece == *scope) return true;
        if (at == std::string::npos) break;
        start = at + sep.size();
    }
    return false;
}

bool axWindowInScope(const AXElement& window) {
    if (!handrelState().windowScope) return true;
    uint32_t id = 0;
    auto st = Sky::axGetWindow(window, id);
    if (st && *st == 0 && id != 0) {
        d::WindowListOptions o;
        o.onScreenOnly = false;
        o.excludeDesktopElements = false;
        o.onlyWindow = id;
        if (auto list = Desktop::shared().windowList(o)) {
            for (const auto& w : *list) {
                if (w.number == id) return inScope(w.name);
            }
        }
    }
    return inScope(axString(window, "AXTitle"));
}

bool isTextInput(const AXElement& element) {
    if (textRoles().count(axRole(element))) return true;
    return axBool(element, "AXEditable") == true;
}

void checkInputContext(const std::vector<std::string>& args) {
    if (args.size() < 2) return;
    const std::string& command = args[1];
    bool bg = command.rfind("bg-", 0) == 0;
    bool action = actionCommands().count(command) > 0;
    if ((bg || action) && !sessionUsable()) fail("the Mac is locked or not on console; background input is unavailable");
    if (bg && !foregroundPID()) fail("current foreground process is unavailable");
    if (args.size() < 3 || (!bg && !action)) return;
    if (!handrelState().windowScope) return;
    auto app = runningApp(args[2]);
    if (!app || foregroundPID() != app->pid) return;
    AXValue focused;
    int err = Desktop::shared().copyAttribute(AXElement{app->pid, ""}, "AXFocusedWindow", focused);
    if (err != 0 || !focused.element() || !axWindowInScope(*focused.element()))
        fail("another window of the target app currently owns the user's keyboard; background input will not switch it");
}

namespace {

// A key or button that went down and has not come up yet, with the event that lets it up.
struct HeldDown {
    int32_t pid = 0;
    d::PostRoute route = d::PostRoute::publicToPid;
    d::InputEvent up;
};
struct HeldInput {
    std::vector<HeldDown> downs;  // under inputGate()
    std::optional<uint64_t> cleanup;
};
HeldInput& heldInput() {
    static auto* h = new HeldInput;  // the exit on another thread may still use it
    return *h;
}

std::optional<int> upTypeOf(int type) {
    if (type == d::eventType::keyDown) return d::eventType::keyUp;
    if (type == d::eventType::leftMouseDown) return d::eventType::leftMouseUp;
    if (type == d::eventType::rightMouseDown) return d::eventType::rightMouseUp;
    return std::nullopt;
}
bool sameKey(const d::InputEvent& a, const d::InputEvent& b) {
    return a.type == b.type && a.keyCode == b.keyCode && a.unicode == b.unicode;
}

void releaseHeldInput();

// Under the gate. A release goes out whatever else holds input back: a key left down is worse than any up.
std::optional<HeldDown> takeRelease(const d::InputEvent& event, d::PostRoute route, int32_t pid) {
    auto& held = heldInput();
    for (auto it = held.downs.rbegin(); it != held.downs.rend(); ++it) {
        if (it->pid != pid || it->route != route || !sameKey(it->up, event)) continue;
        HeldDown found = *it;
        held.downs.erase(std::next(it).base());
        if (held.downs.empty() && held.cleanup) {
            dropExitCleanup(*held.cleanup);
            held.cleanup.reset();
        }
        return found;
    }
    return std::nullopt;
}

void noteDown(const d::InputEvent& event, d::PostRoute route, int32_t pid) {
    auto upType = upTypeOf(event.type);
    if (!upType) return;
    HeldDown h{pid, route, event};
    h.up.type = *upType;
    h.up.keyDown = false;
    auto& held = heldInput();
    held.downs.push_back(std::move(h));
    // Owed from the moment it went down: any exit lets it up before the focus goes back.
    if (!held.cleanup) held.cleanup = addExitCleanup(releaseHeldInput);
}

void releaseHeldInput() {
    std::lock_guard lock(inputGate());
    auto& held = heldInput();
    held.cleanup.reset();
    while (!held.downs.empty()) {
        HeldDown h = std::move(held.downs.back());
        held.downs.pop_back();
        Desktop::shared().postEvent(h.up, h.route, h.pid);
    }
}

}  // namespace

bool postInputEvent(d::InputEvent event, d::PostRoute route, int32_t pid) {
    if (auto tag = handrelState().ownEventTag) event.fields.emplace_back(42, static_cast<int64_t>(*tag));
    std::optional<bool> released;
    {
        std::lock_guard lock(inputGate());
        if (takeRelease(event, route, pid)) released = Desktop::shared().postEvent(event, route, pid);
    }
    if (released) {
        pauseMs(12);
        return *released;
    }
    // A signal is ending the run: its restores are under way, and nothing more reaches the target.
    if (inputHeldForExit()) return false;
    requireCaptureAlive();
    if (!sessionUsable()) {
        handrelState().droppedWhileLocked = true;
        return false;
    }
    bool posted = false;
    if (!throughInputGate([&] {
            posted = Desktop::shared().postEvent(event, route, pid);
            if (posted) noteDown(event, route, pid);
        }))
        return false;
    pauseMs(12);
    return posted;
}

void focusReleaseCommand(const std::vector<std::string>& args) {
    if (args.size() != 4) fail("invalid focus release");
    auto pid = parseInt32(args[2]);
    auto window = parseUInt32(args[3]);
    if (!pid || *pid < 1 || !window) fail("invalid focus release");
    auto front = foregroundPID();
    if (front && *front != *pid) Sky::focus(*pid, *window, false);
    emit(b::Json{{"ok", true}});
}

}  // namespace mv
