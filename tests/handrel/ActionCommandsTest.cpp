// The commands that press, focus, set, insert, reveal and walk menus, end to end against the chat world.
#include <gtest/gtest.h>

#include "tests/handrel/support/DesktopWorld.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::readWorld;

namespace {

struct ActionCase {
    std::vector<std::string> args;
    int exit;
    Json expect;  // members the reply must have, with these values
};

void expectReplies(DesktopWorld& world, const std::vector<ActionCase>& cases) {
    for (const auto& c : cases) {
        auto r = world.handrel(c.args);
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        EXPECT_EQ(r.exit, c.exit) << what << r.out;
        ASSERT_TRUE(r.json.is_object()) << what << r.out << r.err;
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it)
            EXPECT_EQ(r.json[it.key()], it.value()) << what << " ." << it.key() << " in " << r.out;
    }
}

std::vector<std::string> pressedIds(DesktopWorld& world) {
    std::vector<std::string> ids;
    for (const auto& e : world.log("axAction")) ids.push_back(e.value("id", "") + ":" + e.value("action", ""));
    return ids;
}

Json value(DesktopWorld& world, const std::string& id, const std::string& attribute) {
    return world.call("test.value", Json{{"pid", 601}, {"id", id}, {"attribute", attribute}});
}

TEST(ActionCommands, PressAtAPointAndExactLabels) {
    DesktopWorld world(readWorld("chat.json"));
    expectReplies(world, {
        {{"ax-press", "Chat", "910", "120"}, 0, Json{{"ok", true}, {"axError", 0}}},
        {{"ax-press", "Chat", "105", "130"}, 1, Json{{"ok", false}, {"error", "no element"}}},
        {{"ax-press", "Chat", "970", "645"}, 0, Json{{"ok", false}, {"axError", -25204}}},  // the element refuses
        {{"ax-press-exact", "Chat", "Send"}, 1, Json{{"ok", false}, {"error", "2 elements labelled \"Send\""}}},
        {{"ax-press-exact", "Chat", " send "}, 1, Json{{"error", "2 elements labelled \" send \""}}},
        {{"ax-press-exact", "Chat", "Send", "last"}, 0, Json{{"ok", true}, {"matches", 2}}},
        {{"ax-press-exact", "Chat", "Send", "latest"}, 1,
         Json{{"error", "usage: ax-press-exact <app> <label> [only|last] [container label]"}}},
        {{"ax-press-exact", "Chat", "Send", "onyl"}, 1,
         Json{{"error", "usage: ax-press-exact <app> <label> [only|last] [container label]"}}},
        {{"ax-press-exact", "Chat", "Go", "only", "Twin"}, 1, Json{{"error", "the requested navigation container is not unique"}}},
        {{"ax-press-exact", "Chat", "Go", "only", "  "}, 1, Json{{"error", "empty navigation container"}}},
        {{"ax-press-exact", "Chat", "New", "only", "Sidebar"}, 0, Json{{"ok", true}, {"matches", 1}}},
        {{"ax-press-exact", "Chat", "Nothing"}, 1, Json{{"error", "no element labelled \"Nothing\""}}},
        {{"ax-press-exact", "Nobody", "Send"}, 1, Json{{"error", "app not running: Nobody"}}},
    });
    // The last one down the screen was pressed, the sidebar's New and not the toolbar's "New chat".
    EXPECT_EQ(pressedIds(world), (std::vector<std::string>{"send-top:AXPress", "refusing:AXPress", "send-bottom:AXPress",
                                                           "side-new:AXPress"}));
}

TEST(ActionCommands, MatchPressMatchAndFocus) {
    DesktopWorld world(readWorld("chat.json"));
    auto match = world.handrel({"ax-match", "Chat", "Send", "905", "645"});
    EXPECT_EQ(match.exit, 0);
    EXPECT_EQ(match.json["matchedBy"], "label");
    EXPECT_EQ(match.json["element"]["frame"]["y"], 640);
    EXPECT_FALSE(match.json.contains("axError"));
    auto hit = world.handrel({"ax-match", "Chat", "", "905", "645"});
    EXPECT_EQ(hit.json["matchedBy"], "hit");
    EXPECT_EQ(world.handrel({"ax-match", "Chat", "Nothing", "5000", "5000"}).json["error"], "no element");
    auto press = world.handrel({"ax-press-match", "Chat", "Send", "905", "645"});
    EXPECT_EQ(press.json["axError"], 0);
    EXPECT_EQ(press.json["ok"], true);
    EXPECT_EQ(pressedIds(world), std::vector<std::string>{"send-bottom:AXPress"});  // ax-match never presses
    auto focus = world.handrel({"ax-focus", "Chat", "Chat name", "1230", "160"});
    EXPECT_EQ(focus.exit, 0);
    EXPECT_EQ(focus.json["ok"], true);
    EXPECT_EQ(focus.json["matchedBy"], "label");
    platform::desktop::AXValue v;
    world.client().copyAttribute(platform::desktop::AXElement{601, ""}, "AXFocusedUIElement", v);
    EXPECT_EQ(v.element()->id, "sheet-field");
}

TEST(ActionCommands, SlidersDialogsAndDocuments) {
    DesktopWorld world(readWorld("chat.json"));
    const std::string approved = "Allow the agent to run rm -rf build?";
    expectReplies(world, {
        {{"ax-slider", "Chat", "Speed"}, 0, Json{{"ok", true}, {"value", 0.25}, {"min", 0}, {"max", 1}}},
        {{"ax-slider", "Chat", "Speed", "0.5"}, 0, Json{{"ok", true}, {"axError", 0}, {"value", 0.5}}},
        {{"ax-slider", "Chat", "Speed", "increment"}, 0, Json{{"value", 0.75}}},
        {{"ax-slider", "Chat", "Speed", "decrement"}, 0, Json{{"value", 0.5}}},
        {{"ax-slider", "Chat", "Speed", "fast"}, 1, Json{{"error", "not a number: fast"}}},
        {{"ax-slider", "Chat", "Speed", "nan"}, 1, Json{{"error", "not a number: nan"}}},
        {{"ax-slider", "Chat", "Volume"}, 1, Json{{"error", "0 sliders labelled \"Volume\""}}},
        {{"ax-modal-press", "Chat", approved, "Maybe"}, 1, Json{{"error", "0 buttons labelled \"Maybe\" in that dialog"}}},
        {{"ax-modal-press", "Chat", "Allow the agent to run rm?", "Allow"}, 1,
         Json{{"error", "0 dialogs read exactly the approved text"}}},
        {{"ax-modal-press", "Chat", approved, "Allow"}, 0, Json{{"ok", true}, {"axError", 0}, {"pressed", "Allow"}}},
        {{"ax-press-in-document", "Chat", "Conversation with Claude", "Copy"}, 1,
         Json{{"error", "the expected conversation has no unique button with that exact label"}}},
        {{"ax-press-in-document", "Chat", "Another conversation", "Stop"}, 1,
         Json{{"error", "the expected conversation document is not uniquely open"}}},
        {{"ax-press-in-document", "Chat", "Conversation with Claude", "Stop"}, 0,
         Json{{"ok", true}, {"pressed", "Stop"}, {"document", "Conversation with Claude"}, {"axError", 0}}},
    });
    // A dialog count other than one lists the open dialogs, the modal window and the sheet.
    auto none = world.handrel({"ax-modal-press", "Chat", "nothing reads this", "OK"});
    ASSERT_EQ(none.json["modals"].size(), 2u);
    EXPECT_EQ(none.json["modals"][0]["text"], approved);  // its static texts; the buttons are listed apart
    EXPECT_EQ(none.json["modals"][0]["buttons"], Json::array({"Allow", "Deny"}));
    EXPECT_EQ(none.json["modals"][1]["role"], "AXSheet");
    EXPECT_EQ(pressedIds(world), (std::vector<std::string>{"speed:AXIncrement", "speed:AXDecrement", "ask-allow:AXPress",
                                                           "doc-stop:AXPress"}));
}

TEST(ActionCommands, PressChildHoversTheRowFirst) {
    DesktopWorld world(readWorld("chat.json"));
    expectReplies(world, {
        {{"ax-press-child", "Chat", "Session alpha", "last"}, 0, Json{{"ok", true}, {"pressed", "Rename"}, {"axError", 0}}},
        {{"ax-press-child", "Chat", "session  ALPHA", "archive"}, 0, Json{{"pressed", "Archive"}}},
        {{"ax-press-child", "Chat", "Session alpha", "Delete"}, 1,
         Json{{"error", "row has no control \"Delete\""}, {"controls", Json::array({"Archive", "Rename"})}}},
        {{"ax-press-child", "Chat", "Session alpha", "Archive", "AXCell"}, 1,
         Json{{"error", "row matching \"Session alpha\" is not a AXCell"}}},
        {{"ax-press-child", "Chat", "Nobody here", "last"}, 1, Json{{"error", "no row matching \"Nobody here\""}}},
    });
    auto pressed = world.handrel({"ax-press-child", "Chat", "Session alpha", "Rename", "AXRow"});
    EXPECT_EQ(pressed.json["row"]["label"], "Session alpha");
    EXPECT_FALSE(pressed.json.contains("element"));
    // Each press came after a background pointer move to the row's centre, inside its window.
    auto inputs = world.log("input");
    ASSERT_GE(inputs.size(), 3u);
    EXPECT_EQ(inputs[0]["pid"], 601);
    EXPECT_EQ(inputs[0]["event"]["type"], 5);
    EXPECT_EQ(inputs[0]["event"]["location"], (Json{{"x", 200.0}, {"y", 165.0}}));
    // Without the private pointer functions the hover cannot happen, and nothing is pressed.
    world.set("privateFunctions", Json::array({"GetFrontProcess", "GetProcessPID"}));
    auto refused = world.handrel({"ax-press-child", "Chat", "Session alpha", "last"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(refused.json["error"], "private background pointer functions are missing on this macOS");
}

TEST(ActionCommands, SetValueRevealAndMenus) {
    DesktopWorld world(readWorld("chat.json"));
    expectReplies(world, {
        {{"ax-set-value", "Chat", "600", "650", "hi there"}, 0, Json{{"ok", true}, {"axError", 0}}},
        {{"ax-set-value", "Chat", "1040", "645", "x"}, 0, Json{{"ok", false}, {"axError", -25205}}},
        {{"ax-set-value", "Chat", "5000", "5000", "x"}, 1, Json{{"error", "no element"}}},
        {{"reveal", "Notes"}, 0, Json{{"ok", true}, {"did", Json::array({"unhid", "unminimized \"Notes\""})}, {"windows", 1}}},
        {{"reveal", "Notes"}, 0, Json{{"did", Json::array()}}},
        {{"reveal", "Chat"}, 0, Json{{"ok", true}, {"did", Json::array()}, {"windows", 3}}},
        {{"reveal", "Nobody"}, 0, Json{{"ok", false}, {"error", "app not running"}}},
        {{"ax-menu", "Chat", "File", "Open..."}, 0, Json{{"ok", true}, {"pressed", "File > Open…"}, {"axError", 0}}},
        {{"ax-menu", "Chat", " file ", "EXPORT…"}, 0, Json{{"pressed", "File > Export..."}}},
        {{"ax-menu", "Chat", "Edit", "Copy"}, 0, Json{{"pressed", "Edit > Copy"}}},  // exact beats the earlier prefix
        {{"ax-menu", "Chat", "Ed", "Find", "Find Next"}, 0, Json{{"pressed", "Edit > Find > Find Next"}}},
        {{"ax-menu", "Chat", "Edit", "Paste"}, 0, Json{{"ok", false}, {"error", "menu item Edit > Paste is disabled"}}},
        {{"ax-menu", "Chat", "Edit", "Nope"}, 0,
         Json{{"ok", false}, {"error", "no menu item \"Nope\" under Edit; available: copy | paste | copy style | find"}}},
        {{"ax-menu", "Chat", "Copy"}, 0,
         Json{{"error", "no menu item \"Copy\" under the menu bar; available: apple | file | edit"}}},
        // A title that says nothing names no item; as a prefix it would press the first one.
        {{"ax-menu", "Chat", ""}, 0, Json{{"ok", false}, {"error", "no menu item \"\" under the menu bar; available: apple | file | edit"}}},
        {{"ax-menu", "Chat", "Edit", "   "}, 0,
         Json{{"ok", false}, {"error", "no menu item \"   \" under Edit; available: copy | paste | copy style | find"}}},
        {{"ax-menu", "Chat", "File", "\u2026"}, 0, Json{{"ok", false}}},
        {{"ax-menu", "Chat", "File", " ... "}, 0, Json{{"ok", false}}},
    });
    EXPECT_EQ(value(world, "composer", "AXValue"), "hi there");
    EXPECT_EQ(world.call("test.value", Json{{"pid", 602}, {"id", "n1"}, {"attribute", "AXMinimized"}}), false);
    EXPECT_EQ(pressedIds(world), (std::vector<std::string>{"m-open:AXPress", "m-export:AXPress", "m-copy:AXPress",
                                                           "m-find-next:AXPress"}));
}

TEST(TextInsertion, ModesOwnershipAndLanding) {
    DesktopWorld world(readWorld("chat.json"));
    auto insert = [&](const std::string& mode, const std::string& text, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"ax-insert", "Chat", "Reply to Claude", "600", "650", mode, text};
        args.insert(args.end(), extra.begin(), extra.end());
        return world.handrel(args);
    };
    auto set = [&](const std::string& id, const Json& attributes) {
        world.call("test.element", Json{{"pid", 601}, {"id", id}, {"set", attributes}});
    };
    auto r = insert("message", "Hello there");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(r.json["method"], "value");
    EXPECT_EQ(r.json["before"], "");
    r = insert("end", " again");
    EXPECT_EQ(r.json["method"], "selectedText");
    EXPECT_EQ(r.json["before"], "Hello there");
    r = insert("new_line", "B");
    EXPECT_EQ(value(world, "composer", "AXValue"), "Hello there again\nB");
    set("composer", Json{{"AXValue", "A\n"}});
    r = insert("new_line", "B");
    EXPECT_EQ(value(world, "composer", "AXValue"), "A\nB");
    // The person's draft is never replaced, unless this run wrote it (white space aside).
    set("composer", Json{{"AXValue", "draft by the person"}});
    r = insert("replace", "mine");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.json["refused"], true);
    EXPECT_EQ(r.json["error"], "the field already holds content that was not written in this run; replace would destroy it");
    EXPECT_EQ(value(world, "composer", "AXValue"), "draft by the person");
    r = insert("replace", "mine", {"[\"draft  by\\nthe person\"]"});
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(value(world, "composer", "AXValue"), "mine");
    r = insert("replace", "again", {"not json"});  // no owned texts: refused again
    EXPECT_EQ(r.json["refused"], true);
    // A field that shows only its placeholder counts as empty.
    set("composer", Json{{"AXValue", "Reply to Claude"}});
    EXPECT_EQ(insert("replace", "fresh").json["ok"], true);
    // The caret: a selection past the end is clamped to the text.
    set("composer", Json{{"AXValue", "abcdef"}, {"AXSelectedTextRange", Json{{"location", 2}, {"length", 100}}}});
    EXPECT_EQ(insert("caret", "X").json["ok"], true);
    EXPECT_EQ(value(world, "composer", "AXValue"), "abX");
    // A field inside a sheet is transient: a replace goes ahead over the person's text.
    r = world.handrel({"ax-insert", "Chat", "Chat name", "1230", "160", "replace", "Renamed"});
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(r.json["before"], "typed by the person");
    // A field that takes neither a selection nor a value.
    r = world.handrel({"ax-insert", "Chat", "Locked", "1040", "645", "end", "x"});
    EXPECT_EQ(r.json["ok"], false);
    EXPECT_EQ(r.json["method"], "none");
    EXPECT_EQ(r.json["error"], "text did not land in the field (value after write does not match)");
    r = world.handrel({"ax-insert", "Chat", "Nope", "5000", "5000", "end", "x"});
    EXPECT_EQ(r.json, (Json{{"error", "no text input matches \"Nope\" there"}, {"ok", false}}));
    // What stood in the field before is cut to 20000 characters.
    set("composer", Json{{"AXValue", std::string(25000, 'q')}});
    r = insert("end", "!");
    EXPECT_EQ(r.json["before"].get<std::string>().size(), 20000u);
}

}  // namespace
