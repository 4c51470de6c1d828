// desktopd and its client: one world served to many processes, changed by their requests, with a log.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/Base64.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/desktop/PackedPixels.hpp"
#include "platform/desktop/World.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/support/ListsDesktop.hpp"

using platform::base::Json;
using namespace platform::desktop;
using testing_desktop::DesktopWorld;
using testing_desktop::ListsDesktop;
using testing_desktop::readWorld;

namespace {

TEST(Desktopd, LoadsEveryPartOfTheWorld) {
    DesktopWorld world(readWorld("editor.json"));
    Desktop& d = world.client();

    auto apps = d.runningApps().value();
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].pid, 501);
    EXPECT_EQ(apps[0].bundleId, "com.example.editor");
    EXPECT_EQ(apps[0].name, "Editor");
    EXPECT_EQ(apps[0].bundlePath, "/Applications/Editor.app");
    EXPECT_TRUE(apps[0].active);
    EXPECT_FALSE(apps[2].bundleId.has_value());
    ASSERT_TRUE(d.frontmostApp().has_value());
    EXPECT_EQ(d.frontmostApp()->pid, 501);

    auto onScreen = d.windowList(WindowListOptions{});
    ASSERT_TRUE(onScreen.has_value());
    std::vector<uint32_t> numbers;
    for (const auto& w : *onScreen) numbers.push_back(w.number);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{10, 11, 12, 14, 15, 16}));  // front to back; off-screen and desktop left out
    EXPECT_EQ((*onScreen)[0].ownerName, "Editor");
    EXPECT_EQ((*onScreen)[0].layer, 0);
    EXPECT_EQ((*onScreen)[0].name, "main.ts — Project");
    EXPECT_EQ((*onScreen)[0].bounds->width, 800);
    EXPECT_FALSE((*onScreen)[5].name.has_value());
    WindowListOptions all;
    all.onScreenOnly = false;
    all.excludeDesktopElements = false;
    EXPECT_EQ(d.windowList(all)->size(), 8u);
    WindowListOptions one;
    one.onlyWindow = 13;
    ASSERT_EQ(d.windowList(one)->size(), 1u);
    EXPECT_FALSE(d.windowList(one)->front().onScreen);

    auto screens = d.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame.width, 1440);
    EXPECT_EQ(screens[0].visibleFrame.y, 25);
    EXPECT_EQ(d.pointerLocation()->x, 321.5);

    EXPECT_EQ(d.pasteboardChangeCount(), 7);
    auto items = d.pasteboardItems().value();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].types[0], (std::pair<std::string, std::string>{"public.utf8-plain-text", "hello"}));

    auto session = d.sessionDictionary();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ((*session)["kCGSSessionOnConsoleKey"], true);
    EXPECT_TRUE(d.accessibilityTrusted());
    EXPECT_TRUE(d.screenCaptureAllowed());
    EXPECT_TRUE(d.hasPrivateFunction(privateFn::postToPid));  // a world that names none has them all
}

TEST(Desktopd, AccessibilityTreesWithComputedRelations) {
    DesktopWorld world(readWorld("editor.json"));
    Desktop& d = world.client();
    AXElement app{501, ""};
    AXValue v;
    ASSERT_EQ(d.copyAttribute(app, "AXWindows", v), ax::success);
    ASSERT_TRUE(v.elements().has_value());
    EXPECT_EQ(v.elements()->size(), 2u);
    EXPECT_EQ(d.copyAttribute(app, "AXRole", v), ax::success);
    EXPECT_EQ(v.string(), "AXApplication");
    ASSERT_EQ(d.copyAttribute(app, "AXFocusedUIElement", v), ax::success);
    EXPECT_EQ(v.element()->id, "field");

    AXElement text{501, "sendText"};
    ASSERT_EQ(d.copyAttribute(text, "AXParent", v), ax::success);
    EXPECT_EQ(v.element()->id, "send");
    ASSERT_EQ(d.copyAttribute(text, "AXWindow", v), ax::success);
    EXPECT_EQ(v.element()->id, "w1");
    ASSERT_EQ(d.copyAttribute(AXElement{501, "w1"}, "AXParent", v), ax::success);
    EXPECT_TRUE(v.element()->isApplication());
    ASSERT_EQ(d.copyAttribute(AXElement{501, "field"}, "AXFocused", v), ax::success);
    EXPECT_EQ(v.boolean(), true);
    ASSERT_EQ(d.copyAttribute(AXElement{501, "field"}, "AXSelectedTextRange", v), ax::success);
    EXPECT_EQ(v.range()->location, 10);
    ASSERT_EQ(d.copyAttribute(AXElement{501, "send"}, "AXPosition", v), ax::success);
    EXPECT_EQ(v.point()->x, 10);
    ASSERT_EQ(d.copyAttribute(AXElement{501, "count"}, "AXValue", v), ax::success);
    EXPECT_EQ(v.integer(), 3);
    ASSERT_EQ(d.copyAttribute(AXElement{501, "slider"}, "AXValue", v), ax::success);
    EXPECT_FALSE(v.integer().has_value());
    EXPECT_EQ(v.number(), 0.5);

    EXPECT_EQ(d.copyAttribute(AXElement{501, "send"}, "AXHelp", v), ax::noValue);
    EXPECT_EQ(d.copyAttribute(AXElement{501, "nope"}, "AXRole", v), ax::invalidElement);
    EXPECT_EQ(d.copyAttribute(AXElement{999, ""}, "AXRole", v), ax::invalidElement);

    std::vector<std::string> actions;
    ASSERT_EQ(d.actionNames(AXElement{501, "send"}, actions), ax::success);
    EXPECT_EQ(actions, std::vector<std::string>{"AXPress"});
    AXElement hit;
    ASSERT_EQ(d.elementAtPosition(app, Point{20, 15}, hit), ax::success);
    EXPECT_EQ(hit.id, "sendText");
    EXPECT_EQ(d.elementAtPosition(app, Point{5000, 5000}, hit), ax::noValue);
    uint32_t number = 0;
    ASSERT_EQ(d.axWindowNumber(AXElement{501, "w2"}, number), ax::success);
    EXPECT_EQ(number, 11u);
    EXPECT_NE(d.axWindowNumber(AXElement{501, "send"}, number), ax::success);
}

TEST(Desktopd, ErrorsDenialsAndScriptedEffects) {
    Json w = readWorld("editor.json");
    Json& send = w["apps"][0]["windows"][0]["children"][0]["children"][0];
    send["errors"] = Json{{"AXDescription", -25204}};
    send["on"] = Json{{"AXPress", Json::array({Json{{"id", "sheet"}, {"hidden", true}}, Json{{"id", "field"}, {"focus", true}}})}};
    DesktopWorld world(w);
    Desktop& d = world.client();
    AXValue v;
    EXPECT_EQ(d.copyAttribute(AXElement{501, "send"}, "AXDescription", v), ax::cannotComplete);
    EXPECT_EQ(d.performAction(AXElement{501, "send"}, "AXPress"), ax::success);
    ASSERT_EQ(d.copyAttribute(AXElement{501, "w1"}, "AXChildren", v), ax::success);
    EXPECT_EQ(v.elements()->size(), 3u);  // the sheet is gone
    EXPECT_EQ(d.performAction(AXElement{501, "send"}, "AXIncrement"), ax::actionUnsupported);
    EXPECT_EQ(d.setAttribute(AXElement{501, "send"}, "AXTitle", AXValue::ofString("x")), ax::attributeUnsupported);

    world.set("permissions", Json{{"accessibility", false}});
    EXPECT_FALSE(d.accessibilityTrusted());
    EXPECT_EQ(d.copyAttribute(AXElement{501, "send"}, "AXRole", v), ax::apiDisabled);
    EXPECT_EQ(d.performAction(AXElement{501, "send"}, "AXPress"), ax::apiDisabled);

    world.set("privateFunctions", Json::array());
    EXPECT_FALSE(d.hasPrivateFunction(privateFn::frontProcess));
    uint64_t psn = 0;
    EXPECT_NE(d.frontProcess(psn), 0);
    EXPECT_FALSE(d.postEvent(InputEvent{}, PostRoute::privateToPid, 501));
    EXPECT_NE(d.lockScreenImmediate(), 0);
    world.set("windowListReadable", false);
    EXPECT_FALSE(d.windowList(WindowListOptions{}).has_value());
}

// Many elements read at once answer exactly what reading them one by one answers: values, an attribute's own
// error, an element or application that is not there, and the refusal without permission.
TEST(Desktopd, ManyElementsReadAtOnceAnswerAsOneByOne) {
    Json w = readWorld("editor.json");
    w["apps"][0]["windows"][0]["children"][0]["children"][0]["errors"] = Json{{"AXDescription", -25204}};
    w["apps"][0]["windows"][0]["children"][0]["attributes"] = Json{{"AXLinked", Json{{"ref", "field"}}}, {"AXShape", Json{{"kind", "star"}}}};
    w["apps"][0]["windows"][0]["children"][0]["frame"] = Json{{"x", 0.25}, {"y", -3.5}, {"width", 1e300}, {"height", 7}};
    w["apps"][0]["windows"][0]["children"][0]["title"] = "Tool/bar \"\x01\u202e";
    DesktopWorld world(w);
    Desktop& d = world.client();
    // Elements of several applications, and (the form a walk uses) of one.
    const std::vector<AXElement> mixed = {{501, ""},      {501, "send"}, {501, "sendText"}, {501, "slider"},
                                          {501, "count"}, {501, "nope"}, {999, ""},         {501, "w1"}};
    const std::vector<AXElement> oneApp = {{501, "toolbar"}, {501, "field"}, {501, "w1"}, {501, "nope"}, {501, ""}, {501, "count"}};
    std::vector<AXElement> elements = mixed;
    const std::vector<std::string> names = {"AXRole",     "AXTitle",  "AXValue",     "AXDescription", "AXPosition",
                                            "AXSize",     "AXChildren", "AXParent", "AXFocused",     "AXNoSuchThing",
                                            "AXSelectedTextRange", "AXWindow", "AXLinked", "AXShape", "AXWindows"};
    std::vector<Desktop::AttributeAnswer> answers;
    auto expectSame = [&](const char* when) {
        answers = d.copyAttributesOfEach(elements, names);
        ASSERT_EQ(answers.size(), elements.size()) << when;
        for (size_t k = 0; k < elements.size(); ++k) {
            std::vector<AXValue> values;
            std::vector<int> errors;
            int error = d.copyAttributes(elements[k], names, values, errors);
            SCOPED_TRACE(std::string(when) + ": element " + elements[k].id + " of " + std::to_string(elements[k].pid));
            EXPECT_EQ(answers[k].error, error);
            ASSERT_EQ(answers[k].errors.size(), names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(answers[k].errors[i], errors[i]) << names[i];
                EXPECT_EQ(answers[k].values[i].toWire(), values[i].toWire()) << names[i];
            }
        }
    };
    expectSame("trusted");
    EXPECT_EQ(answers[1].values[0].string(), "AXButton");
    EXPECT_EQ(answers[1].errors[3], ax::cannotComplete);
    EXPECT_EQ(answers[5].error, ax::invalidElement);
    EXPECT_EQ(answers[6].error, ax::invalidElement);
    elements = oneApp;
    expectSame("one application");
    EXPECT_EQ(answers[0].values[1].string(), "Tool/bar \"\x01\u202e");
    EXPECT_EQ(answers[0].values[4].point()->x, 0.25);
    EXPECT_EQ(answers[0].values[5].size()->width, 1e300);
    EXPECT_EQ(answers[0].values[12].element()->id, "field");
    EXPECT_EQ(answers[0].values[13].other(), (Json{{"kind", "star"}}));
    EXPECT_EQ(answers[1].values[10].range()->length, 4);
    EXPECT_EQ(answers[5].values[2].integer(), 3);
    EXPECT_EQ(answers[3].error, ax::invalidElement);
    EXPECT_TRUE(d.copyAttributesOfEach({}, names).empty());
    world.set("permissions", Json{{"accessibility", false}});
    expectSame("one application without permission");
    elements = mixed;
    expectSame("without permission");
    EXPECT_EQ(answers[1].error, ax::apiDisabled);
    // A request that names no elements is refused whole, the desktop stays.
    EXPECT_FALSE(d.call("ax.getEach", Json{{"attributes", Json::array({"AXRole"})}}).has_value());
    EXPECT_TRUE(d.call("ax.getEach", Json{{"elements", Json::array({"x", 5, Json{{"pid", "501"}}})}, {"attributes", Json::array({"AXRole"})}})
                    .has_value());
    // So is one that asks for more than a walk's batch could ever hold.
    Json many = Json::array();
    for (int i = 0; i < 1025; ++i) many.push_back(Json{{"pid", 501}, {"id", "send"}});
    std::string why;
    EXPECT_FALSE(d.call("ax.getEach", Json{{"elements", many}, {"attributes", Json::array({"AXRole"})}}, &why).has_value());
    EXPECT_EQ(why, "ax.getEach takes at most 1024 elements and 32 attributes");
}

TEST(Desktopd, WritesChangeTheWorld) {
    DesktopWorld world(readWorld("editor.json"));
    Desktop& d = world.client();
    AXElement field{501, "field"};
    AXValue v;
    // Replace the selection, then type at the caret.
    ASSERT_EQ(d.setAttribute(field, "AXValue", AXValue::ofString("hello world")), ax::success);
    ASSERT_EQ(d.setAttribute(field, "AXSelectedTextRange", AXValue::ofRange(Range{6, 5})), ax::success);
    ASSERT_EQ(d.setAttribute(field, "AXSelectedText", AXValue::ofString("项目")), ax::success);
    d.copyAttribute(field, "AXValue", v);
    EXPECT_EQ(v.string(), "hello 项目");
    d.copyAttribute(field, "AXSelectedTextRange", v);
    EXPECT_EQ(v.range()->location, 8);  // UTF-16 units
    InputEvent key;
    key.type = eventType::keyDown;
    key.unicode = "!";
    EXPECT_TRUE(d.postEvent(key, PostRoute::privateToPid, 501));
    d.copyAttribute(field, "AXValue", v);
    EXPECT_EQ(v.string(), "hello 项目!");

    // Focus moves with an AXFocused write, and the window with it.
    ASSERT_EQ(d.setAttribute(AXElement{501, "ok"}, "AXFocused", AXValue::ofBool(true)), ax::success);
    d.copyAttribute(AXElement{501, ""}, "AXFocusedWindow", v);
    EXPECT_EQ(v.element()->id, "w2");
    ASSERT_EQ(d.setAttribute(AXElement{501, ""}, "AXFocusedWindow", AXValue::ofElement(AXElement{501, "w1"})), ax::success);
    d.copyAttribute(AXElement{501, ""}, "AXFocusedWindow", v);
    EXPECT_EQ(v.element()->id, "w1");

    // The lock call locks the session everyone reads.
    EXPECT_EQ(d.lockScreenImmediate(), 0);
    EXPECT_EQ((*d.sessionDictionary())["CGSSessionScreenIsLocked"], true);

    // Pasteboard.
    EXPECT_EQ(d.clearPasteboard(), 8);
    EXPECT_TRUE(d.writePasteboard({PasteboardItem{{{"public.file-url", "file:///tmp/a"}}}}));
    EXPECT_EQ(d.pasteboardChangeCount(), 9);
    EXPECT_EQ(d.pasteboardItems()->at(0).types.at(0).second, "file:///tmp/a");

    // Applications.
    EXPECT_TRUE(d.activate(502));
    EXPECT_EQ(d.frontmostApp()->pid, 502);
    EXPECT_TRUE(d.terminate(502));
    EXPECT_EQ(d.runningApps().value().size(), 2u);
    EXPECT_FALSE(d.activate(502));
    auto power = d.createPowerAssertion("PreventUserIdleDisplaySleep", "Mirravel", 255);
    EXPECT_EQ(power.result, 0);
    EXPECT_NE(power.id, 0u);
}

TEST(Desktopd, EventLogRecordsInputFocusWritesAndLocks) {
    DesktopWorld world(readWorld("editor.json"));
    Desktop& d = world.client();
    InputEvent move;
    move.type = eventType::mouseMoved;
    move.location = Point{30, 40};
    move.windowLocation = Point{3, 4};
    move.fields = {{40, 501}, {42, 0x686E646C}};
    ASSERT_TRUE(d.postEvent(move, PostRoute::privateToPid, 501));
    uint64_t psn = 0;
    ASSERT_EQ(d.processForPid(501, psn), 0);
    std::array<uint8_t, 248> record{};
    record[4] = 0xF8;
    record[8] = 0x0D;
    record[60] = 10;
    record[138] = 1;
    ASSERT_EQ(d.postEventRecord(psn, record), 0);
    d.setAttribute(AXElement{501, "field"}, "AXValue", AXValue::ofString("typed"));
    d.performAction(AXElement{501, "ok"}, "AXPress");
    d.lockScreenImmediate();

    auto log = world.log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0]["kind"], "input");
    EXPECT_EQ(log[0]["route"], "private");
    EXPECT_EQ(log[0]["pid"], 501);
    EXPECT_EQ(log[0]["event"]["type"], 5);
    EXPECT_EQ(log[0]["event"]["windowLocation"]["x"], 3);
    EXPECT_EQ(log[0]["event"]["fields"], (Json::array({Json::array({40, 501}), Json::array({42, "tag"})})));
    EXPECT_EQ(log[1]["kind"], "focusRecord");
    EXPECT_EQ(log[1]["window"], 10);
    EXPECT_EQ(log[1]["focus"], true);
    EXPECT_EQ(log[2]["kind"], "axWrite");
    EXPECT_EQ(log[2]["value"], "typed");
    EXPECT_EQ(log[3]["kind"], "axAction");
    EXPECT_EQ(log[3]["action"], "AXPress");
    EXPECT_EQ(log[4]["kind"], "lock");
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i]["seq"], static_cast<int>(i + 1));
        EXPECT_EQ(log[i]["caller"]["program"], "platform_desktop_tests");
        EXPECT_EQ(log[i]["caller"]["pid"], static_cast<int>(::getpid()));
    }
    // The log is also readable through the socket.
    EXPECT_EQ(world.call("test.log", Json::object()).size(), 5u);
    std::array<uint8_t, 248> shortRecord{};
    EXPECT_NE(d.postEventRecord(12345, shortRecord), 0);  // no such process
}

TEST(Desktopd, ServesSeveralClientsAtOnce) {
    DesktopWorld world(readWorld("editor.json"));
    constexpr int kClients = 8, kRounds = 60;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            auto d = connectDesktop(world.socket());  // a connection of its own
            for (int i = 0; i < kRounds; ++i) {
                InputEvent e;
                e.type = eventType::scrollWheel;
                e.wheel1 = c;
                e.wheel2 = i;
                bool posted = d->postEvent(e, PostRoute::publicToPid, 502);
                AXValue v;
                bool read = d->copyAttribute(AXElement{501, "send"}, "AXTitle", v) == ax::success && v.string() == "Send";
                if (posted && read && d->runningApps().value().size() == 3) ++good;
            }
        });
    }
    // A client that sends rubbish and one that leaves mid-line do not disturb the others.
    std::thread rude([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, world.socket().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        std::string junk = "not json\n{\"op\":\"apps.list\"";
        ASSERT_GT(::write(fd, junk.data(), junk.size()), 0);
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof(buf));
        ASSERT_GT(n, 0);
        EXPECT_NE(std::string(buf, static_cast<size_t>(n)).find("\"ok\":false"), std::string::npos);
        ::close(fd);
    });
    for (auto& t : threads) t.join();
    rude.join();
    EXPECT_EQ(good.load(), kClients * kRounds);
    auto inputs = world.log("input");
    ASSERT_EQ(inputs.size(), static_cast<size_t>(kClients * kRounds));
    // Each client's events arrive in its own order.
    std::map<int, int> next;
    for (const auto& e : inputs) {
        int c = e["event"]["wheel1"], i = e["event"]["wheel2"];
        EXPECT_EQ(next[c], i);
        next[c] = i + 1;
    }
}

TEST(Desktopd, SubscribersSeeEntriesAsTheyHappen) {
    DesktopWorld world(readWorld("editor.json"));
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Json> seen;
    auto sub = world.client().subscribe({"input", "lock"}, [&](const Json& e) {
        std::lock_guard lock(mutex);
        seen.push_back(e);
        changed.notify_all();
    });
    ASSERT_NE(sub, nullptr);
    // Another process's input and lock arrive; the write of this client is not asked for.
    auto other = connectDesktop(world.socket());
    InputEvent e;
    e.type = eventType::keyDown;
    e.keyCode = 36;
    other->postEvent(e, PostRoute::hid, 0);
    other->setAttribute(AXElement{501, "field"}, "AXValue", AXValue::ofString("x"));
    other->lockScreenImmediate();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0]["kind"], "input");
    EXPECT_EQ(seen[0]["event"]["keyCode"], 36);
    EXPECT_EQ(seen[1]["kind"], "lock");
    EXPECT_EQ(seen.size(), 2u);
    lock.unlock();
    sub.reset();  // ends the reader
    other->lockScreenImmediate();
}

// A client follows the window list and the applications from desktopd's announcements: a change another process
// made is in the first read after that change was answered, watchers hear of each change (a connection's end
// included), and a desktop gone is an error, never the lists last kept.
TEST(DesktopClient, TheListsFollowTheDesktopsAnnouncements) {
    DesktopWorld world(readWorld("editor.json"));
    auto d = connectDesktop(world.socket());
    std::mutex mutex;
    std::condition_variable cv;
    int heard = 0;
    EXPECT_FALSE(d->listEpoch()) << "nothing is kept before the lists are watched";
    auto watch = d->watchLists([&] {
        std::lock_guard lock(mutex);
        ++heard;
        cv.notify_all();
    });
    ASSERT_NE(watch, nullptr);
    auto hearing = [&](int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return heard >= n; });
    };
    ASSERT_TRUE(hearing(1)) << "no word of where the list stands";
    const size_t windows = d->windowList(WindowListOptions{})->size();
    EXPECT_EQ(d->runningApps().value().size(), 3u);
    EXPECT_EQ(d->windowList(WindowListOptions{})->size(), windows);
    // The count once the reader has taken in every announcement sent so far.
    auto settledEpoch = [&] {
        std::optional<uint64_t> e;
        for (int i = 0; i < 2000 && !(e = d->listEpoch()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return e;
    };
    const auto epoch = settledEpoch();
    ASSERT_TRUE(epoch);
    EXPECT_EQ(d->listEpoch(), epoch) << "no change, no new count";

    auto frameAt = [](double x) { return Json{{"x", x}, {"y", 40}, {"width", 300}, {"height", 200}}; };
    auto boundsOf = [&](uint32_t number) -> std::optional<double> {
        const auto list = d->windowList(WindowListOptions{});
        for (const auto& w : list.value_or(std::vector<WindowInfo>{}))
            if (w.number == number && w.bounds) return w.bounds->x;
        return std::nullopt;
    };
    auto other = connectDesktop(world.socket());
    auto made = other->createWindow(Json{{"frame", frameAt(10)}, {"title", "Another's"}});
    ASSERT_TRUE(made);
    EXPECT_EQ(boundsOf(*made), 10);
    // Once another's change is answered, the count the lists were kept at is never given again: the
    // announcement is either still on its way (none) or counted.
    const auto beforeMove = settledEpoch();
    ASSERT_TRUE(beforeMove);
    ASSERT_TRUE(other->reshapeWindow(*made, Json{{"frame", frameAt(50)}}));
    EXPECT_NE(d->listEpoch(), beforeMove);
    EXPECT_EQ(boundsOf(*made), 50);
    auto hidden = [&] {
        const auto apps = d->runningApps();
        for (const auto& a : apps.value())
            if (a.pid == 501) return a.hidden;
        return false;
    };
    EXPECT_FALSE(hidden());
    other->call("test.app", Json{{"pid", 501}, {"set", Json{{"hidden", true}}}});
    EXPECT_TRUE(hidden());
    int before = 0;
    {
        std::lock_guard lock(mutex);
        before = heard;
    }
    other.reset();   // its window goes with its connection
    // The hide's own announcement may still be on its way, so wait until the closing one is taken in.
    size_t seen = 0;
    for (int n = before + 1; n <= before + 4; ++n) {
        ASSERT_TRUE(hearing(n));
        seen = d->windowList(WindowListOptions{})->size();
        if (seen == windows) break;
    }
    EXPECT_EQ(seen, windows);

    const auto beforeHide = settledEpoch();
    ASSERT_TRUE(beforeHide);
    d->call("test.app", Json{{"pid", 501}, {"set", Json{{"hidden", false}}}});
    EXPECT_NE(d->listEpoch(), beforeHide);
    world.kill();
    EXPECT_FALSE(d->listEpoch()) << "a desktop gone keeps nothing";
    EXPECT_THROW(d->windowList(WindowListOptions{}), DesktopUnavailable);
    EXPECT_THROW(d->runningApps(), DesktopUnavailable);
}

TEST(World, InProcessSubscriptions) {
    auto d = localDesktop(readWorld("editor.json"));
    std::vector<std::string> kinds;
    {
        auto sub = d->subscribe({}, [&](const Json& e) { kinds.push_back(e["kind"]); });
        d->performAction(AXElement{501, "ok"}, "AXPress");
        d->lockScreenImmediate();
    }
    d->lockScreenImmediate();
    EXPECT_EQ(kinds, (std::vector<std::string>{"axAction", "lock"}));
}

TEST(Desktopd, RefusesAWorldItCannotLoad) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"[1,2]", "not a JSON object"},
        {"{\"apps\":[{\"pid\":5},{\"pid\":5}]}", "two applications with pid 5"},
        {"{\"apps\":[{\"name\":\"x\"}]}", "apps[0] needs a pid"},
        {"{\"apps\":[{\"pid\":5,\"windows\":[{\"id\":\"a\"},{\"id\":\"a\"}]}]}", "duplicate or empty element id"},
        {"{\"windows\":[{\"pid\":5}]}", "windows[0] needs a number"},
        {"{\"windows\":[{\"number\":1,\"bounds\":{\"x\":\"a\",\"y\":0,\"width\":1,\"height\":1}}]}",
         "windows[0].bounds.x must be a number"},
        {"{\"apps\":[{\"pid\":5,\"windows\":[{\"frame\":{\"x\":0,\"y\":0,\"width\":\"w\",\"height\":1}}]}]}",
         "apps[0].windows[0].frame.width must be a number"},
        {"{\"apps\":[{\"pid\":5,\"windows\":[{\"children\":[{\"selectedRange\":{\"location\":1.5}}]}]}]}",
         "apps[0].windows[0].children[0].selectedRange.location must be a whole number"},
        {"{\"apps\":[{\"pid\":5,\"windows\":[{\"children\":[{\"ref\":\"nowhere\"}]}]}]}", "links to an element"},
        {"{\"front\":\"x\"}", "front must be a process id"},
        {"{\"clipboard\":{\"items\":[{\"t\":1}]}}", "clipboard.items[0].t must be a text"},
        {"{nope", "is not JSON"},
    };
    char tmpl[] = "/tmp/mv-desktop-bad-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    for (const auto& c : cases) {
        platform::base::writeAtomic(dir + "/w.json", c.text);
        std::string out;
        int exit = 0;
        pid_t pid = testing_desktop::spawnDesktopd({"--world", dir + "/w.json", "--socket", dir + "/s"}, out, exit);
        EXPECT_EQ(pid, -1) << c.text;
        EXPECT_EQ(exit, 1) << c.text;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    }
    std::string out;
    int exit = 0;
    EXPECT_EQ(testing_desktop::spawnDesktopd({"--world", dir + "/missing.json", "--socket", dir + "/s"}, out, exit), -1);
    EXPECT_EQ(exit, 1);
    platform::base::removeTree(dir);
}

TEST(DesktopClient, WithoutADesktopTheWorldIsEmptyAndNothingCanBeBound) {
    platform::base::Env::Override none("MIRRAVEL_DESKTOP", std::nullopt);
    Desktop::setShared(nullptr);
    Desktop& d = Desktop::shared();
    EXPECT_TRUE(d.runningApps().value().empty());
    EXPECT_FALSE(d.frontmostApp().has_value());
    EXPECT_FALSE(d.sessionDictionary().has_value());
    EXPECT_FALSE(d.hasPrivateFunction(privateFn::frontProcess));
    EXPECT_TRUE(d.windowList(WindowListOptions{})->empty());
    Desktop::setShared(nullptr);
}

// A desktop that cannot be reached is an error, never an empty, unlocked desktop.
TEST(DesktopClient, AnUnreachableDesktopThrowsAtEveryCall) {
    auto d = connectDesktop("/nonexistent/desktop.sock");
    EXPECT_THROW(d->runningApps(), DesktopUnavailable);
    EXPECT_THROW(d->sessionDictionary(), DesktopUnavailable);
    AXValue v;
    EXPECT_THROW(d->copyAttribute(AXElement{1, ""}, "AXRole", v), DesktopUnavailable);
    EXPECT_THROW(d->windowList(WindowListOptions{}), DesktopUnavailable);
    EXPECT_THROW(d->call("apps.list", Json::object()), DesktopUnavailable);
    EXPECT_THROW(d->subscribe({"input"}, [](const Json&) {}), DesktopUnavailable);
    try {
        d->frontmostApp();
        FAIL() << "no throw";
    } catch (const DesktopUnavailable& e) {
        EXPECT_NE(std::string(e.what()).find("cannot reach the desktop at /nonexistent/desktop.sock"), std::string::npos);
    }
}

TEST(DesktopClient, ADesktopThatGoesAwayThrowsFromThenOn) {
    DesktopWorld world(readWorld("editor.json"));
    Desktop& d = world.client();
    EXPECT_EQ(d.runningApps().value().size(), 3u);
    std::mutex mutex;
    std::condition_variable cv;
    bool lost = false;
    auto sub = d.subscribe({"input"}, [](const Json&) {}, [&] {
        std::lock_guard lock(mutex);
        lost = true;
        cv.notify_all();
    });
    world.kill();
    EXPECT_THROW(d.sessionDictionary(), DesktopUnavailable);
    EXPECT_THROW(d.runningApps(), DesktopUnavailable);
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return lost; }));
}

// A desktop that stops answering is lost once the answer timeout passes, for requests and for subscriptions
// alike, and is never waited for without end.
TEST(DesktopClient, ADesktopThatStopsAnsweringIsLost) {
    DesktopWorld world(readWorld("editor.json"));
    ::setenv("MIRRAVEL_DESKTOP_TIMEOUT", "0.3", 1);
    auto d = connectDesktop(world.socket());
    EXPECT_EQ(d->runningApps().value().size(), 3u);
    ::kill(world.pid(), SIGSTOP);
    auto started = std::chrono::steady_clock::now();
    try {
        d->runningApps();
        ADD_FAILURE() << "no throw";
    } catch (const DesktopUnavailable& e) {
        EXPECT_EQ(std::string(e.what()), "the desktop at " + world.socket() + " did not answer for 0.3 s");
    }
    EXPECT_THROW(d->sessionDictionary(), DesktopUnavailable);  // and from then on
    auto fresh = connectDesktop(world.socket());
    EXPECT_THROW(fresh->subscribe({"input"}, [](const Json&) {}), DesktopUnavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ::kill(world.pid(), SIGCONT);
    ::unsetenv("MIRRAVEL_DESKTOP_TIMEOUT");
    // A subscription waits for its entries however long they take; only its handshake is timed.
    auto again = connectDesktop(world.socket());
    std::atomic<int> entries{0};
    ::setenv("MIRRAVEL_DESKTOP_TIMEOUT", "0.3", 1);
    auto sub = again->subscribe({"personInput"}, [&](const Json&) { ++entries; });
    ::unsetenv("MIRRAVEL_DESKTOP_TIMEOUT");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(world.client().call("test.input", Json{{"event", Json{{"type", 10}, {"keyCode", 0}}}}).has_value());
    for (int i = 0; i < 200 && entries == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(entries.load(), 0);
}

// Raw request lines on a connection of their own, answered one by one.
std::vector<Json> rawRequests(const std::string& socketPath, const std::vector<std::string>& lines) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socketPath.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return {};
    std::vector<Json> answers;
    std::string buffer;
    for (const auto& line : lines) {
        std::string l = line + "\n";
        if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) break;
        while (buffer.find('\n') == std::string::npos) {
            char buf[4096];
            ssize_t n = ::read(fd, buf, sizeof(buf));
            if (n <= 0) {
                ::close(fd);
                return answers;
            }
            buffer.append(buf, static_cast<size_t>(n));
        }
        auto nl = buffer.find('\n');
        answers.push_back(platform::base::parse(buffer.substr(0, nl)).value_or(Json()));
        buffer.erase(0, nl + 1);
    }
    ::close(fd);
    return answers;
}

TEST(DesktopClient, ALongAnswerOverManyReadsArrivesWholeBetweenShortOnes) {
    // Two windows whose captures come as lines of megabytes, read in many pieces.
    DesktopWorld world(Json{
        {"apps", Json::array({Json{{"pid", 401}, {"bundleId", "com.apple.Terminal"}}})},
        {"permissions", {{"screenRecording", true}}},
        {"windows", Json::array({Json{{"number", 1}, {"pid", 401}, {"layer", 0}, {"onScreen", true},
                                      {"bounds", {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}}},
                                      {"content", {{"fill", "#d02020"}}}},
                                 Json{{"number", 2}, {"pid", 401}, {"layer", 0}, {"onScreen", true},
                                      {"bounds", {{"x", 0}, {"y", 0}, {"width", 40}, {"height", 30}}},
                                      {"content", {{"fill", "#2040d0"}}}}})}});
    Desktop& d = world.client();
    auto shot = [&](uint32_t window, int w, int h) {
        CaptureRequest req;
        req.window = window;
        req.width = w;
        req.height = h;
        std::string error;
        auto image = d.screenshot(req, &error);
        EXPECT_TRUE(image) << error;
        return image.value_or(Image{});
    };
    for (int round = 0; round < 2; ++round) {
        auto big = shot(1, 800, 600);
        ASSERT_EQ(big.rgba.size(), 800u * 600u * 4u);
        EXPECT_EQ(big.rgba.substr(0, 4), std::string("\xd0\x20\x20\xff", 4));
        EXPECT_EQ(big.rgba.substr(big.rgba.size() - 4), std::string("\xd0\x20\x20\xff", 4));
        EXPECT_EQ(d.runningApps().value().size(), 1u) << "the next answer is read on its own";
        auto small = shot(2, 40, 30);
        ASSERT_EQ(small.rgba.size(), 40u * 30u * 4u);
        EXPECT_EQ(small.rgba.substr(0, 4), std::string("\x20\x40\xd0\xff", 4));
        EXPECT_EQ(d.windowList(WindowListOptions{})->size(), 2u);
    }
    // The pixels came packed; a client that does not ask gets them plain, as before.
    Json args{{"window", 1}, {"width", 800}, {"height", 600}};
    auto plain = d.call("capture.screenshot", args);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->contains("rgba"));
    EXPECT_FALSE(plain->contains("rgbaDeflated"));
    args["packed"] = true;
    auto packed = d.call("capture.screenshot", args);
    ASSERT_TRUE(packed);
    ASSERT_TRUE(packed->contains("rgbaDeflated"));
    EXPECT_LT((*packed)["rgbaDeflated"].get<std::string>().size() * 50, (*plain)["rgba"].get<std::string>().size());
}

// Pixels of every kind pack and come back whole: none, a few, a flat window's worth, and noise that packs to
// more than it was (its room grown many times on the way).
TEST(DesktopClient, PixelsOfAnySizePackAndComeBackWhole) {
    uint32_t seed = 12345;
    auto noise = [&](size_t n) {
        std::string s(n, '\0');
        for (auto& c : s) seed = seed * 1664525u + 1013904223u, c = char(seed >> 24);
        return s;
    };
    struct Case {
        const char* what;
        std::string pixels;
    } cases[] = {
        {"none", ""},
        {"one pixel", std::string("\x10\x20\x30\xff", 4)},
        {"a flat large window", std::string(size_t(1280) * 1436 * 4, '\x7f')},
        {"noise", noise(size_t(3) << 20)},
    };
    std::vector<std::string> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto packed = deflatePixels(c.pixels);
        ASSERT_TRUE(packed);
        EXPECT_EQ(inflatePixels(*packed, c.pixels.size()), std::optional<std::string>(c.pixels));
        first.push_back(*packed);
    }
    // The packer is used again for every picture: each one packs alone, to the same bytes, whatever came before.
    for (size_t i = std::size(cases); i-- > 0;) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(deflatePixels(cases[i].pixels), std::optional<std::string>(first[i]));
    }
    std::optional<std::string> otherThread;
    std::thread([&] { otherThread = deflatePixels(cases[3].pixels); }).join();
    EXPECT_EQ(otherThread, std::optional<std::string>(first[3]));
}

// A window's pictures cross as LZ4 blocks: every kind of pixels comes back whole, and a block gives exactly its
// size or nothing (the desktop lays no picture from a block that gives more or less than its region).
TEST(DesktopClient, PixelsPackedAsLz4ComeBackWholeOrNotAtAll) {
    uint32_t seed = 54321;
    std::string noise(size_t(3) << 20, '\0');
    for (auto& c : noise) seed = seed * 1664525u + 1013904223u, c = char(seed >> 24);
    for (const std::string& pixels : {std::string(), std::string("\x10\x20\x30\xff", 4), std::string(size_t(1280) * 1436 * 4, '\x7f'), noise}) {
        SCOPED_TRACE(pixels.size());
        auto packed = lz4Pixels(pixels);
        ASSERT_TRUE(packed);
        EXPECT_EQ(unlz4Pixels(*packed, pixels.size()), std::optional<std::string>(pixels));
        if (pixels.size() > 1000 && pixels[0] == pixels[1]) EXPECT_LT(packed->size() * 50, pixels.size()) << "a flat window packs small";
    }
}

// Deflated or LZ4, a region's bytes unpack to exactly its size or to nothing: the desktop lays no picture from
// bytes that give more or less than their region, are cut short, run on or are of the other kind.
TEST(DesktopClient, PackedPixelsUnpackToExactlyTheirSizeOrNothing) {
    std::string pixels(4000, '\0');
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = char(i % 7 == 0 ? i : 0);
    using Pack = std::optional<std::string> (*)(std::string_view);
    using Unpack = std::optional<std::string> (*)(std::string_view, size_t);
    struct Codec {
        const char* name;
        Pack pack, other;
        Unpack unpack;
    } codecs[] = {{"deflate", deflatePixels, lz4Pixels, inflatePixels}, {"lz4", lz4Pixels, deflatePixels, unlz4Pixels}};
    for (const auto& codec : codecs) {
        SCOPED_TRACE(codec.name);
        auto packed = codec.pack(pixels);
        ASSERT_TRUE(packed);
        EXPECT_EQ(codec.unpack(*packed, pixels.size()), std::optional<std::string>(pixels));
        struct Case {
            const char* what;
            std::string bytes;
            size_t size;
        } cases[] = {
            {"more than asked", *packed, pixels.size() - 1},
            {"less than asked", *packed, pixels.size() + 1},
            {"cut short", packed->substr(0, packed->size() / 2), pixels.size()},
            {"followed by more", *packed + "x", pixels.size()},
            {"not packed at all", "not packed pixels at all", pixels.size()},
            {"the other kind", *codec.other(pixels), pixels.size()},
            {"empty", "", pixels.size()},
        };
        for (const auto& c : cases) EXPECT_FALSE(codec.unpack(c.bytes, c.size)) << c.what;
    }
}

// A desktop of our own making on a socket, for answers desktopd never gives: it takes the hello of every
// connection and answers each later request line with the next of its answers, each writing what it likes.
class FakeDesktop {
public:
    using Answer = std::function<void(int fd)>;
    explicit FakeDesktop(std::vector<Answer> answers) : m_answers(std::move(answers)) {
        m_listen = testing_desktop::listenInTemporaryFolder("mv-fake-desktop", m_dir, m_socket);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeDesktop() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        std::filesystem::remove_all(m_dir);
    }
    const std::string& socket() const { return m_socket; }
    std::vector<std::string> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    static Answer line(std::string text) {
        return [text](int fd) { (void)!::send(fd, (text + "\n").data(), text.size() + 1, MSG_NOSIGNAL); };
    }

private:
    void serve() {
        size_t next = 0;
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string buffer;
            bool hello = true, open = true;
            while (open && !m_stop) {
                pollfd c{fd, POLLIN, 0};
                if (::poll(&c, 1, 50) <= 0) continue;
                char buf[4096];
                ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                if (n <= 0) break;
                buffer.append(buf, size_t(n));
                for (size_t nl; open && (nl = buffer.find('\n')) != std::string::npos;) {
                    std::string request = buffer.substr(0, nl);
                    buffer.erase(0, nl + 1);
                    if (hello) {
                        hello = false;
                        line(R"({"ok":true,"result":{}})")(fd);
                        continue;
                    }
                    {
                        std::lock_guard lock(m_mutex);
                        m_requests.push_back(request);
                    }
                    if (next >= m_answers.size()) {
                        open = false;
                        break;
                    }
                    m_answers[next++](fd);
                    // An answer that shut its side ends the connection.
                    int error = 0;
                    socklen_t length = sizeof(error);
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) open = false;
                }
            }
            ::close(fd);
        }
    }

    std::vector<Answer> m_answers;
    std::string m_dir, m_socket;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// What a capture answer holds is checked before it is believed: a broken picture is that capture's failure,
// never a crash or a huge room made for it, and the connection goes on to answer the next one.
TEST(DesktopClient, ABrokenPictureIsThatCapturesErrorAndTheNextOneIsRead) {
    const std::string pixels = std::string("\x10\x20\x30\xff", 4) + std::string(28, '\x7f');   // 4 x 2
    const std::string packed = *deflatePixels(pixels);
    auto answer = [](Json result) { return FakeDesktop::line(platform::base::dump(Json{{"ok", true}, {"result", result}})); };
    auto b64 = [](const std::string& s) { return platform::base::base64Encode(s); };
    struct Case {
        const char* what;
        Json result;
        bool good;
    };
    const std::vector<Case> cases = {
        {"packed", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", b64(packed)}}, true},
        {"plain, from a desktop that cannot pack", Json{{"width", 4}, {"height", 2}, {"rgba", b64(pixels)}}, true},
        {"not base64", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", "%%%not base64%%%"}}, false},
        {"not a zlib stream", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", b64("not a zlib stream")}}, false},
        {"a byte short", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", b64(*deflatePixels(pixels.substr(1)))}}, false},
        {"a byte over", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", b64(*deflatePixels(pixels + "x"))}}, false},
        {"cut short", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", b64(packed.substr(0, packed.size() - 3))}}, false},
        {"a huge size claimed", Json{{"width", 100000}, {"height", 100000}, {"rgbaDeflated", b64(packed)}}, false},
        {"another size than asked", Json{{"width", 2}, {"height", 4}, {"rgbaDeflated", b64(packed)}}, false},
        {"a negative size", Json{{"width", -4}, {"height", -2}, {"rgbaDeflated", b64(packed)}}, false},
        {"the size as text", Json{{"width", "4"}, {"height", 2}, {"rgbaDeflated", b64(packed)}}, false},
        {"the pixels as a number", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", 7}}, false},
        {"no pixels", Json{{"width", 4}, {"height", 2}}, false},
        {"plain, the wrong size", Json{{"width", 4}, {"height", 2}, {"rgba", b64(pixels + "xxxx")}}, false},
        {"not an object", Json::array({1, 2}), false},
        {"packed again", Json{{"width", 4}, {"height", 2}, {"rgbaDeflated", b64(packed)}}, true},
    };
    std::vector<FakeDesktop::Answer> answers;
    for (const auto& c : cases) answers.push_back(answer(c.result));
    FakeDesktop fake(answers);
    auto d = connectDesktop(fake.socket());
    CaptureRequest req;
    req.window = 1;
    req.width = 4;
    req.height = 2;
    for (const auto& c : cases) {
        std::string error;
        auto image = d->screenshot(req, &error);
        if (c.good) {
            ASSERT_TRUE(image) << c.what << ": " << error;
            EXPECT_EQ(image->width, 4) << c.what;
            EXPECT_EQ(image->rgba, pixels) << c.what;
        } else {
            EXPECT_FALSE(image) << c.what;
            EXPECT_EQ(error, "the desktop sent a broken picture") << c.what;
        }
    }
    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), cases.size());
    EXPECT_EQ(platform::base::parse(requests[0]).value_or(Json())["args"].value("packed", false), true);
}

// An answer that never ends its line, stops halfway or cannot be read loses the desktop, at once and from
// then on: it is neither waited for without end nor read until memory runs out.
TEST(DesktopClient, AnAnswerThatNeverEndsOrStopsHalfwayLosesTheDesktop) {
    const FakeDesktop::Answer endless = [](int fd) {
        const std::string block(1 << 16, 'x');
        for (size_t sent = 0; sent < 2 * kMaxDesktopLine;) {
            ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    };
    const FakeDesktop::Answer halfway = [](int fd) {
        const std::string text = R"({"ok":true,"result":[{"pid":1)";
        (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_RDWR);
    };
    struct Case {
        const char* what;
        FakeDesktop::Answer answer;
        const char* says;
    } cases[] = {
        {"never ends", endless, " sent an answer longer than 256 MB"},
        {"stops halfway", halfway, " closed the connection"},
        {"unreadable", FakeDesktop::line("not json at all"), "unreadable answer from the desktop at "},
        {"not an object", FakeDesktop::line("[1,2,3]"), "unreadable answer from the desktop at "},
    };
    // The 256 MB the client refuses to read past must reach it within its wait for an answer, on a busy
    // machine too: the wait is the longest a desktop may be given.
    ::setenv("MIRRAVEL_DESKTOP_TIMEOUT", "600", 1);
    for (const auto& c : cases) {
        FakeDesktop fake({c.answer});
        auto d = connectDesktop(fake.socket());
        auto started = std::chrono::steady_clock::now();
        try {
            d->runningApps();
            ADD_FAILURE() << c.what << ": no throw";
        } catch (const DesktopUnavailable& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
        // Bounded, not hung: pushing 256 MB through a socket under the sanitizers on a busy machine takes a while.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120)) << c.what;
        EXPECT_THROW(d->windowList(WindowListOptions{}), DesktopUnavailable) << c.what << ": and from then on";
    }
    ::unsetenv("MIRRAVEL_DESKTOP_TIMEOUT");
    // A subscription whose entry never ends is lost too.
    FakeDesktop fake({[endless](int fd) {
        FakeDesktop::line(R"({"ok":true,"result":{}})")(fd);
        endless(fd);
    }});
    auto d = connectDesktop(fake.socket());
    std::mutex mutex;
    std::condition_variable cv;
    bool lost = false;
    auto sub = d->subscribe({"input"}, [](const Json&) {}, [&] {
        std::lock_guard lock(mutex);
        lost = true;
        cv.notify_all();
    });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return lost; }));
}

// A list the desktop refused or garbled is that read's failure, never kept: while the lists are followed and no
// announcement comes, the next read asks again and gets the list, which is then kept. A record that is no window
// or application is passed over and the others stand.
TEST(DesktopClient, AFailedListReadIsNotKeptAndTheNextReadAsksAgain) {
    const std::string windows =
        R"({"ok":true,"result":[{"number":7,"pid":501,"ownerName":"Editor","layer":0},"junk",{"pid":501},)"
        R"({"number":9,"pid":502,"ownerName":"Mail","layer":0}]})";
    const std::string apps =
        R"({"ok":true,"result":[{"pid":501,"bundleId":"com.example.editor"},42,{"name":"no pid"},{"pid":502,"name":"Mail"}]})";
    const struct {
        const char* what;
        std::string answer;
    } cases[] = {
        {"refused", R"({"ok":false,"error":"busy"})"},
        {"not a list", R"({"ok":true,"result":{"windows":[]}})"},
        {"no result", R"({"ok":true})"},
        {"a text", R"({"ok":true,"result":"[]"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListsDesktop fake({{"windows.list", {c.answer, windows}}, {"apps.list", {c.answer, apps}}});
        auto d = connectDesktop(fake.socket());
        auto watch = d->watchLists([] {});
        ASSERT_NE(watch, nullptr);
        std::optional<uint64_t> epoch;
        for (int i = 0; i < 2000 && !(epoch = d->listEpoch()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(epoch) << "the desktop's word never came";

        EXPECT_FALSE(d->windowList(WindowListOptions{})) << "the failure is told as one";
        EXPECT_FALSE(d->runningApps()) << "never an empty list";
        EXPECT_EQ(d->listEpoch(), epoch) << "no announcement came in between";
        for (int read = 0; read < 3; ++read) {
            auto list = d->windowList(WindowListOptions{});
            ASSERT_TRUE(list) << "read " << read;
            ASSERT_EQ(list->size(), 2u);
            EXPECT_EQ((*list)[0].number, 7u);
            EXPECT_EQ((*list)[1].number, 9u);
            auto running = d->runningApps();
            ASSERT_TRUE(running) << "read " << read;
            ASSERT_EQ(running->size(), 2u);
            EXPECT_EQ((*running)[0].pid, 501);
            EXPECT_EQ((*running)[1].pid, 502);
        }
        EXPECT_EQ(d->listEpoch(), epoch);
        EXPECT_EQ(fake.asked("windows.list"), 2) << "asked again after the failure, then kept";
        EXPECT_EQ(fake.asked("apps.list"), 2);
        watch.reset();
        d.reset();
    }
}

TEST(Desktopd, MalformedRequestsGetAnErrorAndTheDesktopStays) {
    DesktopWorld world(readWorld("editor.json"));
    const std::vector<std::string> bad = {
        R"({"op":"input.post","args":{"route":"hid","event":{"type":"abc"}}})",
        R"({"op":"input.post","args":{"route":"public","pid":501,"event":{"type":10,"keyDown":"yes"}}})",
        R"({"op":"input.post","args":{"route":"nowhere","event":{"type":10}}})",
        R"({"op":"input.post","args":{"event":[1,2]}})",
        R"({"op":"test.input","args":{"event":{"type":null}}})",
        R"({"op":"ax.get","args":{"pid":"501","id":7,"attribute":["AXRole"]}})",
        R"({"op":"ax.set","args":{"pid":501,"id":"field","attribute":"AXValue","value":{"string":5}}})",
        R"({"op":"power.assert","args":{"type":1,"name":{},"level":"x"}})",
        R"({"op":"test.set","args":{"key":"windows","value":[{"number":10,"bounds":{"x":"a"}}]}})",
        R"({"op":"test.set","args":{"key":"pointer","value":{"x":"a","y":1}}})",
        R"({"op":42})",
    };
    // Lines that are no request at all: rubbish, a request cut short, a list, nothing, a NUL inside.
    const std::vector<std::string> garbled = {"not json", R"({"op":"apps.li)", "[1,2]", "", std::string("{\"op\":\"apps.list\"}\0x", 20)};
    std::vector<std::string> lines = bad;
    lines.insert(lines.end(), garbled.begin(), garbled.end());
    lines.push_back(R"({"op":"apps.list"})");
    auto answers = rawRequests(world.socket(), lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = bad.size(); i < bad.size() + garbled.size(); ++i)
        EXPECT_EQ(answers[i]["error"], "a request must be one JSON object") << i;
    EXPECT_EQ(answers[0]["ok"], false);
    EXPECT_EQ(answers[0]["error"], "input.post: event.type must be an integer");
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[2]["ok"], false);
    EXPECT_EQ(answers[3]["ok"], false);
    EXPECT_EQ(answers[4]["ok"], false);
    EXPECT_EQ(answers[8]["error"], "test.set: windows[0].bounds.x must be a number");
    EXPECT_EQ(answers[9]["ok"], false);
    EXPECT_EQ(answers[10]["ok"], false);
    // Requests of the wrong kinds that still mean something are answered, never fatal.
    for (size_t i = 5; i < 8; ++i) EXPECT_TRUE(answers[i].contains("ok")) << i;
    EXPECT_EQ(answers.back()["ok"], true);
    EXPECT_EQ(answers.back()["result"].size(), 3u);
    EXPECT_EQ(::kill(world.pid(), 0), 0);
    // The window list still reads: the bad bounds never reached the world.
    EXPECT_EQ(world.client().windowList(WindowListOptions{})->size(), 6u);
    // The rubbish is said in the desktop's log once, not once a line.
    std::string errors = world.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("a line that is not one JSON object"), std::string::npos) << errors;
}

TEST(Desktopd, AStuckReaderIsDroppedAndFreezesNobody) {
    DesktopWorld world(readWorld("editor.json"), {"--max-unread", "65536"});
    // A subscriber that never reads what is pushed to it.
    int stuck = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, world.socket().c_str());
    ASSERT_EQ(::connect(stuck, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    int small = 4096;
    ::setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    std::string subscribe = "{\"op\":\"hello\",\"args\":{\"program\":\"stuck\"}}\n{\"op\":\"subscribe\",\"args\":{}}\n";
    ASSERT_EQ(::write(stuck, subscribe.data(), subscribe.size()), static_cast<ssize_t>(subscribe.size()));
    // Another client goes on posting and reading; with blocking pushes it would hang here.
    std::atomic<bool> finished{false};
    std::thread poster([&] {
        auto d = connectDesktop(world.socket());
        InputEvent e;
        e.type = eventType::keyDown;
        e.unicode = std::string(1000, 'x');
        for (int i = 0; i < 1000; ++i) d->postEvent(e, PostRoute::publicToPid, 502);
        finished = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool done = finished.load();
    if (!done) world.kill();  // unblocks the poster so the test can end
    poster.join();
    ASSERT_TRUE(done) << "desktopd froze behind a client that does not read";
    EXPECT_EQ(world.client().runningApps().value().size(), 3u);
    std::string errors = world.errors();
    EXPECT_NE(errors.find("desktopd: dropped client"), std::string::npos) << errors;
    EXPECT_NE(errors.find("(stuck)"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
    // The dropped connection is closed.
    char buf[65536];
    ssize_t n;
    while ((n = ::read(stuck, buf, sizeof(buf))) > 0) {
    }
    EXPECT_EQ(n, 0);
    ::close(stuck);
}

// A desktop out of file descriptors shuts the connections it cannot take, so their callers see the end instead
// of waiting for ever (and the desktop does not spin on them), and it goes on serving the clients it has.
TEST(Desktopd, ConnectionsBeyondTheDescriptorLimitAreShutAndTheOthersServed) {
    size_t open = 0;
    for (const auto& name : platform::base::listDir("/proc/self/fd")) open = std::max<size_t>(open, std::stoul(name) + 1);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, open + 40);   // desktopd inherits it
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::optional<DesktopWorld> world;
    world.emplace(readWorld("editor.json"));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    auto dial = [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, world->socket().c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << std::strerror(errno);
        const std::string hello = "{\"op\":\"hello\",\"args\":{\"program\":\"many\"}}\n";
        // A refused connection may be shut before this, so the send may fail; its recv then sees the end.
        [[maybe_unused]] ssize_t sent = ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        return fd;
    };
    // What a connection sees before the deadline: an answer, the end, or nothing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto outcome = [&](int fd) -> std::string {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) return "nothing";
        char buf[256];
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        return n > 0 ? "answer" : "end";
    };
    std::vector<int> fds;
    for (size_t i = 0; i < open + 80; ++i) fds.push_back(dial());
    std::map<std::string, int> seen;
    for (int fd : fds) ++seen[outcome(fd)];
    EXPECT_EQ(seen["nothing"], 0);
    EXPECT_GT(seen["answer"], 0) << world->errors();
    EXPECT_GT(seen["end"], 0);
    for (int fd : fds) ::close(fd);
    // Once clients have gone there is room again.
    bool served = false;
    for (int i = 0; i < 200 && !served; ++i) {
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int fd = dial();
        served = outcome(fd) == "answer";
        ::close(fd);
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
    std::string errors = world->errors();
    EXPECT_NE(errors.find("desktopd: out of file descriptors"), std::string::npos) << errors;
}

// A client that sends request after request and reads no answer: the desktop stops reading it once its
// answers pile up, so they never fill the desktop's memory; each request is still answered, in order, once read.
TEST(Desktopd, AClientThatDoesNotReadItsAnswersIsNotReadFrom) {
    DesktopWorld world(readWorld("editor.json"), {"--max-unread", "65536"});
    int greedy = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, world.socket().c_str());
    ASSERT_EQ(::connect(greedy, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const std::string request = "{\"op\":\"apps.list\"}\n";
    size_t sent = 0;
    auto quiet = std::chrono::steady_clock::now();
    // Send until the socket has taken nothing for two seconds (or far more than any bound would allow).
    while (sent < 400000 && std::chrono::steady_clock::now() - quiet < std::chrono::seconds(2)) {
        ssize_t n = ::send(greedy, request.data(), request.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(request.size())) {
            ++sent;
            quiet = std::chrono::steady_clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_LT(sent, 400000u) << "the desktop kept reading a client that reads nothing";
    // Others are served meanwhile.
    EXPECT_EQ(world.client().runningApps().value().size(), 3u);
    // Every request that went in is answered, whole and in order.
    int flags = ::fcntl(greedy, F_GETFL);
    ::fcntl(greedy, F_SETFL, flags & ~O_NONBLOCK);
    ::shutdown(greedy, SHUT_WR);
    std::string got;
    char buf[4096];
    ssize_t n;
    size_t answers = 0;
    // Read slowly, so the desktop meets the end of the requests while answers still wait for room: they are
    // sent all the same.
    while (answers < sent && (n = ::read(greedy, buf, sizeof(buf))) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = got.find('\n')) != std::string::npos) {
            auto answer = platform::base::parse(got.substr(0, nl));
            got.erase(0, nl + 1);
            ASSERT_TRUE(answer && (*answer)["ok"] == true) << answers;
            ++answers;
        }
    }
    EXPECT_EQ(answers, sent);
    ::close(greedy);
}

TEST(Desktopd, TheEventLogIsPrivateWhateverWasThere) {
    DesktopWorld world(readWorld("editor.json"), {}, [](const std::string& dir) {
        platform::base::writeAtomic(dir + "/events.jsonl", "");
        ::chmod((dir + "/events.jsonl").c_str(), 0644);
    });
    struct stat st {};
    ASSERT_EQ(::stat(world.logPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Desktopd, ASecondDesktopOnALiveSocketIsRefused) {
    DesktopWorld world(readWorld("editor.json"));
    std::string out;
    int exit = 0;
    pid_t second = testing_desktop::spawnDesktopd({"--world", world.dir() + "/world.json", "--socket", world.socket()}, out, exit);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(exit, 1);
    EXPECT_NE(out.find("another desktop is serving"), std::string::npos) << out;
    // The first one still serves, on its own socket.
    EXPECT_EQ(world.client().runningApps().value().size(), 3u);
    auto fresh = connectDesktop(world.socket());
    EXPECT_EQ(fresh->runningApps().value().size(), 3u);
    // A stale socket file, whose desktop has gone, is replaced.
    std::string dir = world.dir();
    world.kill();
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (dir + "/stale.sock").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    pid_t third = testing_desktop::spawnDesktopd({"--world", dir + "/world.json", "--socket", dir + "/stale.sock"}, out, exit);
    EXPECT_GT(third, 0) << out;
    if (third > 0) {
        ::kill(third, SIGTERM);
        int status = 0;
        ::waitpid(third, &status, 0);
    }
}

TEST(World, InProcessWorldAnswersTheSameRequests) {
    auto d = localDesktop(readWorld("editor.json"));
    EXPECT_EQ(d->runningApps().value().size(), 3u);
    AXValue v;
    ASSERT_EQ(d->copyAttribute(AXElement{501, "send"}, "AXTitle", v), ax::success);
    EXPECT_EQ(v.string(), "Send");
    // Idle seconds per event type, from the world, on the world's clock.
    double t = 1000;
    auto w = World::load(Json{{"idle", Json{{"10", 5.0}, {"default", 30}}}});
    ASSERT_TRUE(w.has_value());
    w->setClock([&] { return t; });
    Caller c{1, "test"};
    EXPECT_EQ(w->handle(Json{{"op", "input.idle"}, {"args", Json{{"type", 1}}}}, c)["result"], 30);
    EXPECT_EQ(w->handle(Json{{"op", "test.input"}, {"args", Json{{"event", Json{{"type", 1}}}}}}, c)["ok"], true);
    t += 2.5;
    EXPECT_EQ(w->handle(Json{{"op", "input.idle"}, {"args", Json{{"type", 1}}}}, c)["result"], 2.5);
    EXPECT_EQ(w->handle(Json{{"op", "nope"}}, c)["ok"], false);
}

}  // namespace

namespace {
// The main thread's wait set for one test, as the application sets it.
struct MainThreadWait {
    explicit MainThreadWait(double seconds) { Desktop::setMainThreadWait(seconds); }
    ~MainThreadWait() { Desktop::setMainThreadWait(0); }
};
// Asks until the desktop answers (true) or `seconds` of real time pass.
bool answersWithin(Desktop& d, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        try {
            if (d.runningApps()) return true;
        } catch (const DesktopUnavailable&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
}  // namespace

// A desktop that stalls fails the main thread's call after its short wait and the calls after it at once, on a
// connection that is kept: once the desktop goes on, that connection answers again. One that ends and is started
// again at its socket is reached again on a new connection after the back-off.
TEST(DesktopClient, AStalledOrRestartedDesktopFailsOnlyThoseCallsAndAnswersAgain) {
    DesktopWorld world(readWorld("editor.json"));
    MainThreadWait wait(0.03);
    auto d = connectDesktop(world.socket());
    ASSERT_EQ(d->runningApps().value().size(), 3u);
    const uint64_t first = d->session();

    ::kill(world.pid(), SIGSTOP);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(d->runningApps(), DesktopUnavailable);
    for (int i = 0; i < 20; ++i) EXPECT_THROW(d->accessibilityTrusted(), DesktopUnavailable);
    EXPECT_THROW(d->sessionDictionary(), DesktopUnavailable);
    // Bounded by the wait, not the 30 s answer timeout (loose, for a loaded machine).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ::kill(world.pid(), SIGCONT);
    EXPECT_TRUE(answersWithin(*d, 20));
    EXPECT_EQ(d->session(), first) << "the stalled connection was kept";

    world.kill();
    EXPECT_THROW(d->runningApps(), DesktopUnavailable);
    world.restart();
    EXPECT_TRUE(answersWithin(*d, 20));
    EXPECT_NE(d->session(), first);
    EXPECT_EQ(d->runningApps().value().size(), 3u);
}

// A desktop that answers garbage or drips its answer a byte at a time fails that call alone; the calls after it
// are answered (on a new connection, or once the late answer is in).
TEST(DesktopClient, GarbageOrADrippedAnswerFailsThatCallAndTheNextIsAnswered) {
    MainThreadWait wait(0.03);
    const std::string apps = R"({"ok":true,"result":[{"pid":7,"bundleId":"a.b"}]})";
    const FakeDesktop::Answer drip = [apps](int fd) {
        for (char c : apps + "\n") {
            (void)!::send(fd, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    const struct {
        const char* what;
        FakeDesktop::Answer first;
    } cases[] = {
        {"garbage", FakeDesktop::line("\x01\x02 not json")},
        {"not an object", FakeDesktop::line("[1,2,3]")},
        {"dripped", drip},
    };
    for (const auto& c : cases) {
        FakeDesktop fake({c.first, FakeDesktop::line(apps), FakeDesktop::line(apps)});
        auto d = connectDesktop(fake.socket());
        EXPECT_THROW(d->runningApps(), DesktopUnavailable) << c.what;
        EXPECT_TRUE(answersWithin(*d, 20)) << c.what;
    }
}
