#pragma once
// The stand-in desktop's state: loaded from a JSON world file, changed by the requests it receives, and
// recording every input event, focus record, accessibility write or action and lock call in an event log.
// desktopd serves one World to many processes; an in-process World serves unit tests.
//
// The world file (every member optional):
//   apps: [{pid, bundleId, name, bundlePath, executablePath, hidden, policy, psn,
//           windows: [element], menuBar: element, focusedWindow: id, focusedElement: id,
//           attributes: {AX...: value} (of the application element), errors: {AX...: code}}]
//   element: {id, role, subrole, title, value, description, placeholder, help, identifier, enabled, editable,
//             focused, modal, minimized, main, selectedRange: {location, length}, min, max, step, cmdChar,
//             cmdModifiers, frame: {x, y, width, height}, window: number (behind the element),
//             attributes: {AX...: value}, actions: [names], children: [element], hidden,
//             errors / writeErrors / actionErrors: {name: code}, settable: [names],
//             on: {action: [{id, pid, set: {AX...: value}, hidden, focus, focusWindow, front}]}}
//     Ids default to "e<N>" in load order. {"ref": id} in an attribute is an element.
//   windows: [{number, pid, ownerName, layer, alpha, title, bounds: {x, y, width, height}, onScreen, desktop}]
//     front to back, top-left origin; a missing title is a window without a name.
//   front: pid | null, pointer: {x, y}, screens: [{id, frame, visibleFrame, scale}],
//   clipboard: {changeCount, items: [{type: text}]}, session: {CGSSessionScreenIsLocked, kCGSSessionOnConsoleKey}
//   (missing or null = no session dictionary), permissions: {accessibility, screenRecording,
//   byProgram: {program: {...}}} (missing = granted), privateFunctions: [names] (missing = all bound),
//   idle: {"<event type>": seconds, default: seconds}, power: {assertionResult}, lockStatus, recordStatus,
//   windowListReadable.
// Tests change it with the test.* requests (test.set, test.app, test.element, test.input) and read test.log.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Json.hpp"

namespace platform::desktop {

using platform::base::Json;

struct Caller {
    int32_t pid = 0;
    std::string program;      // base name of the caller's executable
    uint64_t connection = 0;  // the connection it came on; what it made ends with it
};

class World {
public:
    // Fails (with a reason) when the world file is not an object or a part of it is malformed.
    static std::optional<World> load(const Json& world, std::string* error = nullptr);
    World();

    // One request {"op": ..., "args": {...}} -> {"ok": true, "result": ...} or {"ok": false, "error": ...}.
    Json handle(const Json& request, const Caller& caller);

    // Every log entry goes here as it is made (desktopd writes them to its log file).
    void onLog(std::function<void(const Json&)> sink) { m_sink = std::move(sink); }
    // Messages for one connection only (tap events, a stream that stopped).
    void onPush(std::function<void(uint64_t connection, const Json&)> push) { m_push = std::move(push); }
    // A connection ended: what its process made (windows, assertions, taps, streams) goes with it.
    void disconnected(const Caller& caller);
    const std::vector<Json>& log() const { return m_log; }
    // Seconds for log stamps and idle times; replaceable so unit tests stay deterministic.
    void setClock(std::function<double()> now) { m_now = std::move(now); }

private:
    struct Element {
        std::string id;
        std::string parent;  // "" = the application element
        std::vector<std::string> children;
        std::map<std::string, Json> attributes;  // raw world form
        std::vector<std::string> actions;
        std::map<std::string, int> errors;        // attribute -> error on read
        std::map<std::string, int> writeErrors;   // attribute -> error on write
        std::map<std::string, int> actionErrors;  // action -> error
        std::map<std::string, Json> effects;      // action -> list of changes
        std::optional<uint32_t> window;           // window number behind the element
        bool hidden = false;
    };
    struct App {
        int32_t pid = 0;
        Json info;  // bundleId, name, bundlePath, executablePath, hidden, policy
        std::map<std::string, Element> elements;
        std::vector<std::string> windows;  // AXWindows
        std::string menuBar;
        std::string focusedWindow;
        std::string focusedElement;
        std::map<std::string, Json> attributes;  // of the application element
        std::map<std::string, int> errors;
        uint64_t psn = 0;
        std::vector<std::string> links;  // children given as {"ref": id}
        std::optional<uint32_t> backgroundFocusWindow;
        int nextId = 0;
    };

    Json handleChecked(const Json& request, const Caller& caller);
    bool loadApp(const Json& a, std::string* error);
    bool loadElement(App& app, const Json& e, const std::string& parent, std::string* error);
    App* app(int32_t pid);
    App* appByPsn(uint64_t psn);
    bool trusted(const Caller& c, const std::string& service) const;
    void record(const Caller& c, const std::string& kind, Json details);
    double now() const;

    Json windowRecord(const Json& w, const Caller& c) const;
    Json readAttribute(App& a, const std::string& id, const std::string& name, int& error);
    int writeAttribute(App& a, const std::string& id, const std::string& name, const Json& wire);
    void applyEffects(App& a, const Json& effects);
    std::optional<std::string> hitTest(App& a, double x, double y);
    void deliverText(App& a, const std::string& text);

    Json m_world;  // top-level members other than apps (windows, session, clipboard, screens, ...)
    std::vector<App> m_apps;
    std::optional<std::set<std::string>> m_private;  // none = every private function present
    std::map<std::string, double> m_lastInput;       // event type -> time of last input
    std::vector<Json> m_log;
    std::function<void(const Json&)> m_sink;
    std::function<void(uint64_t, const Json&)> m_push;
    std::function<double()> m_now;
    uint32_t m_nextAssertion = 1;
};

}  // namespace platform::desktop
