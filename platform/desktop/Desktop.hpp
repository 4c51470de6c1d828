#pragma once
// The other applications on this desktop: running applications, the window-server window list, accessibility
// elements, posted input, private focus records, the login session and its lock, the pasteboard, screens,
// permissions, power assertions and idle time.
//
// Every process of the system reaches one shared desktop through this interface. The stand-in backend talks
// to tools/desktopd over the Unix socket named by MIRRAVEL_DESKTOP; an in-process world serves unit tests and
// runs without a desktop. A real X11 backend can implement the same interface later.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.hpp"
#include "platform/desktop/World.hpp"

namespace platform::desktop {

using platform::base::Json;

struct Point {
    double x = 0;
    double y = 0;
};
struct Size {
    double width = 0;
    double height = 0;
};
// Top-left origin, y downwards (window-server and accessibility coordinates).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // Minimum edges inclusive, maximum edges exclusive.
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
};
struct Range {
    int64_t location = 0;
    int64_t length = 0;
};

// ---- Applications -------------------------------------------------------------------------------------------

struct RunningApp {
    int32_t pid = 0;
    std::optional<std::string> bundleId;
    std::optional<std::string> name;  // localized name
    std::optional<std::string> bundlePath;
    std::optional<std::string> executablePath;
    bool hidden = false;
    bool active = false;
    std::string policy = "regular";  // regular | accessory | prohibited
};

// ---- Window-server list -------------------------------------------------------------------------------------

struct WindowInfo {
    uint32_t number = 0;
    int32_t ownerPid = 0;
    std::string ownerName;
    std::optional<int64_t> layer;
    std::optional<double> alpha;
    std::optional<Rect> bounds;
    std::optional<std::string> name;  // withheld from a caller without screen recording
    bool onScreen = true;
};

struct WindowListOptions {
    bool onScreenOnly = true;
    bool excludeDesktopElements = true;
    // Only this window (and nothing else) when set.
    std::optional<uint32_t> onlyWindow;
};

struct ScreenInfo {
    uint32_t id = 0;
    Rect frame;         // top-left origin
    Rect visibleFrame;  // without menu bar and dock
    double scale = 2.0;
};

// ---- Accessibility ------------------------------------------------------------------------------------------

namespace ax {
constexpr int success = 0;
constexpr int failure = -25200;
constexpr int illegalArgument = -25201;
constexpr int invalidElement = -25202;
constexpr int cannotComplete = -25204;
constexpr int attributeUnsupported = -25205;
constexpr int actionUnsupported = -25206;
constexpr int apiDisabled = -25211;
constexpr int noValue = -25212;
}  // namespace ax

// One element of another application. An empty id is the application element itself.
struct AXElement {
    int32_t pid = 0;
    std::string id;
    bool isApplication() const { return id.empty(); }
    bool operator==(const AXElement&) const = default;
};

class AXValue {
public:
    enum class Kind { none, boolean, integer, real, string, element, elements, point, size, range, other };

    AXValue() = default;
    static AXValue ofBool(bool b);
    static AXValue ofInt(int64_t i);
    static AXValue ofReal(double d);
    static AXValue ofString(std::string s);
    static AXValue ofElement(AXElement e);
    static AXValue ofElements(std::vector<AXElement> e);
    static AXValue ofPoint(Point p);
    static AXValue ofSize(Size s);
    static AXValue ofRange(Range r);
    static AXValue ofOther(Json j);

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::none; }
    bool isString() const { return m_kind == Kind::string; }
    bool isBool() const { return m_kind == Kind::boolean; }
    bool isNumber() const { return m_kind == Kind::integer || m_kind == Kind::real; }
    bool isInteger() const { return m_kind == Kind::integer; }
    bool isElement() const { return m_kind == Kind::element; }
    bool isElements() const { return m_kind == Kind::elements; }

    std::optional<std::string> string() const;
    std::optional<bool> boolean() const;
    std::optional<double> number() const;
    std::optional<int64_t> integer() const;
    std::optional<AXElement> element() const;
    std::optional<std::vector<AXElement>> elements() const;
    std::optional<Point> point() const;
    std::optional<Size> size() const;
    std::optional<Range> range() const;
    const Json& other() const;

    // The tagged wire form ({"string": "..."}, {"element": "id"}, ...). Elements keep only their id.
    Json toWire() const;
    static AXValue fromWire(const Json& wire, int32_t pid);

private:
    Kind m_kind = Kind::none;
    bool m_bool = false;
    int64_t m_int = 0;
    double m_real = 0;
    double m_real2 = 0;    // a point's y, a size's height
    int64_t m_int2 = 0;    // a range's length
    std::string m_string;
    std::vector<AXElement> m_elements;
    std::shared_ptr<Json> m_other;
};

// ---- Input --------------------------------------------------------------------------------------------------

// Event types by their window-server numbers.
namespace eventType {
constexpr int leftMouseDown = 1;
constexpr int leftMouseUp = 2;
constexpr int rightMouseDown = 3;
constexpr int rightMouseUp = 4;
constexpr int mouseMoved = 5;
constexpr int leftMouseDragged = 6;
constexpr int rightMouseDragged = 7;
constexpr int keyDown = 10;
constexpr int keyUp = 11;
constexpr int flagsChanged = 12;
constexpr int scrollWheel = 22;
constexpr int otherMouseDown = 25;
constexpr int otherMouseUp = 26;
constexpr int otherMouseDragged = 27;
}  // namespace eventType

struct InputEvent {
    int type = eventType::mouseMoved;
    std::optional<Point> location;        // global, top-left origin
    std::optional<Point> windowLocation;  // set through the private window-location call
    int mouseButton = 0;
    uint16_t keyCode = 0;
    bool keyDown = true;
    uint64_t flags = 0;
    std::string unicode;                  // UTF-8 text carried by a keyboard event
    int32_t wheel1 = 0;                   // vertical
    int32_t wheel2 = 0;                   // horizontal
    bool scrollInLines = true;
    std::vector<std::pair<int, int64_t>> fields;  // integer fields in the order they were set
};

// How an event reached the target.
enum class PostRoute { hid, publicToPid, privateToPid };

// Names of the private functions a process may bind.
namespace privateFn {
inline constexpr std::string_view postToPid = "SLEventPostToPid";
inline constexpr std::string_view setIntegerField = "SLEventSetIntegerValueField";
inline constexpr std::string_view setWindowLocation = "CGEventSetWindowLocation";
inline constexpr std::string_view postEventRecord = "SLPSPostEventRecordTo";
inline constexpr std::string_view processForPid = "GetProcessForPID";
inline constexpr std::string_view frontProcess = "GetFrontProcess";
inline constexpr std::string_view processPid = "GetProcessPID";
inline constexpr std::string_view axGetWindow = "_AXUIElementGetWindow";
inline constexpr std::string_view lockScreenImmediate = "SACLockScreenImmediate";
}  // namespace privateFn

// ---- Pasteboard ---------------------------------------------------------------------------------------------

struct PasteboardItem {
    std::vector<std::pair<std::string, std::string>> types;  // uniform type id -> bytes
};

struct PowerAssertion {
    int result = 0;  // 0 = success
    uint32_t id = 0;
};

// ---- Screen capture -----------------------------------------------------------------------------------------

struct ShareableWindow {
    uint32_t id = 0;
    Rect frame;
    std::optional<std::string> title;
    int64_t layer = 0;
    int32_t pid = 0;  // 0: no owning application
    std::string appName;
    std::string bundleId;
    bool onScreen = true;
};
struct Display {
    uint32_t id = 0;
    Rect frame;                       // points, top-left origin
    std::optional<double> pixelWidth; // the current mode's width in pixels; none when it cannot be read
};
struct ShareableContent {
    std::vector<ShareableWindow> windows;  // front to back
    std::vector<Display> displays;
};
// What one picture shows: a single window by itself, or part of a display with the listed windows (or all).
struct CaptureRequest {
    std::optional<uint32_t> window;
    std::optional<uint32_t> display;
    std::vector<uint32_t> includeWindows;
    bool allWindows = false;         // the display with every window on it
    std::optional<Rect> sourceRect;  // display-relative points; none = the whole display or window
    int width = 0;                   // pixels
    int height = 0;
    bool showsCursor = false;
    double backgroundGrey = 0.5;     // where no included window covers the picture
};
struct Image {
    int width = 0;
    int height = 0;
    std::string rgba;  // width * height * 4 bytes, rows top first
};

// ---- Windows of this process -------------------------------------------------------------------------------

// What a window shows, or the part of it drawn anew: the picture's size in pixels (its frame at the screen's
// density) and the regions that changed, each straight RGBA, rows top first. A picture of another size than the
// last starts from nothing: its regions should cover it.
struct WindowPicture {
    int width = 0;
    int height = 0;
    struct Region {
        int x = 0, y = 0, width = 0, height = 0;
        std::string rgba;   // width * height * 4 bytes
    };
    std::vector<Region> regions;
};

// ---- Time ---------------------------------------------------------------------------------------------------

// The desktop's clock. A stand-in desktop may keep time of its own (manual), which moves only when a test moves
// it or a process pauses on it; a real desktop follows the system clock.
struct DesktopTime {
    bool manual = false;
    double now = 0;     // seconds since 1970
    double uptime = 0;  // seconds since boot
};

// ---- The desktop --------------------------------------------------------------------------------------------

// Every call of a desktop that cannot be reached (desktopd gone, its socket refused, its answer unreadable)
// throws this: a lost desktop is never read as an empty, unlocked one. A real backend throws it when its
// display connection is lost. What the desktop itself refuses is not this: it is each call's own failure.
class DesktopUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest line a client takes from desktopd. The largest capture it makes (40 million pixels, sent plain
// as base64) fits; a desktop that goes on past it without ending the line is lost, not read until memory ends.
inline constexpr size_t kMaxDesktopLine = size_t(256) << 20;

// A request the desktop refused, with the desktop's own description of why (capture without permission, a
// stream that cannot start). Callers that report such a failure throw it.
class DesktopRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // The process-wide desktop: desktopd at MIRRAVEL_DESKTOP when set, else an empty in-process world.
    static Desktop& shared();
    // Replaces the shared desktop (tests); nullptr goes back to the default on next use.
    static void setShared(std::unique_ptr<Desktop> desktop);
    // The longest any call from the main thread waits for desktopd (0: as long as a call from any thread, the
    // answer timeout). Past it the call fails alone (DesktopUnavailable) and the connection stays: the
    // application sets a frame or two, so a desktop that stalls never holds its main thread.
    static void setMainThreadWait(double seconds);
    static constexpr double kApplicationMainThreadWait = 0.03;
    // Which connection to the desktop this is: when it changes, the desktop has forgotten what the last one made
    // (windows, taps). 0 for one that is no connection.
    virtual uint64_t session() { return 0; }

    // Applications, in workspace order; none when the list cannot be read (never an empty one for it).
    virtual std::optional<std::vector<RunningApp>> runningApps() = 0;
    virtual std::optional<RunningApp> frontmostApp() = 0;
    virtual bool activate(int32_t pid) = 0;
    virtual bool unhide(int32_t pid) = 0;
    virtual bool terminate(int32_t pid) = 0;

    // Window-server list, front to back; none when the list cannot be read.
    virtual std::optional<std::vector<WindowInfo>> windowList(const WindowListOptions& options) = 0;
    virtual std::vector<ScreenInfo> screens() = 0;
    virtual std::optional<Point> pointerLocation() = 0;

    // Accessibility. Every call answers an error code (ax::success on success).
    virtual bool accessibilityTrusted() = 0;
    virtual int copyAttribute(const AXElement& element, std::string_view attribute, AXValue& out) = 0;
    // Several attributes in one call; each gets its own error code (the answer is the call's own error).
    virtual int copyAttributes(const AXElement& element, const std::vector<std::string>& attributes,
                               std::vector<AXValue>& values, std::vector<int>& errors) = 0;
    // The same attributes of several elements in one call (walks of large trees): each element's answer as
    // copyAttributes gives it. A backend without a cheaper way may leave this to the loop below.
    struct AttributeAnswer {
        int error = 0;
        std::vector<AXValue> values;
        std::vector<int> errors;
    };
    virtual std::vector<AttributeAnswer> copyAttributesOfEach(const std::vector<AXElement>& elements,
                                                              const std::vector<std::string>& attributes);
    virtual int setAttribute(const AXElement& element, std::string_view attribute, const AXValue& value) = 0;
    virtual int attributeNames(const AXElement& element, std::vector<std::string>& out) = 0;
    virtual int actionNames(const AXElement& element, std::vector<std::string>& out) = 0;
    virtual int performAction(const AXElement& element, std::string_view action) = 0;
    virtual int elementAtPosition(const AXElement& application, Point p, AXElement& out) = 0;

    // Private functions: whether a name can be bound, and the calls behind them.
    virtual bool hasPrivateFunction(std::string_view name) = 0;
    // Each answers a status (0 = success) and fills its result.
    virtual int frontProcess(uint64_t& psn) = 0;
    virtual int processPid(uint64_t psn, int32_t& pid) = 0;
    virtual int processForPid(int32_t pid, uint64_t& psn) = 0;
    virtual int postEventRecord(uint64_t psn, const std::array<uint8_t, 248>& record) = 0;
    virtual int axWindowNumber(const AXElement& element, uint32_t& number) = 0;

    // Posted input. targetPid is ignored for the hid route. False when the event was refused.
    virtual bool postEvent(const InputEvent& event, PostRoute route, int32_t targetPid) = 0;
    // Seconds since the last input of one event type (combined session state).
    virtual double secondsSinceLastInput(int eventType) = 0;

    // Login session: the session dictionary as the system gives it (none when there is none).
    virtual std::optional<Json> sessionDictionary() = 0;
    // The immediate lock call; answers its status (non-zero when it failed or is missing).
    virtual int lockScreenImmediate() = 0;

    // Screen capture permission (preflight, never prompts).
    virtual bool screenCaptureAllowed() = 0;

    // Pasteboard (general). None when the desktop refused the call or its answer is unreadable: a refused read is
    // never an empty pasteboard, a refused clear never a cleared one.
    virtual std::optional<int64_t> pasteboardChangeCount() = 0;
    virtual std::optional<std::vector<PasteboardItem>> pasteboardItems() = 0;
    virtual std::optional<int64_t> clearPasteboard() = 0;  // answers the new change count
    virtual bool writePasteboard(const std::vector<PasteboardItem>& items) = 0;

    // Power. An assertion lasts as long as the process that made it.
    virtual PowerAssertion createPowerAssertion(std::string_view type, std::string_view name, int level) = 0;

    // Screen capture. A refusal (no screen-recording permission, any failure) fails with its description.
    virtual std::optional<ShareableContent> shareableContent(bool excludeDesktopWindows, bool onScreenOnly,
                                                             std::string* error) = 0;
    virtual std::optional<Image> screenshot(const CaptureRequest& request, std::string* error) = 0;
    // A stream of frames of one window (dropped on arrival here: it only marks the window as captured). onStopped
    // runs on a thread of its own when the stream stops by itself, with the error's description.
    virtual std::optional<uint64_t> startStream(const CaptureRequest& request, std::string_view name,
                                                std::function<void(const std::string& error)> onStopped,
                                                std::string* error) = 0;
    virtual bool updateStream(uint64_t stream, const CaptureRequest& request, std::string* error) = 0;
    virtual void stopStream(uint64_t stream) = 0;

    // Windows of this process: the lock guard's covers, and an application's own windows and panels. The shape
    // (every member optional): frame (top-left origin, points), level, title, alpha, ignoresMouse, sharing
    // ("none", "readOnly", "readWrite"), shadow, frost (what lies behind the window's ink is blurred), corner
    // (the radius its shadow follows), nonactivating, onScreen, elements (the accessibility elements shown in it,
    // each {role, label, value, identifier, enabled, frame}), and either content (the world file's window
    // content, which the desktop draws) or pictures sent with drawWindow. Answers the window number; info gets
    // what the desktop made of it ({"imageLoaded": bool}). The windows go with the connection that made them.
    // The desktop bounds what one connection may hold (windows, their size, their pictures' bytes).
    virtual std::optional<uint32_t> createWindow(const Json& shape, Json* info = nullptr) = 0;
    virtual bool updateWindow(uint32_t number, const Json& content) = 0;
    // Changes the members of the shape given (frame, level, title ...); the others stay.
    virtual bool reshapeWindow(uint32_t number, const Json& shape, std::string* error = nullptr) = 0;
    // The window's drawn contents: the picture's size and the regions drawn anew, sent packed.
    virtual bool drawWindow(uint32_t number, const WindowPicture& picture, std::string* error = nullptr) = 0;
    // This process's windows, front to back, brought in front of every other window of their levels.
    virtual bool restackWindows(const std::vector<uint32_t>& frontToBack, std::string* error = nullptr) = 0;
    virtual void closeWindow(uint32_t number) = 0;

    // Time: the desktop's clock, and a pause on it (a manual clock moves on at once by the pause).
    virtual DesktopTime time() = 0;
    virtual void pause(double seconds) = 0;

    // Log entries of the named kinds ("input", "personInput", "lock", ...; empty = every kind) as they happen,
    // delivered on a reader thread of their own (hand them to the main queue). Ends when the handle goes;
    // onLost runs on that thread when the desktop goes away first.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };
    virtual std::unique_ptr<Subscription> subscribe(const std::vector<std::string>& kinds,
                                                    std::function<void(const Json& entry)> onEntry,
                                                    std::function<void()> onLost = {}) = 0;
    // The window list and the running applications followed as a window server's clients follow them: the desktop
    // announces each change (a window made, moved, resized, reordered or closed, an application come, gone or
    // hidden), and from the first watcher on, what was read is kept until the next announcement, so reading the
    // lists again costs nothing while they stay as they were. onChange runs on a reader thread of its own after each announcement (hand it
    // to the main queue), the first time as soon as the desktop says where it stands. A desktop that cannot
    // announce answers none, and each read asks it afresh.
    virtual std::unique_ptr<Subscription> watchLists(std::function<void()> onChange) {
        (void)onChange;
        return nullptr;
    }
    // The count of announcements the kept lists stand for, while they are kept: watched, the desktop has
    // announced, its connection for announcements is open and holds nothing unread. Two equal answers mean no
    // announcement came in between, so what was worked out from the lists at the first still holds. None when
    // nothing is kept (each read asks afresh, and a lost desktop throws there). No two desktops of the process
    // give the same count.
    virtual std::optional<uint64_t> listEpoch() { return std::nullopt; }

    // An event tap: every input event of the given types as it happens (the person's and posted ones, with their
    // fields), on a reader thread of its own, as the log entries "input" and "personInput"; "clock" entries when
    // a manual clock moves. An active tap keeps the person's input, and posted input of its types, from reaching
    // the applications while it lives; posted input marked with passTag (field 42) passes it.
    // Refused (none, with a reason) without accessibility permission.
    virtual std::unique_ptr<Subscription> createEventTap(const std::vector<int>& types, bool active,
                                                         std::function<void(const Json& entry)> onEvent,
                                                         std::function<void()> onLost, std::string* error,
                                                         std::optional<int64_t> passTag = std::nullopt) = 0;

    // Anything else by operation name (test drivers, later additions). Answers the result, or none on error.
    virtual std::optional<Json> call(std::string_view op, const Json& args, std::string* error = nullptr) = 0;
};

// The stand-in desktop of desktopd, reached through the socket at path.
std::unique_ptr<Desktop> connectDesktop(const std::string& socketPath);
// A desktop that is not there: every call throws DesktopUnavailable with why (a program given no desktop).
std::unique_ptr<Desktop> unreachableDesktop(const std::string& why);
// An in-process world (unit tests, and the default when no desktop is named), drawing with the renderer given.
std::unique_ptr<Desktop> localDesktop(const Json& world);
std::unique_ptr<Desktop> localDesktop(const Json& world, const World::Renderer& renderer);

}  // namespace platform::desktop
