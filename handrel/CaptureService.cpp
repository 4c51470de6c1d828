// The capture service: one long-running process that keeps a capture stream per session on one window of its
// target, holds background input focus for it, and carries out the capture commands of its sessions, one JSON
// request a line in, one JSON reply a line out.
#include "handrel/CaptureService.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>

#include "handrel/Capture.hpp"
#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Sky.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
namespace d = platform::desktop;
using b::Json;
using d::Desktop;

BackgroundCaptureIndicator::BackgroundCaptureIndicator(const std::string& appID) {
    auto found = runningApp(appID);
    if (!found) throw InputFailure{"capture target is not running: " + appID};
    app = *found;
}

d::CaptureRequest BackgroundCaptureIndicator::configuration(const d::ShareableWindow& window) {
    double longer = std::max(window.frame.width, window.frame.height);
    double scale = longer > 1 ? std::min(640.0 / longer, 1.0) : 1.0;
    d::CaptureRequest req;
    req.window = window.id;
    req.width = std::max(2, static_cast<int>(window.frame.width * scale));
    req.height = std::max(2, static_cast<int>(window.frame.height * scale));
    req.showsCursor = false;
    return req;
}

Json BackgroundCaptureIndicator::reply() const {
    return Json{{"ok", true}, {"sharing", true}, {"windowId", *windowID}, {"targetPid", app.pid}};
}

Json BackgroundCaptureIndicator::refresh() {
    if (!sessionUsable()) throw InputFailure{"the Mac is locked or not on console"};
    const auto apps = Desktop::shared().runningApps();
    if (!apps) throw InputFailure{"the running applications cannot be read"};
    bool alive = false;
    for (const auto& a : *apps) alive = alive || a.pid == app.pid;
    if (!alive) throw InputFailure{"capture target has exited"};
    // The first sizeable window of the list: a quarter of the largest at least, so palettes do not win.
    std::optional<uint32_t> target;
    Json list = windows(app.pid);
    double largest = 0;
    for (const auto& w : list) {
        if (b::strictInt(w, "layer").value_or(0) != 0) continue;
        largest = std::max(largest, b::number(w, "width").value_or(0) * b::number(w, "height").value_or(0));
    }
    for (const auto& w : list) {
        if (b::strictInt(w, "layer").value_or(0) != 0) continue;
        if (b::number(w, "width").value_or(0) * b::number(w, "height").value_or(0) < 0.25 * largest) continue;
        auto id = b::strictInt(w, "id");
        if (id && *id >= 0 && *id <= UINT32_MAX) target = static_cast<uint32_t>(*id);
        break;
    }
    if (target && windowID && *target == *windowID) return reply();
    std::string error;
    auto content = Desktop::shared().shareableContent(true, false, &error);
    if (!content) throw d::DesktopRefusal(error);
    std::optional<d::ShareableWindow> chosen;
    if (target) {
        for (const auto& w : content->windows) {
            if (w.id == *target && w.pid == app.pid) {
                chosen = w;
                break;
            }
        }
        if (!chosen) throw InputFailure{"capture target window disappeared"};
    } else {
        for (const auto& w : content->windows) {
            if (w.pid != app.pid || w.layer != 0 || !inScope(w.title) || w.frame.width < 40 || w.frame.height < 40) continue;
            if (!chosen || w.frame.width * w.frame.height > chosen->frame.width * chosen->frame.height) chosen = w;
        }
        if (!chosen) throw InputFailure{"no scoped window to share"};
        if (windowID && chosen->id == *windowID) return reply();
    }
    d::CaptureRequest req = configuration(*chosen);
    if (stream) {
        if (!Desktop::shared().updateStream(*stream, req, &error)) throw d::DesktopRefusal(error);
    } else {
        auto started = Desktop::shared().startStream(req, "Mirravel Vond · background operation in this window",
                                                     [](const std::string& why) {
                                                         // The stream stopped by itself: one line, and the service ends.
                                                         emit(Json{{"ok", false}, {"sharing", false},
                                                                   {"error", "native screen sharing stopped: " + why}});
                                                         endRun(1);
                                                     },
                                                     &error);
        if (!started) throw d::DesktopRefusal(error);
        stream = *started;
    }
    windowID = chosen->id;
    return reply();
}

Json BackgroundCaptureIndicator::holdFocus() {
    if (!windowID) throw InputFailure{"no shared window for input"};
    std::lock_guard lock(focusMutex());
    auto& held = handrelState().heldInputFocus;
    bool existed = held.count(app.pid) > 0;
    if (holdsFocus) {
        if (existed) held[app.pid].window = *windowID;
    } else {
        HeldFocus entry = existed ? held[app.pid] : HeldFocus{};
        held[app.pid] = HeldFocus{entry.count + 1, *windowID};
        holdsFocus = true;
    }
    Json ok = Json{{"ok", true}, {"focusPid", app.pid}, {"focusWindow", *windowID}};
    std::optional<uint32_t> focusedNumber;
    if (auto focused = axAttr(AXElement{app.pid, ""}, "AXFocusedWindow"); focused && focused->element())
        focusedNumber = Sky::windowID(*focused->element());
    if (foregroundPID() == app.pid) return ok;
    if (existed && focusedNumber == windowID && axAttr(AXElement{app.pid, ""}, "AXFocusedUIElement")) return ok;
    if (Sky::focus(app.pid, *windowID, true) && Sky::makeKey(app.pid, *windowID)) return ok;
    throw InputFailure{"background key-window selection failed"};
}

void BackgroundCaptureIndicator::stop() {
    if (holdsFocus) {
        releaseInputFocus(app.pid, false);
        holdsFocus = false;
    }
    if (stream) {
        Desktop::shared().stopStream(*stream);
        stream.reset();
    }
}

namespace {

struct Session {
    std::unique_ptr<BackgroundCaptureIndicator> indicator;
    std::string app;
    std::optional<std::string> scope;
};

std::string describeFailure(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const InputFailure& f) {
        return describe(f);
    } catch (const d::DesktopRefusal& r) {
        return r.what();
    } catch (const std::exception& x) {
        return x.what();
    }
    return "unknown failure";
}

// No request comes near this; a line without end is refused before it fills the memory.
constexpr size_t kMaxRequestLine = 16u << 20;

[[noreturn]] void serviceLoop() {
    std::map<std::string, Session> sessions;
    std::vector<std::string> order;  // sessions in the order they were opened
    emit(Json{{"ok", true}, {"pid", static_cast<int64_t>(::getpid())}});
    std::string buffer;
    char buf[65536];
    for (;;) {
        size_t nl;
        while ((nl = buffer.find('\n')) == std::string::npos) {
            ssize_t n = ::read(0, buf, sizeof(buf));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // End of input: every session stops, held focus goes back, and the service ends quietly.
                for (const auto& name : order) {
                    auto it = sessions.find(name);
                    if (it != sessions.end()) it->second.indicator->stop();
                }
                endRun(0);
            }
            buffer.append(buf, static_cast<size_t>(n));
            if (buffer.size() > kMaxRequestLine) fail("invalid capture service request");
        }
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        try {
            auto request = b::parse(line);
            if (!request) throw d::DesktopRefusal("The data couldn’t be read because it isn’t in the correct format.");
            auto op = b::str(*request, "op");
            auto name = b::str(*request, "session");
            if (!request->is_object() || !op || !name) fail("invalid capture service request");
            if (*op == "open") {
                auto app = b::str(*request, "app");
                if (!app || sessions.count(*name)) fail("invalid capture session");
                std::optional<std::string> scope;
                if (auto window = b::str(*request, "window"); window && !window->empty()) scope = lowercased(*window);
                handrelState().windowScope = scope;
                auto indicator = std::make_unique<BackgroundCaptureIndicator>(*app);
                sessions[*name] = Session{std::move(indicator), *app, scope};
                order.push_back(*name);
            }
            auto found = sessions.find(*name);
            if (found == sessions.end()) fail("unknown capture session");
            Session& session = found->second;
            handrelState().windowScope = session.scope;
            if (*op == "close") {
                session.indicator->stop();
                sessions.erase(found);
                order.erase(std::remove(order.begin(), order.end(), *name), order.end());
                emit(Json{{"ok", true}});
            } else if (*op == "command") {
                const Json* given = b::array(*request, "args");
                auto list = given ? b::stringArray(*given) : std::nullopt;
                if (!list || list->size() < 2 || (*list)[1] != session.app || !captureCommands().count((*list)[0]) ||
                    (*list)[0] == "capture-probe")
                    fail("invalid shared capture command");
                std::vector<std::string> commandLine{handrelState().args.empty() ? "handrel" : handrelState().args[0]};
                commandLine.insert(commandLine.end(), list->begin(), list->end());
                commandLine[2] = "pid:" + std::to_string(session.indicator->app.pid);
                checkInputContext(commandLine);
                if (commandLine[1] == "bg-focus-hold")
                    emit(Json{{"ok", true}, {"reply", session.indicator->holdFocus()}});
                else
                    emit(Json{{"ok", true}, {"reply", captureCommand(commandLine)}});
            } else {
                Json r = session.indicator->refresh();
                r["pid"] = static_cast<int64_t>(::getpid());
                emit(r);
            }
        } catch (const HandrelExit&) {
            throw;
        } catch (const d::DesktopUnavailable& e) {
            fail(std::string("the desktop cannot be reached: ") + e.what());
        } catch (...) {
            fail("native screen sharing unavailable: " + describeFailure(std::current_exception()));
        }
    }
}

}  // namespace

void captureServiceCommand(const std::vector<std::string>& args) {
    if (args.size() != 3) fail("usage: capture-service <private lock path>");
    // Never through a link: the path comes from the kernel.
    int fd = ::open(args[2].c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) fail("capture service already running");
    // Whatever ends the service hands held focus back first.
    addExitCleanup([] { releaseAllInputFocus(); });
    handrelState().endWhenOutputLost = true;
    // The loop works on a thread of its own; its end is the process's end.
    std::thread([] {
        try {
            serviceLoop();
        } catch (const HandrelExit& e) {
            ::_exit(e.code);
        }
    }).detach();
    for (;;) ::pause();
}

}  // namespace mv
