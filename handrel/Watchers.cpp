#include "handrel/Watchers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/TextRoutines.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Locale.hpp"
#include "platform/desktop/Account.hpp"

namespace mv {

namespace b = platform::base;
namespace d = platform::desktop;
using b::Json;
using d::Desktop;

namespace {

// The main thread's queue: work posted from the reader threads runs here one piece at a time.
class MainQueue {
public:
    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(m_mutex);
            m_work.push_back(std::move(fn));
        }
        m_cv.notify_one();
    }
    // Runs posted work for ever; onIdle runs when nothing came for `idle` seconds of real time (0: never).
    [[noreturn]] void run(double idle, const std::function<void()>& onIdle) {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                if (idle > 0)
                    m_cv.wait_for(lock, std::chrono::duration<double>(idle), [&] { return !m_work.empty(); });
                else
                    m_cv.wait(lock, [&] { return !m_work.empty(); });
                if (!m_work.empty()) {
                    fn = std::move(m_work.front());
                    m_work.pop_front();
                }
            }
            if (fn)
                fn();
            else if (onIdle)
                onIdle();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_work;
};

MainQueue& mainQueue() {
    static MainQueue* q = new MainQueue;  // reader threads may still post while the process ends
    return *q;
}

// Long-running commands end the whole process from wherever they end, readers and all.
[[noreturn]] void endProcess(int code) {
    try {
        endRun(code);
    } catch (const HandrelExit&) {
    }
    ::_exit(code);
}

// Reads standard input on a thread of its own: each complete line to onLine, then onEnd at end of file.
void readStandardInput(std::function<void(const std::string&)> onLine, std::function<void()> onEnd) {
    std::thread([onLine = std::move(onLine), onEnd = std::move(onEnd)] {
        std::string buffer;
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(0, buf, sizeof(buf));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buffer.append(buf, static_cast<size_t>(n));
            size_t nl;
            while ((nl = buffer.find('\n')) != std::string::npos) {
                if (onLine) onLine(buffer.substr(0, nl));
                buffer.erase(0, nl + 1);
            }
            // A line without end this long is no line of ours.
            if (buffer.size() > 1024 * 1024) buffer.clear();
        }
        onEnd();
    }).detach();
}

const Json* eventOf(const Json& entry) { return b::object(entry, "event"); }

std::optional<int64_t> field(const Json& event, int number) {
    if (const Json* fields = b::array(event, "fields")) {
        for (const auto& f : *fields) {
            if (f.is_array() && f.size() == 2 && b::strictInt(f[0]) == number) return b::strictInt(f[1]);
        }
    }
    return std::nullopt;
}

bool ownEvent(const Json& event) {
    auto tag = handrelState().ownEventTag;
    return tag && field(event, 42) == static_cast<int64_t>(*tag);
}

bool tinyMove(const Json& event) {
    if (b::strictInt(event, "type") != d::eventType::mouseMoved) return false;
    double dx = b::number(event, "deltaX").value_or(0), dy = b::number(event, "deltaY").value_or(0);
    return std::fabs(dx) + std::fabs(dy) < 2;
}

const std::vector<int>& watchedTypes() {
    static const std::vector<int> t = {d::eventType::mouseMoved,       d::eventType::leftMouseDown,    d::eventType::rightMouseDown,
                                       d::eventType::otherMouseDown,   d::eventType::leftMouseDragged, d::eventType::rightMouseDragged,
                                       d::eventType::scrollWheel,      d::eventType::keyDown,          d::eventType::flagsChanged};
    return t;
}

// What the cover holds back: every input event a person or a program can make.
const std::vector<int>& coveredTypes() {
    namespace t = d::eventType;
    static const std::vector<int> all = {t::leftMouseDown,  t::leftMouseUp,      t::rightMouseDown,    t::rightMouseUp,
                                         t::mouseMoved,     t::leftMouseDragged, t::rightMouseDragged, t::keyDown,
                                         t::keyUp,          t::flagsChanged,     t::scrollWheel,       t::otherMouseDown,
                                         t::otherMouseUp,   t::otherMouseDragged};
    return all;
}

[[noreturn]] void desktopLost() { fail("the desktop cannot be reached: it went away"); }

}  // namespace

// ---- the input watch ----------------------------------------------------------------------------------------

void watchInputCommand(const std::vector<std::string>& args) {
    auto& st = handrelState();
    if (args.size() > 2) {
        auto app = runningApp(args[2]);
        if (!app) fail("target app is not running");
        st.watchedInputPID = app->pid;
    }
    auto& desk = Desktop::shared();
    std::string why;
    auto tap = desk.createEventTap(
        watchedTypes(), false, [](const Json& entry) { mainQueue().post([entry] {
            auto& st = handrelState();
            const Json* event = eventOf(entry);
            if (!event) return;  // a disabled tap is on again at once in the stand-in
            if (ownEvent(*event) || tinyMove(*event)) return;
            int type = static_cast<int>(b::strictInt(*event, "type").value_or(0));
            double now = b::number(entry, "t").value_or(0);
            bool touches = false;
            auto target = st.watchedInputPID;
            if (target) {
                if (type == d::eventType::keyDown || type == d::eventType::flagsChanged) {
                    touches = foregroundPID() == *target;
                } else if (type != d::eventType::mouseMoved) {
                    auto loc = b::object(*event, "location");
                    d::Point p{loc ? b::number(*loc, "x").value_or(0) : 0, loc ? b::number(*loc, "y").value_or(0) : 0};
                    if (auto list = Desktop::shared().windowList(d::WindowListOptions{})) {
                        for (const auto& w : *list) {
                            if (!w.bounds || w.bounds->width <= 0 || w.bounds->height <= 0 || !w.bounds->contains(p)) continue;
                            touches = w.ownerPid == *target;
                            break;
                        }
                    }
                }
                if (!touches && type != d::eventType::mouseMoved) touches = field(*event, 40) == *target;
            }
            std::string input = type == d::eventType::keyDown || type == d::eventType::flagsChanged ? "key"
                                : type == d::eventType::scrollWheel                               ? "scroll"
                                                                                                  : "pointer";
            Json line = Json{{"input", input}, {"at", static_cast<int64_t>(std::floor(now * 1000))}};
            if (target) line["touchesTarget"] = touches;
            int64_t code = b::strictInt(*event, "keyCode").value_or(-1);
            bool shift = (b::strictInt(*event, "flags").value_or(0) & 0x20000) != 0;
            bool report = false;
            if (type == d::eventType::keyDown && (code == 36 || code == 76) && !shift) {
                if (auto front = Desktop::shared().frontmostApp(); front && front->bundleId && !front->bundleId->empty())
                    line["submit"] = *front->bundleId;
                report = true;
            } else if (touches) {
                report = true;
            } else if (now - st.lastInputReport > 0.25) {
                report = true;
            }
            if (!report) return;
            st.lastInputReport = now;
            emit(line);
        }); },
        [] { mainQueue().post([] { desktopLost(); }); }, &why);
    if (!tap) fail("cannot watch input: accessibility permission is missing");
    double idle = INFINITY;
    for (int type : watchedTypes()) idle = std::min(idle, desk.secondsSinceLastInput(type));
    Json first = Json{{"ok", true}, {"watching", true}, {"idleMs", std::isfinite(idle) ? static_cast<int64_t>(idle * 1000) : 0}};
    if (st.watchedInputPID) {
        first["targetPid"] = *st.watchedInputPID;
        first["touchesTarget"] = foregroundPID() == *st.watchedInputPID;
    }
    emit(first);
    readStandardInput({}, [] { mainQueue().post([] { endProcess(0); }); });
    mainQueue().run(0, {});
}

// ---- lock now and keep-awake --------------------------------------------------------------------------------

void lockNowCommand() { emit(Json{{"ok", Desktop::shared().lockScreenImmediate() == 0}}); }

void keepAwakeCommand() {
    auto& desk = Desktop::shared();
    auto hold = desk.createPowerAssertion("PreventUserIdleDisplaySleep",
                                          "Mirravel Vond: keeps the display awake, without a screen cover, until this hold is released", 255);
    bool held = hold.result == 0 && hold.id != 0;
    emit(Json{{"ok", held}, {"keepAwake", held}});
    if (!held) endRun(1);
    // The hold lasts as long as this process; a desktop that goes away takes it along.
    auto watch = desk.subscribe({"none"}, [](const Json&) {}, [] { mainQueue().post([] { desktopLost(); }); });
    mainQueue().run(0, {});
}

// ---- the lock guard -----------------------------------------------------------------------------------------

bool guardChineseFromEnvironment() {
    if (auto lang = b::Env::get("MIRRAVEL_VOND_LANG")) return *lang == "zh";
    auto preferred = b::Locale::preferredLanguages();
    return !preferred.empty() && lowercased(preferred.front()).rfind("zh", 0) == 0;
}

std::string guardTitle(bool operating, bool face, bool chinese, const std::string& name) {
    if (!face) {
        if (chinese) return operating ? "Mirravel Vond 正在替你用这台 Mac" : "Mirravel Vond 在替你看着这台 Mac";
        return operating ? "Mirravel Vond is using this Mac for you" : "Mirravel Vond is minding this Mac";
    }
    if (chinese) return operating ? "Zuli 正在替 " + name + " 用这台 Mac" : "Zuli 在替 " + name + " 看着这台 Mac";
    return operating ? "Zuli is using this Mac for " + name : "Zuli is minding this Mac for " + name;
}

std::string guardHint(long secondsLeft, bool chinese) {
    if (secondsLeft >= 1) {
        if (chinese) return std::to_string(secondsLeft) + " 秒内按键或点一下，回到 Build";
        return "Press a key or click within " + std::to_string(secondsLeft) + " seconds to go back to Build";
    }
    return chinese ? "碰一下键盘或鼠标就锁屏" : "Press any key or move the mouse to lock";
}

std::string guardFooter(bool chinese) { return chinese ? "替你看着 · 你去玩吧" : "Keeping an eye on things · Go enjoy yourself"; }

namespace {

struct Guard {
    std::vector<uint32_t> covers;
    bool face = false;
    std::optional<std::string> picture;  // the person's account picture
    std::optional<std::string> icon;     // the application's icon
    long shownSeconds = -1;
    double graceStart = 0;
    std::unique_ptr<Desktop::Subscription> tap;
    std::unique_ptr<Desktop::Subscription> quitRequests;
};
Guard& guard() {
    static Guard* g = new Guard;
    return *g;
}

// The name as the cover shows it: at most 40 characters, on one line, every control or direction character and
// every byte that is not UTF-8 drawn as a visible escape, so a name cannot reorder or hide the title around it.
std::string shownName(const std::string& name) {
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < name.size(); ++shown) {
        if (shown == 40) {
            out += "\u2026";
            break;
        }
        i += MvVisibleText::shownAt(name, i, &out, true).length;
    }
    return out;
}

// The application's icon: the bundle three levels above this program (Contents/Helpers/handrel), when it is an
// application, and the icon file its Info.plist names.
std::optional<std::string> applicationIcon() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::nullopt;
    std::string path(buf, static_cast<size_t>(n));
    for (int up = 0; up < 3; ++up) {
        auto slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) return std::nullopt;
        path.erase(slash);
    }
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".app") != 0) return std::nullopt;
    auto bundle = b::Bundle::atPath(path);
    auto name = bundle ? bundle->infoString("CFBundleIconFile") : std::nullopt;
    if (!name || name->empty() || name->find('/') != std::string::npos) return std::nullopt;
    auto file = bundle->pathForResource(*name, name->find('.') == std::string::npos ? "png" : "");
    if (!file || !b::isRegular(*file)) return std::nullopt;
    return file;
}

long secondsLeft(double now) {
    auto until = handrelState().guardGraceUntil;
    if (!until) return 0;
    return static_cast<long>(std::ceil(*until - now));
}

// The cover as the desktop draws it: its texts and the pictures it may show. The face (when it loads) leads;
// else the person's picture with the application's icon as a badge; else the icon; the desktop that shows them
// decodes them.
Json coverContent(long seconds) {
    auto& st = handrelState();
    Json cover = Json{{"title", guardTitle(st.guardOperating, guard().face, st.guardChinese, shownName(st.guardZuliName))},
                      {"hint", guardHint(seconds, st.guardChinese)},
                      {"footer", guardFooter(st.guardChinese)},
                      {"language", st.guardChinese ? "zh" : "en"}};
    if (guard().face && st.guardZuliFacePath) cover["face"] = *st.guardZuliFacePath;
    if (guard().picture) cover["picture"] = *guard().picture;
    if (guard().icon) cover["icon"] = *guard().icon;
    return Json{{"cover", cover}};
}

void redrawCovers(double now) {
    long seconds = secondsLeft(now);
    guard().shownSeconds = seconds;
    for (uint32_t number : guard().covers) Desktop::shared().updateWindow(number, coverContent(seconds));
}

// The countdown follows the desktop's time: every whole second of it shows the seconds left.
void refreshHints(double now) {
    if (!handrelState().guardGraceUntil) return;
    long seconds = secondsLeft(now);
    if (seconds != guard().shownSeconds) redrawCovers(now);
}

[[noreturn]] void lockAndExit(const std::string& reason) {
    auto& st = handrelState();
    if (!st.guardExiting) {
        st.guardExiting = true;
        bool relocked = Desktop::shared().lockScreenImmediate() == 0;
        emit(Json{{"ok", true}, {"relocked", relocked}, {"by", reason}});
    }
    Desktop::shared().pause(0.5);
    endProcess(0);
}

void guardEvent(const Json& entry) {
    auto& st = handrelState();
    double now = b::number(entry, "t").value_or(0);
    if (b::str(entry, "kind") == std::string("clock")) {
        refreshHints(b::number(entry, "now").value_or(now));
        return;
    }
    const Json* event = eventOf(entry);
    if (!event) return;
    refreshHints(now);
    // Our own input and pointer jitter pass; everything else is swallowed.
    if (ownEvent(*event) || tinyMove(*event)) return;
    if (st.guardRelocking) return;
    bool move = b::strictInt(*event, "type") == d::eventType::mouseMoved;
    if (st.guardGraceUntil && now < *st.guardGraceUntil) {
        if (move || now < guard().graceStart + 1) return;
        st.guardRelocking = true;
        emit(Json{{"ok", true}, {"by", "grace"}});
        endProcess(0);
    }
    st.guardRelocking = true;
    bool relocked = Desktop::shared().lockScreenImmediate() == 0;
    emit(Json{{"ok", true}, {"relocked", relocked}, {"by", "user"}});
    Desktop::shared().pause(0.5);
    endProcess(0);
}

int g_signalPipe[2] = {-1, -1};
void onGuardSignal(int) {
    char c = 's';
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

}  // namespace

void lockGuardCommand() {
    auto& st = handrelState();
    auto& desk = Desktop::shared();
    st.guardChinese = guardChineseFromEnvironment();
    auto hold = desk.createPowerAssertion("PreventUserIdleDisplaySleep",
                                          "Mirravel Vond screen cover: keeps the display awake while the cover hides this "
                                          "unlocked Mac; any key or mouse movement locks it",
                                          255);
    bool keepAwake = hold.result == 0 && hold.id != 0;
    d::DesktopTime start = desk.time();
    guard().graceStart = start.now;
    if (st.guardGrace > 0) st.guardGraceUntil = start.now + st.guardGrace;
    // One cover a screen, above everything; the pictures are decoded only there, by the desktop that shows them.
    guard().face = st.guardZuliFacePath.has_value();
    guard().picture = platform::desktop::currentUser().picture;
    guard().icon = applicationIcon();
    long seconds = st.guardGrace > 0 ? static_cast<long>(std::ceil(st.guardGrace)) : 0;
    for (const auto& screen : desk.screens()) {
        Json info;
        Json shape = Json{{"frame", Json{{"x", screen.frame.x}, {"y", screen.frame.y}, {"width", screen.frame.width},
                                        {"height", screen.frame.height}}},
                         {"level", 2147483628},
                         {"ignoresMouse", true},
                         {"content", coverContent(seconds)}};
        auto number = desk.createWindow(shape, &info);
        if (!number) continue;
        guard().covers.push_back(*number);
        if (guard().covers.size() == 1 && guard().face && b::boolean(info, "imageLoaded") != true) {
            // The face does not load: no face, and the title falls back to the product's.
            guard().face = false;
            desk.updateWindow(*number, coverContent(seconds));
        }
    }
    guard().shownSeconds = seconds;
    std::string why;
    // Every kind of input, the person's and posted alike: only events carrying our own tag pass the cover.
    std::optional<int64_t> passTag;
    if (st.ownEventTag) passTag = static_cast<int64_t>(*st.ownEventTag);
    guard().tap = desk.createEventTap(coveredTypes(), true, [](const Json& entry) { mainQueue().post([entry] { guardEvent(entry); }); },
                                      [] { mainQueue().post([] { desktopLost(); }); }, &why, passTag);
    if (!guard().tap) fail("cannot watch for the user's return: accessibility permission is missing");
    // Asked to quit (the person logs out, another program asks): the Mac is locked on the way out.
    guard().quitRequests = desk.subscribe(
        {"quitRequest"},
        [](const Json& entry) {
            if (b::strictInt(entry, "pid") == static_cast<int64_t>(::getpid())) mainQueue().post([] { lockAndExit("quit"); });
        },
        [] { mainQueue().post([] { desktopLost(); }); });
    emit(Json{{"ok", true}, {"covers", static_cast<int64_t>(guard().covers.size())}, {"keepAwake", keepAwake}});

    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(g_signalPipe, O_CLOEXEC) == 0) {
        struct sigaction sa {};
        sa.sa_handler = onGuardSignal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
        std::thread([] {
            char c;
            while (::read(g_signalPipe[0], &c, 1) < 0 && errno == EINTR) {
            }
            mainQueue().post([] { lockAndExit("signal"); });
        }).detach();
    }
    readStandardInput(
        [](const std::string& raw) {
            std::string line = trimmedSpacesAndTabs(raw);
            if (line == "operating" || line == "minding") {
                bool operating = line == "operating";
                mainQueue().post([operating] {
                    auto& st = handrelState();
                    if (st.guardOperating == operating) return;
                    st.guardOperating = operating;
                    redrawCovers(Desktop::shared().time().now);
                });
            }
        },
        [] { mainQueue().post([] { lockAndExit("run"); }); });
    // With the system's clock the countdown moves on its own; a manual desktop clock moves it through its entries.
    bool manual = start.manual;
    mainQueue().run(manual ? 0 : 0.25, [] { refreshHints(Desktop::shared().time().now); });
}

}  // namespace mv
