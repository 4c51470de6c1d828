// Background keys, text and pasted files, end to end against the chat world: the events each posts, the focus
// given and handed back, and the person's pasteboard restored on every path.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/handrel/support/RelayDesktop.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::readWorld;
using testing_desktop::RelayDesktop;
using testing_desktop::RelayRule;

namespace {

// The key events posted to the chat, as (type, key code, flags, text).
struct Key {
    int type;
    int code;
    int64_t flags;
    std::string text;
    bool operator==(const Key&) const = default;
};
std::vector<Key> keys(DesktopWorld& world) {
    std::vector<Key> out;
    for (const auto& e : world.log("input")) {
        const Json& ev = e["event"];
        out.push_back(Key{ev.value("type", 0), ev.value("keyCode", -1), ev.value("flags", int64_t{0}), ev.value("unicode", "")});
    }
    return out;
}
std::vector<bool> focusRecords(DesktopWorld& world) {
    std::vector<bool> out;
    for (const auto& e : world.log("focusRecord")) out.push_back(e.value("focus", false));
    return out;
}
Json composer(DesktopWorld& world) {
    return world.call("test.value", Json{{"pid", 601}, {"id", "composer"}, {"attribute", "AXValue"}});
}

constexpr int64_t kCmd = 0x100000, kShift = 0x20000;

TEST(BackgroundKeys, CombinationsMenuShortcutsAndRefusals) {
    DesktopWorld world(readWorld("chat.json"));
    auto r = world.handrel({"bg-key", "Chat", "cmd+c"});
    EXPECT_EQ(r.out, "{\"ok\":true,\"pid\":601,\"via\":\"background\",\"window\":20}\n");
    // The menu item with that shortcut is pressed; no key event is posted.
    EXPECT_TRUE(keys(world).empty());
    ASSERT_EQ(world.log("axAction").size(), 1u);
    EXPECT_EQ(world.log("axAction")[0]["id"], "m-copy");
    EXPECT_EQ(focusRecords(world), (std::vector<bool>{true, false}));  // focus given, then handed back

    r = world.handrel({"bg-key", "Chat", "CMD+Shift+t"});
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(keys(world), (std::vector<Key>{{10, 55, kCmd | kShift, ""},
                                              {10, 56, kCmd | kShift, ""},
                                              {10, 17, kCmd | kShift, ""},
                                              {11, 17, kCmd | kShift, ""},
                                              {11, 56, kCmd | kShift, ""},
                                              {11, 55, kCmd | kShift, ""}}));
    // Every posted event carries the tag it was handed, and goes to the target alone.
    for (const auto& e : world.log("input")) {
        EXPECT_EQ(e["route"], "public");
        EXPECT_EQ(e["pid"], 601);
    }
    struct Refusal {
        std::string combo;
        std::string error;
    };
    for (const auto& c : std::vector<Refusal>{{"cmd+shift", "no key in combo: cmd+shift"},
                                              {"+++", "no key in combo: +++"},
                                              {"cmd+plus", "unknown key: plus"},
                                              {"ctrl+F5", "unknown key: f5"}}) {
        auto refused = world.handrel({"bg-key", "Chat", c.combo});
        EXPECT_EQ(refused.exit, 0) << c.combo;
        EXPECT_EQ(refused.json, (Json{{"error", c.error}, {"ok", false}})) << c.combo;
    }
    auto hidden = world.handrel({"bg-key", "Notes", "a"});
    EXPECT_EQ(hidden.json["error"], "target app is not running or is hidden");
    EXPECT_EQ(hidden.exit, 0);
}

TEST(BackgroundKeys, TwoKeysPostTheLaterAndADisabledMenuItemIsSkipped) {
    DesktopWorld world(readWorld("chat.json"));
    world.handrel({"bg-key", "Chat", "a+b"});
    EXPECT_EQ(keys(world), (std::vector<Key>{{10, 11, 0, ""}, {11, 11, 0, ""}}));
    // Paste is disabled: the key events go out, and the chat pastes the pasteboard into its focused field.
    world.handrel({"bg-key", "Chat", "cmd+v"});
    EXPECT_EQ(composer(world), "the person's text");
}

TEST(BackgroundText, LinesChunksAndScalars) {
    DesktopWorld world(readWorld("chat.json"));
    auto r = world.handrel({"bg-type", "Chat", "line one\r\nline two"});
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(composer(world), "line one\nline two");
    auto typed = keys(world);
    ASSERT_EQ(typed.size(), 8u);  // a chunk, shift-Return (four events), a chunk
    EXPECT_EQ(typed[0], (Key{10, 0, 0, "line one"}));
    EXPECT_EQ(typed[3], (Key{10, 36, kShift, ""}));
    EXPECT_EQ(typed[6], (Key{10, 0, 0, "line two"}));

    DesktopWorld chunks(readWorld("chat.json"));
    chunks.handrel({"bg-type", "Chat", std::string(45, 'k')});
    std::vector<size_t> sizes;
    for (const auto& k : keys(chunks)) {
        if (k.type == 10) sizes.push_back(k.text.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{20, 20, 5}));

    DesktopWorld emoji(readWorld("chat.json"));
    emoji.handrel({"bg-type", "Chat", std::string(19, 'e') + "😀x"});
    std::vector<std::string> texts;
    for (const auto& k : keys(emoji)) {
        if (k.type == 10) texts.push_back(k.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{std::string(19, 'e'), "😀x"}));  // the pair never split

    DesktopWorld empty(readWorld("chat.json"));
    EXPECT_EQ(empty.handrel({"bg-type", "Chat", ""}).json["ok"], true);
    EXPECT_TRUE(keys(empty).empty());
}

TEST(BackgroundText, TheScreenLockingMidwayWithholdsTheRest) {
    DesktopWorld world(readWorld("chat.json"));
    world.set("lockAfterInputs", 2);
    auto r = world.handrel({"bg-type", "Chat", std::string(100, 'w')});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "{\"error\":\"the screen locked; input was withheld from the lock screen\",\"locked\":true,\"ok\":false}\n");
    EXPECT_EQ(keys(world).size(), 2u);  // nothing reached the lock screen
}

TEST(PasteFiles, TheFilesArePastedAndThePasteboardComesBack) {
    DesktopWorld world(readWorld("chat.json"));
    auto before = world.client().pasteboardItems().value();
    auto r = world.handrel({"bg-paste-files", "Chat", "/tmp/a b.txt", "/tmp/c"});
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(composer(world), "file:///tmp/a%20b.txt\nfile:///tmp/c");
    auto after = world.client().pasteboardItems().value();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].types, before[0].types);  // both types of the person's item
}

// The capture service ends in the middle of the paste: the process ends with its failure, but the person's
// pasteboard and the window's focus are given back first.
TEST(PasteFiles, RestoresRunWhenTheCaptureServiceDiesMidCommand) {
    DesktopWorld world(readWorld("chat.json"));
    auto before = world.client().pasteboardItems().value();
    int pid = world.call("test.spawn", Json{{"endOn", "pasteboardWrite"}})["pid"];
    auto r = world.handrel({"bg-paste-files", "Chat", "/tmp/f"}, {{"TK_CAPTURE_PID", std::to_string(pid)}});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.json["error"], "native screen sharing stopped; background input is disabled");
    EXPECT_TRUE(keys(world).empty());
    auto after = world.client().pasteboardItems().value();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].types, before[0].types);
    EXPECT_EQ(focusRecords(world), (std::vector<bool>{true, false}));
}

// Killed in the middle of the paste (the kernel stopped, a log-out): the person's pasteboard and the window's
// focus come back before the process dies of the signal, and no paste goes out after the restore.
TEST(PasteFiles, ASignalMidPasteGivesThePasteboardAndFocusBack) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        DesktopWorld world(readWorld("chat.json"));
        auto before = world.client().pasteboardItems().value();
        world.set("signalCallerOn", Json{{"kind", "pasteboardWrite"}, {"signal", sig}});
        auto r = world.handrel({"bg-paste-files", "Chat", "/tmp/f"});
        EXPECT_EQ(r.exit, -sig) << r.out << r.err;
        EXPECT_TRUE(keys(world).empty());
        auto after = world.client().pasteboardItems().value();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0].types, before[0].types);
        EXPECT_EQ(focusRecords(world), (std::vector<bool>{true, false}));
    }
}

// A signal that arrives while a key is down, or in the pause after the focus record: the answer of that very
// request is held until the signal is in. Every key that went down comes up, the focus goes back, and the run
// dies of the signal without claiming success.
TEST(Interrupted, KeysComeUpAndTheFocusGoesBackBeforeTheRunDies) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        RelayRule rule;
    };
    const std::vector<Case> cases = {
        {"shift down", {"bg-key", "Chat", "shift+t"}, {"input.post", 1, {}, SIGTERM, 300}},
        {"the key itself down under two modifiers", {"bg-key", "Chat", "ctrl+shift+t"}, {"input.post", 3, {}, SIGINT, 300}},
        {"a typed chunk down", {"bg-type", "Chat", "hello"}, {"input.post", 1, {}, SIGHUP, 300}},
        {"the pause after the focus record", {"bg-key", "Chat", "t"}, {"private.record", 1, {}, SIGTERM, 300}},
        {"the pasted files' command key down", {"bg-paste-files", "Chat", "/tmp/f"}, {"input.post", 1, {}, SIGTERM, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopWorld world(readWorld("chat.json"));
        auto before = world.client().pasteboardItems().value();
        RelayDesktop relay(world.socket(), {c.rule});
        auto r = world.handrel(c.args, {{"MIRRAVEL_DESKTOP", relay.socket()}});
        EXPECT_EQ(relay.taken(), 1);
        EXPECT_EQ(r.exit, -c.rule.signal) << r.out << r.err;
        EXPECT_EQ(r.out.find("\"ok\":true"), std::string::npos) << r.out;
        EXPECT_EQ(testing_desktop::leftDown(world), std::vector<std::string>{});
        EXPECT_EQ(focusRecords(world), (std::vector<bool>{true, false}));
        EXPECT_EQ(world.client().pasteboardItems().value().at(0).types, before.at(0).types);
    }
}

// Every pasteboard call is checked: an unreadable pasteboard refuses the paste before anything changes, a
// refused clear or write fails before Command-V, and whatever changed the person's items puts them back.
TEST(PasteFiles, ARefusedOrGarbledPasteboardCallPastesNothingAndLosesNothing) {
    const std::string refused = R"({"ok":false,"error":"not now"})";
    const std::string unread = "the pasteboard cannot be read; nothing was pasted";
    struct Case {
        const char* name;
        RelayRule rule;
        std::string error;
        bool focusGiven;  // the refusal came once the target had focus (given, then taken back)
    };
    const std::vector<Case> cases = {
        {"the first read refused", {"pasteboard.items", 1, refused}, unread, false},
        {"the first read with a type that is no text", {"pasteboard.items", 1, R"({"ok":true,"result":[{"public.utf8-plain-text":5}]})"},
         unread, false},
        {"the first read no list", {"pasteboard.items", 1, R"({"ok":true,"result":{"items":[]}})"}, unread, false},
        {"the read in the scope refused", {"pasteboard.items", 2, refused}, unread, true},
        {"the clear refused", {"pasteboard.clear", 1, refused}, "the pasteboard could not be cleared; nothing was pasted", true},
        {"the clear's count garbled", {"pasteboard.clear", 1, R"({"ok":true,"result":"8"})"},
         "the pasteboard could not be cleared; nothing was pasted", true},
        {"the write refused", {"pasteboard.write", 1, refused}, "the files could not be put on the pasteboard; nothing was pasted", true},
        {"the count after the write unreadable", {"pasteboard.count", 1, refused},
         "the pasteboard cannot be read after the files were put on it; nothing was pasted", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopWorld world(readWorld("chat.json"));
        auto before = world.client().pasteboardItems().value();
        RelayDesktop relay(world.socket(), {c.rule});
        auto r = world.handrel({"bg-paste-files", "Chat", "/tmp/f"}, {{"MIRRAVEL_DESKTOP", relay.socket()}});
        EXPECT_EQ(relay.taken(), 1);
        EXPECT_EQ(r.json, (Json{{"error", c.error}, {"ok", false}})) << r.out;
        EXPECT_TRUE(keys(world).empty());
        EXPECT_TRUE(world.log("axAction").empty());
        EXPECT_EQ(composer(world), "");
        auto after = world.client().pasteboardItems().value();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.at(0).types, before.at(0).types);
        EXPECT_EQ(focusRecords(world), c.focusGiven ? (std::vector<bool>{true, false}) : std::vector<bool>{});
        if (!c.focusGiven) EXPECT_TRUE(world.log("pasteboardClear").empty());
    }
}

// The files went in, but the person's items could not be put back (the clear or the write of the restore
// refused): the run says so instead of succeeding with the files left on the pasteboard.
TEST(PasteFiles, APasteboardNotGivenBackIsNoSuccess) {
    const std::string refused = R"({"ok":false,"error":"not now"})";
    for (const RelayRule& rule : std::vector<RelayRule>{{"pasteboard.clear", 2, refused}, {"pasteboard.write", 2, refused}}) {
        SCOPED_TRACE(rule.op);
        DesktopWorld world(readWorld("chat.json"));
        RelayDesktop relay(world.socket(), {rule});
        auto r = world.handrel({"bg-paste-files", "Chat", "/tmp/f"}, {{"MIRRAVEL_DESKTOP", relay.socket()}});
        EXPECT_EQ(relay.taken(), 1);
        EXPECT_EQ(r.json, (Json{{"error", "the files were pasted, but the pasteboard could not be given back"}, {"ok", false}}))
            << r.out;
        EXPECT_EQ(composer(world), "file:///tmp/f");
        EXPECT_EQ(focusRecords(world), (std::vector<bool>{true, false}));
    }
}

TEST(PasteFiles, SomeoneElsesCopyWins) {
    DesktopWorld world(readWorld("chat.json"));
    // The person copies right after the chat took the paste: their copy stays.
    world.set("copyAfterPaste", "copied by the person");
    auto r = world.handrel({"bg-paste-files", "Chat", "/tmp/f"});
    EXPECT_EQ(r.json["ok"], true);
    auto after = world.client().pasteboardItems().value();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].types.at(0).second, "copied by the person");
}

// The tag handed over marks every posted event; without one nothing is marked. It never shows in a reply, nor in
// the desktop's event log on disk, which says only that an event carried one (the watchers passing tagged
// events by is in the watchers' tests).
TEST(OwnEventTag, ComesFromTheEnvironmentOnly) {
    DesktopWorld world(readWorld("chat.json"));
    auto r = world.handrel({"bg-key", "Chat", "x"}, {{"MIRRAVEL_EVENT_TAG", "9876543210123"}});
    EXPECT_EQ(r.out.find("9876543210123"), std::string::npos);
    EXPECT_FALSE(world.log("input").empty());
    for (const auto& e : world.log("input")) EXPECT_EQ(e["event"]["fields"], Json::array({Json::array({42, "tag"})}));
    EXPECT_EQ(platform::base::readFile(world.logPath()).value_or("").find("9876543210123"), std::string::npos);
    for (const char* bad : {"", "0", "abc", "-5", "99999999999999999999999", "1e5"}) {
        DesktopWorld plain(readWorld("chat.json"));
        plain.handrel({"bg-key", "Chat", "x"}, {{"MIRRAVEL_EVENT_TAG", bad}});
        for (const auto& e : plain.log("input")) EXPECT_FALSE(e["event"].contains("fields")) << bad;
    }
}

}  // namespace
