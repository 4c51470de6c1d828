// Wrong input for every command, as tables: each argument missing, empty, not a number, negative, beyond 32 bits
// and as the longest argument a program can be given; windows that close while they are pictured; peers that die
// in the middle of a click; accessibility trees 50,000 deep and trees that link in a cycle. Every run must end
// with one JSON line and exit code 0 or 1, never hang or crash, and give the exact texts where there are some.
// The longest tables are suites of their own, so they run side by side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/Files.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/handrel/support/LiveHandrel.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::LiveHandrel;
using testing_desktop::readWorld;
using testing_desktop::Reply;

namespace {

// The longest single argument Linux passes to a program (32 pages less the terminating zero): a 1 MB argument
// cannot reach a process at all; a 1 MB request line can, and the capture service's table has one.
const std::string kBadInputLongest(131071, '7');
const std::string kBadInputMegabyte(1 << 20, 'x');
// Typed text goes key event by key event through the desktop: a long message, not the longest argument.
const std::string kBadInputTyped(4000, 'w');
// The longest value an environment variable can have once its name is counted.
const std::string kBadInputLongValue(100000, '7');

// The chat world on the desktop's manual clock, so the pauses of a long text take no real time, and on a screen
// of scale 1: the pointer commands picture the window before and after, a quarter of the pixels at 2x.
Json badInputWorld() {
    Json w = readWorld("chat.json");
    w["clock"] = Json{{"manual", true}, {"now", 1800000000.0}, {"uptime", 500.0}};
    for (auto& screen : w["screens"]) screen["scale"] = 1.0;
    return w;
}

std::string badInputShown(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += (a.size() > 40 ? "<" + std::to_string(a.size()) + " bytes>" : "'" + a + "'") + " ";
    return out;
}

// One line, a JSON object with a boolean ok, exit 0 or 1 (1 only with ok false and an error text), nothing from
// the sanitizers.
void expectOneAnswer(const Reply& r, const std::string& what) {
    EXPECT_TRUE(r.exit == 0 || r.exit == 1) << what << " exit " << r.exit << " " << r.err.substr(0, 2000);
    EXPECT_FALSE(r.out.empty()) << what;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << what << r.out.substr(0, 300);
    ASSERT_TRUE(r.json.is_object()) << what << r.out.substr(0, 300);
    ASSERT_TRUE(r.json.contains("ok") && r.json["ok"].is_boolean()) << what << r.out.substr(0, 300);
    if (r.exit == 1) {
        EXPECT_EQ(r.json["ok"], false) << what;
        EXPECT_TRUE(r.json.contains("error") && r.json["error"].is_string()) << what << r.out.substr(0, 300);
    }
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << r.err.substr(0, 2000);
}

struct BadInputRun {
    std::vector<std::string> args;
    std::string error;  // the exact error text, when there is one to expect
    int exit = -1;      // the exact exit code, when there is one to expect
};

// The runs, a few processes at a time (each one waits on the desktop most of its life).
void runBadInputs(const DesktopWorld& world, const std::vector<BadInputRun>& runs) {
    std::atomic<size_t> next{0};
    std::mutex report;
    auto work = [&] {
        for (size_t i; (i = next++) < runs.size();) {
            const auto& run = runs[i];
            auto r = world.handrel(run.args, {}, world.dir());
            std::lock_guard lock(report);
            std::string what = badInputShown(run.args);
            expectOneAnswer(r, what);
            if (!run.error.empty()) {
                EXPECT_EQ(r.json.is_object() ? r.json.value("error", "") : "", run.error) << what << r.out.substr(0, 300);
            }
            if (run.exit >= 0) {
                EXPECT_EQ(r.exit, run.exit) << what << r.out.substr(0, 300);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < 3; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
}

// A command in its working form, with what each of its positions (2 = the word after the command) must give.
struct BadInputCommand {
    std::vector<std::string> args;
    size_t required;                  // positions 2 .. required+1 must be there
    std::string usage;                // the failure when one of them is missing ("" = none to expect)
    std::set<size_t> numeric = {};    // read as numbers: a text that is none gives "missing numeric arg N"
    std::string refusal = "";         // the one failure every bad word of a numeric position gives instead
    std::string longest = kBadInputLongest;  // the longest text a position is given
};

// Every position of every command: cut off before it, and replaced by each bad word.
std::vector<BadInputRun> badInputRuns(const std::vector<BadInputCommand>& commands) {
    // A text position reads every word alike but the empty, the longest and the broken one; a number's reads them all.
    const std::vector<std::string> numberWords = {"", "abc", "-5", "4294967296", "-4294967297", kBadInputLongest, "\xff\xfe\t\n"};
    std::vector<BadInputRun> runs;
    for (const auto& c : commands) {
        const std::vector<std::string> textWords = {"", c.longest, "\xff\xfe\t\n"};
        // Positions count as handrel counts them: 1 is the command word (args[0]), 2 the word after it.
        for (size_t pos = 2; pos <= c.args.size(); ++pos) {
            std::vector<std::string> cut(c.args.begin(), c.args.begin() + static_cast<long>(pos - 1));
            bool required = pos < c.required + 2;
            runs.push_back({cut, required ? (c.refusal.empty() ? c.usage : c.refusal) : "", required ? 1 : -1});
            for (const auto& word : c.numeric.count(pos) ? numberWords : textWords) {
                auto args = c.args;
                args[pos - 1] = word;
                BadInputRun run{args, "", -1};
                bool notANumber = word.empty() || word == "abc" || word[0] == '\xff';
                if (c.numeric.count(pos) && !c.refusal.empty()) {
                    run = {args, c.refusal, 1};
                } else if (c.numeric.count(pos) && (notANumber || word.size() > 1000)) {
                    run = {args, "missing numeric arg " + std::to_string(pos), 1};
                }
                runs.push_back(run);
            }
        }
    }
    return runs;
}

TEST(BadInput, ReadingCommands) {
    DesktopWorld world(badInputWorld());
    runBadInputs(world, badInputRuns({
        {{"windows", "Chat"}, 1, "usage: windows <bundleId|name>"},
        {{"ax-find-text", "Chat", "Send", "Copy"}, 2, "usage: ax-find-text <app> <text> [text...]"},
        {{"ax-texts-at", "Chat", "910", "120"}, 3, "usage: ax-texts-at <app> <x> <y>", {3, 4}},
        {{"ax-at", "Chat", "910", "120"}, 3, "usage: ax-at <app> <x> <y>", {3, 4}},
        {{"ax-match", "Chat", "Send", "905", "645"}, 4, "usage: ax-match <app> <label> <x> <y>", {4, 5}},
        {{"ax-popup-items", "Chat"}, 1, "usage: ax-popup-items <app>"},
        {{"ax-menubar", "Chat"}, 1, "usage: ax-menubar <app>"},
        {{"ax-list", "Chat"}, 1, "usage: ax-list <app>"},
        {{"ax-dump", "Chat"}, 1, "usage: ax-dump <app>"},
        {{"ax-modal", "Chat"}, 1, "usage: ax-modal <app>"},
        {{"ax-focused", "Chat"}, 1, "usage: ax-focused <app>"},
        {{"watch-input", "Chat"}, 0, ""},
        {{"focus-release", "601", "20"}, 2, "invalid focus release", {2, 3}, "invalid focus release"},
    }));
}

TEST(BadInputActions, AccessibilityActions) {
    DesktopWorld world(badInputWorld());
    const std::string approved = "Allow the agent to run rm -rf build?";
    runBadInputs(world, badInputRuns({
        {{"ax-press", "Chat", "910", "120"}, 3, "usage: ax-press <app> <x> <y>", {3, 4}},
        {{"ax-press-child", "Chat", "Session alpha", "last", "AXRow"}, 3,
         "usage: ax-press-child <app> <row label text> <child text|last> [row role]"},
        {{"ax-press-in-document", "Chat", "Conversation with Claude", "Copy"}, 3,
         "usage: ax-press-in-document <app> <document> <button>"},
        {{"ax-press-exact", "Chat", "Send", "last", "Sidebar"}, 2,
         "usage: ax-press-exact <app> <label> [only|last] [container label]"},
        {{"ax-press-match", "Chat", "Send", "905", "645"}, 4, "usage: ax-press-match <app> <label> <x> <y>", {4, 5}},
        {{"ax-focus", "Chat", "Chat name", "1230", "160"}, 4, "usage: ax-focus <app> <label> <x> <y>", {4, 5}},
        {{"ax-slider", "Chat", "Speed", "0.5"}, 2, "usage: ax-slider <app> <label> [<number>|increment|decrement]"},
        {{"ax-modal-press", "Chat", approved, "Maybe"}, 3, "usage: ax-modal-press <app> <text> <button>"},
        {{"ax-set-value", "Chat", "600", "650", "hi there"}, 4, "usage: ax-set-value <app> <x> <y> <text>", {3, 4}},
        {{"ax-insert", "Chat", "Reply to Claude", "600", "650", "end", "hello", "[\"hello\"]"}, 6,
         "usage: ax-insert <app> <label> <x> <y> <replace|message|end|new_line|caret> <text> [ownedPriorJSON]", {4, 5}},
        {{"ax-menu", "Chat", "File", "New Window"}, 2, "usage: ax-menu <app> <title>..."},
        {{"reveal", "Chat"}, 1, "usage: reveal <app>"},
    }));
}

TEST(BadInputActions, BackgroundKeysTextAndFiles) {
    DesktopWorld world(badInputWorld());
    runBadInputs(world, badInputRuns({
        {{"bg-key", "Chat", "cmd+shift+t"}, 2, "usage: bg-key <app> <combo>"},
        {{"bg-type", "Chat", "hello"}, 2, "usage: bg-type <app> <text>", {}, "", kBadInputTyped},
        {{"bg-paste-files", "Chat", "/tmp/one", "/tmp/two"}, 2, "usage: bg-paste-files <app> <path>..."},
    }));
    // A file address is made from the path as given, and bytes that are no text would type as something else:
    // both are refused before the target is touched.
    size_t focus = world.log("focusRecord").size(), writes = world.log("pasteboardWrite").size(),
           axWrites = world.log("axWrite").size();
    runBadInputs(world, {
        {{"bg-paste-files", "Chat", ""}, "not an absolute file path: \"\"", 1},
        {{"bg-paste-files", "Chat", "/tmp/one", "notes/two.txt"}, "not an absolute file path: \"notes/two.txt\"", 1},
        {{"bg-paste-files", "Chat", "./three"}, "not an absolute file path: \"./three\"", 1},
        {{"bg-type", "Chat", "caf\xC3"}, "the text is not valid UTF-8", 1},
        {{"bg-type", "Chat", "\xFF\xFEhello"}, "the text is not valid UTF-8", 1},
        {{"bg-type", "Chat", "\xED\xA0\x80"}, "the text is not valid UTF-8", 1},  // a lone surrogate
        {{"ax-insert", "Chat", "Reply to Claude", "600", "650", "end", "ok\xC0\xAF"}, "the text is not valid UTF-8", 1},
    });
    EXPECT_EQ(world.log("focusRecord").size(), focus);
    EXPECT_EQ(world.log("pasteboardWrite").size(), writes);
    EXPECT_EQ(world.log("axWrite").size(), axWrites);
    // A long text is typed whole, on the desktop's clock: 20 characters an event pair.
    auto typed = world.handrel({"bg-type", "Chat", kBadInputTyped});
    EXPECT_EQ(typed.exit, 0) << typed.out;
    EXPECT_EQ(typed.json["ok"], true) << typed.out;
}

TEST(BadInputPointer, CaptureAndPointerCommands) {
    DesktopWorld world(badInputWorld());
    runBadInputs(world, badInputRuns({
        {{"capture", "Chat", "out.png"}, 2, "usage: capture <app> <out.png>"},
        {{"bg-click", "Chat", "910", "120", "right", "2"}, 3, "usage: bg-click <app> <x> <y> [left|right] [count]", {3, 4}},
        {{"bg-move", "Chat", "910", "120"}, 3, "usage: bg-move <app> <x> <y> [dx|x2] [dy|y2]", {3, 4}},
        {{"bg-scroll", "Chat", "910", "120", "3", "-3"}, 5, "usage: bg-scroll <app> <x> <y> [dx|x2] [dy|y2]", {3, 4, 5, 6}},
        {{"bg-drag", "Chat", "910", "120", "30", "40"}, 5, "usage: bg-drag <app> <x> <y> [dx|x2] [dy|y2]", {3, 4, 5, 6}},
    }));
    // The exact answers where the words decide: buttons, counts beyond 32 bits, scrolls beyond 32 bits.
    runBadInputs(world, {
        {{"bg-click", "Chat", "910", "120", ""}, "unsupported mouse button", 1},
        {{"bg-click", "Chat", "910", "120", "left", "4294967297"}, "unsupported click count 4294967297", 0},
        {{"bg-click", "Chat", "910", "120", "left", "-4294967297"}, "unsupported click count -4294967297", 0},
        {{"bg-click", "Chat", "910", "120", "left", "-5"}, "unsupported click count -5", 0},
        // Past 64 bits a count is still a count: refused, never read as one click.
        {{"bg-click", "Chat", "910", "120", "left", "18446744073709551617"}, "unsupported click count 18446744073709551617", 0},
        {{"bg-click", "Chat", "910", "120", "left", "-99999999999999999999"}, "unsupported click count -99999999999999999999", 0},
        {{"bg-scroll", "Chat", "910", "120", "2147483648", "0"}, "missing numeric arg 5", 1},
        {{"bg-scroll", "Chat", "910", "120", "0", "-2147483649"}, "missing numeric arg 6", 1},
        {{"capture", "Chat", ""}, "cannot write ", 1},
        {{"capture", "Chat", kBadInputLongest}, "", 0},
        {{"capture", "Chat", "no/such/folder/out.png"}, "cannot write no/such/folder/out.png", 1},
    });
    // The longest scroll that fits is posted as it is.
    auto edge = world.handrel({"bg-scroll", "Chat", "910", "120", "2147483647", "-2147483648"});
    EXPECT_EQ(edge.json["ok"], true) << edge.out;
    auto scrolls = world.log("input");
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back()["event"]["wheel1"], -2147483648LL);
    EXPECT_EQ(scrolls.back()["event"]["wheel2"], 2147483647LL);
    // Nothing was left behind in the folder the captures ran in but what they wrote whole.
    for (const auto& name : platform::base::listDir(world.dir()))
        EXPECT_EQ(name.rfind(".handrel-capture-", 0), std::string::npos) << name;
}

// The environment's numbers: the cover's grace, the own-event tag and the kernel's pids.
TEST(BadInput, EnvironmentValues) {
    DesktopWorld world(badInputWorld());
    for (const char* name : {"TK_CAPTURE_PID", "TK_FOCUS_PID", "TK_WINDOW", "MIRRAVEL_EVENT_TAG", "MIRRAVEL_COVER_GRACE"}) {
        for (const std::string& value : {std::string(""), std::string("abc"), std::string("-5"), std::string("4294967296"),
                                         kBadInputLongValue}) {
            auto r = world.handrel({"session"}, {{name, value}});
            std::string what = std::string(name) + "=" + badInputShown({value});
            expectOneAnswer(r, what);
            bool captureGone = std::string(name) == "TK_CAPTURE_PID" && !value.empty();
            EXPECT_EQ(r.json.value("error", ""), captureGone ? "native screen sharing stopped; background input is disabled" : "")
                << what;
        }
    }
}

// The capture service's requests: each member missing, of the wrong kind, empty, huge, and a 1 MB line.
TEST(BadInput, CaptureServiceRequests) {
    DesktopWorld world(badInputWorld());
    const std::string lock = world.dir() + "/capture.lock";
    struct Case {
        std::vector<Json> before;  // accepted requests first
        std::string line;          // then this one ends the service
        std::string error;
    };
    const Json open = Json{{"op", "open"}, {"session", "s"}, {"app", "Chat"}};
    auto command = [](const Json& args) { return platform::base::dump(Json{{"op", "command"}, {"session", "s"}, {"args", args}}); };
    const std::string unavailable = "native screen sharing unavailable: ";
    const std::vector<Case> cases = {
        {{}, "", unavailable + "The data couldn’t be read because it isn’t in the correct format."},
        {{}, kBadInputMegabyte, unavailable + "The data couldn’t be read because it isn’t in the correct format."},
        {{}, platform::base::dump(Json{{"op", "open"}, {"session", kBadInputMegabyte}, {"app", "Nobody"}}),
         unavailable + "InputFailure(message: \"capture target is not running: Nobody\")"},
        {{}, platform::base::dump(Json{{"op", 5}, {"session", "s"}}), "invalid capture service request"},
        {{}, platform::base::dump(Json{{"op", "open"}, {"session", nullptr}}), "invalid capture service request"},
        {{}, platform::base::dump(Json{{"op", "open"}, {"session", "s"}, {"app", 601}}), "invalid capture session"},
        {{}, platform::base::dump(Json{{"op", "open"}, {"session", "s"}, {"app", ""}}),
         unavailable + "InputFailure(message: \"capture target is not running: \")"},
        {{open}, command(Json::array()), "invalid shared capture command"},
        {{open}, command(Json::array({"bg-click"})), "invalid shared capture command"},
        {{open}, command(Json::array({"bg-click", "Chat", 910, 120})), "invalid shared capture command"},
        {{open}, command(Json::array({"bg-click", kBadInputMegabyte, "910", "120"})), "invalid shared capture command"},
        {{open}, command(Json::array({"bg-click", "Chat", "910"})), "usage: bg-click <app> <x> <y> [left|right] [count]"},
        {{open}, command(Json::array({"bg-click", "Chat", kBadInputMegabyte, "120"})), "missing numeric arg 3"},
        {{open}, command(Json::array({"bg-scroll", "Chat", "910", "120", "1", "4294967296"})), "missing numeric arg 6"},
        {{open}, command(Json::array({"capture", "Chat"})), "usage: capture <app> <out.png>"},
        {{open}, command("bg-click"), "invalid shared capture command"},
    };
    for (const auto& c : cases) {
        std::string what = c.line.size() > 80 ? "<" + std::to_string(c.line.size()) + " bytes>" : c.line;
        LiveHandrel s(world, {"capture-service", lock});
        ASSERT_EQ(s.line()["ok"], true) << what;
        for (const auto& request : c.before) {
            s.write(platform::base::dump(request) + "\n");
            EXPECT_EQ(s.line()["ok"], true) << what;
        }
        s.write(c.line + "\n");
        auto last = s.line();
        EXPECT_EQ(last.value("error", ""), c.error) << what;
        EXPECT_EQ(last.value("ok", true), false) << what;
        EXPECT_EQ(s.wait(), 1) << what;
    }
    // A line that never ends is refused before it fills the memory (the writer then meets a closed pipe).
    ::signal(SIGPIPE, SIG_IGN);
    LiveHandrel endless(world, {"capture-service", lock});
    ASSERT_EQ(endless.line()["ok"], true);
    std::thread writer([&] {
        for (int i = 0; i < 20; ++i) endless.write(kBadInputMegabyte);
    });
    auto refused = endless.line();
    writer.join();
    EXPECT_EQ(refused.value("error", ""), "invalid capture service request");
    EXPECT_EQ(endless.wait(), 1);
}

// A window that closes between the listing and the picture: no picture of it is claimed, and a click's change
// check says it cannot tell.
TEST(BadInput, AWindowThatClosesMidCapture) {
    DesktopWorld world(badInputWorld());
    world.set("capture", Json{{"closeAfterContent", 20}});
    auto shot = world.handrel({"capture", "Chat", "gone.png"}, {}, world.dir());
    EXPECT_EQ(shot.exit, 0) << shot.out;
    EXPECT_EQ(shot.json, (Json{{"error", "the window closed while it was captured"}, {"ok", false}}));
    EXPECT_FALSE(platform::base::exists(world.dir() + "/gone.png"));

    DesktopWorld clicked(badInputWorld());
    clicked.set("capture", Json{{"closeAfterContent", 20}});
    auto click = clicked.handrel({"bg-click", "Chat", "910", "120"});
    EXPECT_EQ(click.exit, 0) << click.out;
    EXPECT_EQ(click.json["ok"], true);
    EXPECT_TRUE(click.json.contains("changed") && click.json["changed"].is_null()) << click.out;

    // Inside the capture service the shared window is gone: the refresh fails and the service ends.
    DesktopWorld shared(badInputWorld());
    LiveHandrel s(shared, {"capture-service", shared.dir() + "/capture.lock"});
    s.line();
    s.write(platform::base::dump(Json{{"op", "open"}, {"session", "s"}, {"app", "Chat"}}) + "\n");
    EXPECT_EQ(s.line()["ok"], true);
    shared.set("capture", Json{{"closeAfterContent", 20}});
    auto shot2 = Json{{"op", "command"}, {"session", "s"}, {"args", Json::array({"capture", "Chat", shared.dir() + "/s.png"})}};
    s.write(platform::base::dump(shot2) + "\n");
    // The stream of the window stops by itself: whatever the capture answered first, the service's last line says
    // so, and it ends.
    std::vector<Json> lines;
    for (Json l = s.line(); !l.is_null(); l = s.line()) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Json{{"error", "native screen sharing stopped: The window closed"}, {"ok", false}, {"sharing", false}}));
    if (lines.size() == 2) {
        EXPECT_EQ(lines[0], (Json{{"ok", true}, {"reply", Json{{"error", "the window closed while it was captured"}, {"ok", false}}}}));
    }
    EXPECT_LE(lines.size(), 2u);
    EXPECT_EQ(s.wait(), 1);
    EXPECT_FALSE(platform::base::exists(shared.dir() + "/s.png"));
}

// Peers that die in the middle of a click: the capture service that a one-shot click relies on, and the kernel
// that reads the capture service. The focus given for the click goes back either way.
// A desktop that stops answering: every kind of command ends with the one lost-desktop line in time, never waits.
TEST(BadInput, ADesktopThatStopsAnswering) {
    DesktopWorld world(badInputWorld());
    ::kill(world.pid(), SIGSTOP);
    std::vector<std::vector<std::string>> commands = {
        {"session"}, {"ax-dump", "Chat"}, {"bg-key", "Chat", "x"}, {"capture", "Chat", "out.png"}, {"watch-input"}, {"lock-guard"}};
    for (const auto& args : commands) {
        auto started = std::chrono::steady_clock::now();
        auto r = world.handrel(args, {{"MIRRAVEL_DESKTOP_TIMEOUT", "0.5"}}, world.dir());
        std::string what = badInputShown(args);
        expectOneAnswer(r, what);
        EXPECT_EQ(r.exit, 1) << what << r.out;
        EXPECT_NE(r.json.value("error", "").find("did not answer for 0.5 s"), std::string::npos) << what << r.out;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << what;
    }
    ::kill(world.pid(), SIGCONT);
    EXPECT_EQ(world.handrel({"session"}).exit, 0);
}

// A desktop that answers the greeting, then sends every answer a byte at a time, never ending it.
class DrippingDesktop {
public:
    explicit DrippingDesktop(const std::string& path) : m_path(path) {
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_listen, 8), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~DrippingDesktop() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
        ::unlink(m_path.c_str());
    }

private:
    void serve() {
        while (!m_stop) {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::string line;
            char c;
            bool greeted = false;
            while (!m_stop && ::recv(fd, &c, 1, 0) == 1) {
                if (c != '\n') { line += c; continue; }
                if (!greeted) {
                    greeted = true;
                    ::send(fd, "{\"ok\":true}\n", 12, MSG_NOSIGNAL);
                    line.clear();
                    continue;
                }
                ::send(fd, "{", 1, MSG_NOSIGNAL);
                while (!m_stop && ::send(fd, " ", 1, MSG_NOSIGNAL) == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                break;
            }
            ::close(fd);
        }
    }
    std::string m_path;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Each read comes in time, the answer never does: the limit is for the whole answer.
TEST(BadInput, ADesktopThatSendsAByteAtATime) {
    DesktopWorld world(badInputWorld());
    const std::string socket = world.dir() + "/drip.sock";
    DrippingDesktop drip(socket);
    platform::loop::ProcessOptions o;
    o.executable = testing_desktop::handrelPath();
    o.args = {"session"};
    o.env = {{"MIRRAVEL_DESKTOP", socket}, {"MIRRAVEL_DESKTOP_TIMEOUT", "0.5"}};
    o.timeLimit = 60;
    const auto started = std::chrono::steady_clock::now();
    auto r = platform::loop::Process::run(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1) << r.out << r.err.substr(0, 2000);
    auto json = platform::base::parse(r.out);
    ASSERT_TRUE(json && json->is_object()) << r.out;
    EXPECT_NE(json->value("error", "").find("did not answer for 0.5 s"), std::string::npos) << r.out;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(BadInput, PeersThatDieMidClick) {
    DesktopWorld world(badInputWorld());
    auto focusRecords = [&](DesktopWorld& w) {
        std::vector<bool> out;
        for (const auto& e : w.log("focusRecord")) out.push_back(e.value("focus", false));
        return out;
    };
    int pid = world.call("test.spawn", Json{{"endOn", "input"}})["pid"];
    auto r = world.handrel({"bg-click", "Chat", "910", "120"}, {{"TK_CAPTURE_PID", std::to_string(pid)}});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.json, (Json{{"error", "native screen sharing stopped; background input is disabled"}, {"ok", false}}));
    EXPECT_EQ(world.log("input").size(), 1u);  // the event that ended it, nothing after
    EXPECT_EQ(focusRecords(world), (std::vector<bool>{true, false}));

    // The kernel goes away while the service clicks for it: the answer has nowhere to go, the service ends and the
    // focus it held goes back.
    DesktopWorld served(badInputWorld());
    LiveHandrel s(served, {"capture-service", served.dir() + "/capture.lock"});
    s.line();
    s.write(platform::base::dump(Json{{"op", "open"}, {"session", "s"}, {"app", "Chat"}}) + "\n");
    s.line();
    s.write(platform::base::dump(Json{{"op", "command"}, {"session", "s"}, {"args", Json::array({"bg-focus-hold", "Chat"})}}) + "\n");
    EXPECT_EQ(s.line()["ok"], true);
    s.write(platform::base::dump(Json{{"op", "command"}, {"session", "s"}, {"args", Json::array({"bg-click", "Chat", "910", "120"})}}) +
            "\n");
    s.closeInput();
    s.closeOutput();
    EXPECT_EQ(s.wait(), 1);
    EXPECT_EQ(served.log("input").size(), 6u);  // the click was whole
    ASSERT_FALSE(focusRecords(served).empty());
    EXPECT_EQ(focusRecords(served).back(), false);
}

// An application whose tree is 50,000 elements deep, and one whose tree links back into itself.
Json badInputTreeWorld() {
    Json w = badInputWorld();
    Json frame = Json{{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}};
    Json loopFrame = Json{{"x", 500}, {"y", 0}, {"width", 400}, {"height", 300}};
    Json deep = Json{{"id", "deep"}, {"role", "AXWindow"}, {"title", "Deep"}, {"window", 90}, {"frame", frame},
                     {"children", Json::array({Json{{"id", "top"}, {"role", "AXGroup"}, {"chain", Json{{"depth", 50000}, {"role", "AXGroup"}}}}})}};
    Json loop = Json{{"id", "loop"}, {"role", "AXWindow"}, {"title", "Loop"}, {"window", 91}, {"frame", loopFrame},
                     {"children", Json::array({Json{{"id", "a"}, {"role", "AXGroup"}, {"frame", Json{{"x", 500}, {"y", 0}, {"width", 100}, {"height", 100}}},
                                                    {"children", Json::array({Json{{"id", "b"}, {"role", "AXRow"}, {"title", "Row"},
                                                                                   {"children", Json::array({Json{{"ref", "a"}}, Json{{"ref", "b"}}, Json{{"ref", "loop"}}})}}})}}})}};
    w["apps"].push_back(Json{{"pid", 801}, {"bundleId", "com.example.deep"}, {"name", "Deep"}, {"focusedWindow", "deep"},
                             {"focusedElement", "top.chain49999"}, {"windows", Json::array({deep})}});
    w["apps"].push_back(Json{{"pid", 802}, {"bundleId", "com.example.loop"}, {"name", "Loop"}, {"focusedWindow", "loop"},
                             {"focusedElement", "b"}, {"windows", Json::array({loop})}});
    w["windows"].push_back(Json{{"number", 90}, {"pid", 801}, {"layer", 0}, {"title", "Deep"}, {"bounds", frame}});
    w["windows"].push_back(Json{{"number", 91}, {"pid", 802}, {"layer", 0}, {"title", "Loop"}, {"bounds", loopFrame}});
    return w;
}

// A walk takes each element once, so a tree that links back into itself is walked as fast as a plain one.
TEST(BadInput, DeepAndCyclicTrees) {
    DesktopWorld world(badInputTreeWorld());
    // Every walk of the tree that links back into itself keeps to its bounds: one answer, in time.
    std::vector<BadInputRun> runs;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"ax-dump", "Loop"},
             {"ax-list", "Loop"},
             {"ax-find-text", "Loop", "nothing"},
             {"ax-focused", "Loop"},
             {"ax-modal", "Loop"},
             {"ax-popup-items", "Loop"},
             {"ax-at", "Loop", "550", "50"},
             {"ax-texts-at", "Loop", "550", "50"},
             {"ax-match", "Loop", "nothing", "-1", "-1"},
             {"ax-match", "Loop", "row", "550", "50"},
             {"ax-press-exact", "Loop", "nothing"},
             {"ax-press-exact", "Loop", "row", "only", "nothing"},
             {"ax-press-in-document", "Loop", "doc", "button"},
             {"ax-slider", "Loop", "speed"},
             {"ax-press-child", "Loop", "Row", "last"},
             {"ax-modal-press", "Loop", "text", "OK"},
             {"ax-insert", "Loop", "", "550", "50", "end", "text"},
             {"ax-menu", "Loop", "File", "Open"},
         }) {
        runs.push_back({args, "", -1});
    }
    runBadInputs(world, runs);
    auto loopDump = world.handrel({"ax-dump", "Loop"});
    EXPECT_EQ(loopDump.exit, 0) << loopDump.out;
    EXPECT_LE(loopDump.json["elements"].size(), 4000u);
    // The walks that go down the deep tree stop at their depth, one at a time (each one reads the desktop
    // element by element).
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"ax-dump", "Deep"}, {"ax-find-text", "Deep", "nothing"}, {"ax-focused", "Deep"}, {"ax-at", "Deep", "50", "50"}}) {
        auto r = world.handrel(args);
        expectOneAnswer(r, badInputShown(args));
        EXPECT_EQ(r.exit, 0) << r.out.substr(0, 300);
        if (args[0] == "ax-dump") {
            EXPECT_LE(r.json["elements"].size(), 100u);
        }
    }
    // The desktop itself came through every walk.
    EXPECT_EQ(world.handrel({"session"}).exit, 0);
}

}  // namespace
