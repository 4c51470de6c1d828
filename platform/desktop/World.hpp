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
//   byProgram: {program: {accessibility, screenRecording, bundleId}}, reconfirm: {dueAt}} (missing = granted;
//   from dueAt on the desktop's clock the next screenshot of a program holding Screen Recording brings up the
//   system's "UserNotificationCenter" dialog until test.dialogAnswer {allow} answers it; allowing moves dueAt a
//   month on, denying takes the grant away), privateFunctions: [names] (missing = all bound),
//   idle: {"<event type>": seconds, default: seconds}, power: {assertionResult}, lockStatus, recordStatus,
//   windowListReadable.
// Screens and time:
//   windows[].content: {fill: "#rrggbb[aa]", text, lines: [texts], textColor, textSize, image: PNG or JPEG path}
//   (what the window shows in a capture), or {cover: {title, hint, footer, language, face, picture, icon}} (the
//   screen cover, drawn by its own layout over a blur of what is behind it); screens[].modeUnreadable (the
//   display's pixel density cannot be read);
//   clock: {manual: true, now, uptime} (the desktop keeps time of its own: pauses move it, test.advance moves it);
//   capture: {startError, updateError, screenshotError} (the capture framework's failures, injected) and
//   closeAfterContent (the number of a window that closes, once, right after the shareable content listed it).
// Elements may link: a child {"ref": id} is an element defined elsewhere in the same application (cycles
// included); chain: {depth, role} hangs a line of that many nested elements below an element.
// Test drivers: lockAfterInputs (the screen locks after that many posted events), copyAfterPaste (the person
// copies this text right after a paste); test.spawn {endOn: kind} starts a process of desktopd's own that ends,
// reaped, the moment an entry of that kind is logged (a capture service that dies mid-command);
// signalCallerOn {kind, signal} signals the caller once as it makes an entry of that kind (a command killed
// midway); answers {op: {error} | {result}} refuses an operation or answers it with a given result.
// Tests change it with the test.* requests (test.set, test.app, test.element, test.input, test.advance,
// test.unlock, test.stopStream, test.tapDisabled, test.dialogAnswer, test.settingsSwitch) and read test.log, test.streams, test.power and test.value.
// Privacy: privacy.reset {service: Accessibility|ScreenCapture, bundleId} is the reset tool (clears the service
// for the caller and every byProgram entry filed under that bundleId, logged "privacyReset"); settings.open {url}
// brings up System Settings (an application "com.apple.systempreferences", pid systemSettings.pid or 7700, with
// one layer-0 window at systemSettings.frame) on the privacy list the url names; settings.move {bounds},
// settings.close; settings.drop {path, program} lists a dragged bundle; test.settingsSwitch {program, on} is the
// person's switch in that list. The window shows the list with each switch as the store holds it.
// Windows of one's own (WorldWindows.cpp): windows.create, windows.shape, windows.draw (the picture's regions,
// LZ4 or deflated), windows.restack, windows.close; app.announce (an application of a process: its name, menus' titles,
// whether it is active, its hot keys as [key code, modifiers] pairs, and its windows' accessibility elements as
// its tree); screen.picture (the screen as a
// person sees it, a PNG); person.input (a person's pointer or key, routed to the window under the point or the
// application that takes the keys: a process's windows get "windowEvent" entries addressed to it by "toPid") and
// person.find (the visible element with an accessibility label).
// Members this list does not know are kept for their readers; the listed ones are checked whole at load.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    // The same answer as the line that goes back (without its line feed); reads of many elements are written
    // as they are made.
    std::string answer(const Json& request, const Caller& caller);

    // Every log entry goes here as it is made (desktopd writes them to its log file).
    void onLog(std::function<void(const Json&)> sink) { m_sink = std::move(sink); }
    // Announcements for the processes that follow the window list: {"kind": "windowList", "changes": n} each
    // time a request (or a connection's end) changed the window list or the running applications, n counting
    // those changes. They go to the subscribers that asked for the kind by name, and into no log.
    void onAnnounce(std::function<void(const Json&)> sink) { m_announce = std::move(sink); }
    uint64_t listChanges() const { return m_listChanges; }
    static Json listAnnouncement(uint64_t changes) { return Json{{"kind", "windowList"}, {"changes", changes}}; }
    // A connection ended: what its process made (windows, assertions, taps, streams) goes with it.
    void disconnected(const Caller& caller);
    // The latest entries (at most kKeptLog of them, and never fewer than half of that once there were so many):
    // a long run's every draw and press would otherwise be held for good. The log file has them all.
    const std::vector<Json>& log() const { return m_log; }
    static constexpr size_t kKeptLog = 20000;
    // Seconds for log stamps and idle times; replaceable so unit tests stay deterministic.
    void setClock(std::function<double()> now) { m_now = std::move(now); }

    // What one picture of the screen, or of a part of it, shows: the windows as layers, back to front, with the
    // menu bar between those below its level and those above.
    struct Scene {
        struct Box {
            double x = 0, y = 0, width = 0, height = 0;   // points, top-left origin
        };
        struct Layer {
            Box frame;
            int width = 0, height = 0;                   // pixels of rgba
            std::shared_ptr<const std::string> rgba;     // straight, rows top first
            // Or drawn when the scene is composed (a window's content, whose picture may take long to decode).
            std::function<std::shared_ptr<const std::string>()> draw;
            double alpha = 1;
            bool shadow = false;                         // a shadow under the frame, rounded by corner
            bool frost = false;                          // what lies behind the layer's ink is blurred
            double corner = 0;
        };
        struct MenuBar {
            Box frame;
            std::vector<std::string> titles;   // the active application's: its name (bold) first
            std::string clock;
        };
        Box region;                 // what the picture shows
        int width = 0, height = 0;  // its pixels
        std::vector<Box> screens;   // the desktop's backdrop is drawn on them
        double background = -1;     // a grey (0 to 1) in place of the backdrop where no window is; < 0: none
        std::vector<Layer> below, above;
        std::optional<MenuBar> menuBar;
    };
    // Draws a window's content (the world file's "content") into width x height RGBA pixels; imageLoads tells
    // whether an image file decodes (and why not, when it is refused for its size, for the desktop's log); compose draws a scene (width x height straight RGBA); png encodes a picture.
    // Without them, windows show their fill only, no image loads, a scene is laid without shadows, frost or
    // menu bar, and the screen cannot be written as a picture. Content laid out in points (the screen cover) is
    // drawn at `scale` pixels a point, over `behind` (the picture under the window, width x height RGBA) when the
    // window is drawn on a display.
    struct Surroundings {
        double scale = 1;
        const std::string* behind = nullptr;
    };
    struct ImageCheck {
        bool loads = false;
        std::string refusal;   // said in the desktop's log when not empty
    };
    struct Renderer {
        std::function<std::string(const Json& content, int width, int height, const Surroundings& around)> draw;
        std::function<ImageCheck(const std::string& path)> imageLoads;
        std::function<std::string(const Scene& scene)> compose;
        std::function<std::string(const std::string& rgba, int width, int height)> png;
    };
    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }
    // The whole screen as a PNG at a scale (pixels per point), as a person sees it: the backdrop, every window on
    // screen by level, the menu bar and the windows above it. None (with why) when it cannot be drawn.
    std::optional<std::string> screenPNG(double scale, std::string* error = nullptr);
    // The same picture in two steps: what the screen shows is taken now, and the closure draws and encodes it
    // later, on any thread (it holds everything it needs, and the pictures it holds are never written again).
    // Empty (with why) when it cannot be drawn.
    std::function<std::optional<std::string>()> screenPNGLater(double scale, std::string* error = nullptr);
    // A request whose answer takes long to make (a capture's pixels), in two steps like screenPNGLater: what it
    // shows is taken now, with its log entry, and the closure makes the answer's line later, on any thread.
    // Empty when the answer was made at once, into `now`.
    std::function<std::string()> answerLater(const Json& request, const Caller& caller, std::string& now);
    // Grows whenever something that the screen shows may have changed.
    uint64_t screenChanges() const { return m_screenChanges; }
    // Seconds of the desktop's clock (stamps, idle times, the menu bar's clock).
    double clockNow() const { return now(); }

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
        uint64_t connection = 0;   // an application that announced itself: it goes with its connection
        std::vector<std::string> menuTitles;
    };

    Json handleChecked(const Json& request, const Caller& caller);
    std::string eachAnswer(const Json& args, const Caller& caller);
    // Windows of one's own, an application's announcement, the screen's picture and a person's input
    // (WorldWindows.cpp); none when op is not one.
    std::optional<Json> handleWindows(const std::string& op, const Json& args, const Caller& caller);
    Scene sceneOf(const Scene::Box& region, int width, int height, bool asSeen, const std::set<int64_t>* only,
                  double background);
    std::string composeScene(const Scene& scene) const;
    static std::string composeScene(const Renderer& renderer, const Scene& scene);
    // A window's content as a scene's layer draws it when composed, kept for the next scenes.
    std::function<std::shared_ptr<const std::string>()> contentPixels(const Json& content, int width, int height, double scale);
    void rebuildClientApp(uint64_t connection);
    // Screens, capture, windows of one's own, time, taps and power (WorldScreens.cpp); none when op is not one.
    std::optional<Json> handleScreens(const std::string& op, const Json& args, const Caller& caller);
    // The reset tool, the re-confirmation dialog and System Settings (WorldPrivacy.cpp); none when op is not one.
    std::optional<Json> handlePrivacy(const std::string& op, const Json& args, const Caller& caller);
    void setGrant(const std::string& program, const std::string& key, bool on);
    void drawSettingsWindow();
    void maybeAskReconfirm(const Caller& caller);
    std::string drawContent(const Json& content, int width, int height, const Surroundings& around) const;
    static std::string drawContent(const Renderer& renderer, const Json& content, int width, int height, const Surroundings& around);
    // A capture's pixels: what they show is taken now, the closure draws them (on any thread).
    std::function<std::string()> composeLater(const Json& request, int& width, int& height, std::string& error);
    bool m_deferring = false;           // answerLater asks: a capture leaves its drawing in m_later
    std::function<Json()> m_later;
    bool loadApp(const Json& a, std::string* error);
    bool loadElement(App& app, const Json& e, const std::string& parent, std::string* error);
    App* app(int32_t pid);
    App* appByPsn(uint64_t psn);
    bool trusted(const Caller& c, const std::string& service) const;
    void record(const Caller& c, const std::string& kind, Json details);
    double now() const;

    Json windowRecord(const Json& w, const Caller& c) const;
    Json readAttribute(App& a, const std::string& id, const std::string& name, int& error);
    Json readAttribute(App& a, Element& el, const std::string& name, int& error);
    int writeAttribute(App& a, const std::string& id, const std::string& name, const Json& wire);
    void applyEffects(App& a, const Json& effects);
    std::optional<std::string> hitTest(App& a, double x, double y);
    void deliverText(App& a, const std::string& text);
    void deliverKey(App& a, const Json& event, const Caller& c);

    Json m_world;  // top-level members other than apps (windows, session, clipboard, screens, ...)
    std::vector<App> m_apps;
    std::optional<std::set<std::string>> m_private;  // none = every private function present
    std::map<std::string, double> m_lastInput;       // event type -> time of last input
    std::vector<Json> m_log;
    std::function<void(const Json&)> m_sink;
    std::function<void(const Json&)> m_announce;
    // What the window list and the applications' list show, reduced to one number, and the changes announced.
    uint64_t listKey() const;
    void noteListChange();
    uint64_t m_listKey = 0;
    uint64_t m_listChanges = 0;
    std::function<double()> m_now;
    uint32_t m_nextAssertion = 1;
    Renderer m_renderer;
    struct Stream {
        uint64_t connection = 0;
        Json request;
        std::string name;
    };
    std::map<uint64_t, Stream> m_streams;
    uint64_t m_nextStream = 1;
    struct Tap {
        bool active = false;
        std::set<int64_t> types;
        std::optional<int64_t> passTag;   // an active tap lets posted input carrying this mark (field 42) pass
    };
    std::map<uint64_t, Tap> m_taps;  // by connection
    struct Assertion {
        uint32_t id = 0;
        uint64_t connection = 0;
        std::string type, name;
    };
    std::vector<Assertion> m_assertions;
    struct ServiceProvider {
        int32_t pid = 0;
        std::vector<std::string> messages;
    };
    std::map<uint64_t, ServiceProvider> m_services;  // by connection: the application's Services menu entries
    uint32_t m_nextWindow = 5000;
    // What processes drew into their windows, by window number.
    struct Picture {
        int width = 0, height = 0;
        std::shared_ptr<std::string> rgba;
    };
    std::map<int64_t, Picture> m_pictures;
    // Drawn world contents, by content and size: drawn beside the loop, kept for the loop's next scenes.
    struct ContentCache {
        std::mutex mu;
        std::map<std::string, std::shared_ptr<const std::string>> pixels;
        size_t bytes = 0;   // of all the pixels kept
    };
    std::shared_ptr<ContentCache> m_contentCache = std::make_shared<ContentCache>();
    uint64_t m_screenChanges = 1;
    int64_t m_logged = 0;   // entries made, so their numbers go on past those let go
    // The window list as last written out, for each way of asking, while the screen has not changed: asked
    // for by every program many times a second, and rebuilt only when it may differ.
    struct ListAnswer {
        uint64_t changes = 0;
        std::string text;
    };
    std::map<std::string, ListAnswer> m_listAnswers;
    int64_t m_listBuilds = 0;
public:
    // How many times the window list was made anew (for tests of its keeping).
    int64_t windowListBuilds() const { return m_listBuilds; }
    // Bytes of the drawn window contents kept for the next scenes (for tests of their bound).
    size_t keptContentBytes() const;
private:
    // The person's input routed as a window server does: where the keys go (an application that took the last
    // click), the window a press went to (its drags and release follow it), a window moved by its title bar.
    int32_t m_keyFocus = 0;
    std::optional<int64_t> m_pressWindow;
    std::optional<std::pair<double, double>> m_titleDrag;
    std::optional<Json> personInput(const Json& args, const Caller& c);
    // Hot keys the applications announced, in the order they were first held: a press of one goes to the
    // first holder whatever application is in front; a second holder has it once the first lets it go.
    struct HotKeyHold {
        uint64_t connection = 0;
        int32_t pid = 0;
        int64_t keyCode = 0, modifiers = 0;
    };
    std::vector<HotKeyHold> m_hotKeys;
    std::optional<int64_t> m_hotKeyDown;   // the key of a hot key pressed: its release goes nowhere either
    std::optional<std::string> holdHotKeys(const Json& keys, const Caller& c);
    std::optional<int64_t> windowAt(double x, double y);
    std::optional<Json> findLabelled(const std::string& label);
    bool personInputSwallowed(int64_t type) const;
    // Posted input an active tap holds back: of a type it takes, without that tap's own mark.
    bool postedInputSwallowed(const Json& event) const;
    // Test drivers: processes the desktop started (stand-ins for other processes), ended and reaped at once
    // when a log entry of the given kind is made, so the end is complete before the request is answered.
    std::map<int32_t, std::string> m_children;  // pid -> kind of entry that ends it ("" = never)
    void endChildrenOn(const std::string& kind);
    int64_t m_inputs = 0;
public:
    ~World();
    World(World&&) = default;
    World& operator=(World&&) = default;
};

}  // namespace platform::desktop
