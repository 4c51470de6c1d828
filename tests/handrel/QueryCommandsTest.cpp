// The commands that only look, end to end against the editor world.
#include <gtest/gtest.h>

#include "handrel/ReplyJson.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::readWorld;

namespace {

class QueryCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world = new DesktopWorld(readWorld("editor.json")); }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }
    static Json ok(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        auto r = world->handrel(args, env);
        EXPECT_EQ(r.exit, 0) << r.out << r.err;
        EXPECT_EQ(r.json.value("ok", false), true) << r.out;
        return r.json;
    }
    static DesktopWorld* world;
};
DesktopWorld* QueryCommands::world = nullptr;

Json frame(double x, double y, double w, double h) { return Json{{"height", h}, {"width", w}, {"x", x}, {"y", y}}; }

TEST_F(QueryCommands, SceneSessionPermissions) {
    auto scene = ok({"scene"});
    EXPECT_EQ(scene, (Json{{"bundleId", "com.example.editor"}, {"ok", true}, {"pid", 501}, {"x", 321.5}, {"y", 48}}));
    auto session = ok({"session"});
    EXPECT_EQ(session["locked"], false);
    EXPECT_EQ(session["onConsole"], true);
}

TEST_F(QueryCommands, SceneAndSessionWithoutAFrontAppOrKeys) {
    DesktopWorld bare(Json{{"apps", Json::array()}, {"session", Json{{"CGSSessionScreenIsLocked", true}}}});
    auto scene = bare.handrel({"scene"});
    EXPECT_EQ(scene.out, "{\"bundleId\":\"\",\"ok\":true,\"pid\":0,\"x\":0,\"y\":0}\n");
    auto session = bare.handrel({"session"});
    EXPECT_EQ(session.out, "{\"locked\":true,\"ok\":true,\"onConsole\":true}\n");
    bare.set("session", nullptr);
    EXPECT_EQ(bare.handrel({"session"}).out, "{\"locked\":false,\"ok\":true,\"onConsole\":true}\n");
}

TEST_F(QueryCommands, PermissionsFollowTheWorldsGrants) {
    DesktopWorld denied(Json{{"permissions", Json{{"accessibility", true}, {"byProgram", Json{{"handrel", Json{{"accessibility", false}}}}}}}});
    EXPECT_EQ(denied.handrel({"permissions"}).out, "{\"accessibility\":false,\"ok\":true,\"screenRecording\":true}\n");
    denied.set("permissions", Json{{"screenRecording", false}});
    EXPECT_EQ(denied.handrel({"permissions"}).out, "{\"accessibility\":true,\"ok\":true,\"screenRecording\":false}\n");
}

TEST_F(QueryCommands, WindowsOfAnApplication) {
    auto r = world->handrel({"windows", "Editor"});
    // Too small, off-screen and other owners' windows are left out; "/" is escaped and Chinese written raw.
    EXPECT_EQ(r.out,
              "{\"active\":true,\"bundleId\":\"com.example.editor\",\"name\":\"Editor\",\"ok\":true,\"pid\":501,"
              "\"running\":true,\"windows\":["
              "{\"height\":600,\"id\":10,\"layer\":0,\"title\":\"main.ts — Project\",\"width\":800,\"x\":0,\"y\":0},"
              "{\"height\":300,\"id\":11,\"layer\":0,\"title\":\"Settings\",\"width\":300,\"x\":900,\"y\":0},"
              "{\"height\":100.5,\"id\":14,\"layer\":25,\"title\":\"a\\/b — 项目\",\"width\":100,\"x\":1200,\"y\":0}]}\n");
    auto other = ok({"windows", "Other"});
    EXPECT_EQ(other["active"], false);
    ASSERT_EQ(other["windows"].size(), 2u);
    EXPECT_EQ(other["windows"][1]["title"], "");  // no name on the server
    EXPECT_EQ(ok({"windows", "Nobody"}), (Json{{"ok", true}, {"running", false}, {"windows", Json::array()}}));
    auto noBundle = ok({"windows", "pid:503"});
    EXPECT_EQ(noBundle["bundleId"], "");
    EXPECT_EQ(noBundle["name"], "pid:999");
    // The window scope filters by name; a window without a name is out of scope.
    auto scoped = ok({"windows", "Editor"}, {{"TK_WINDOW", "PROJECT"}});
    ASSERT_EQ(scoped["windows"].size(), 1u);
    EXPECT_EQ(scoped["windows"][0]["id"], 10);
    auto overlay = ok({"windows", "Other"}, {{"TK_WINDOW", "overlay"}});
    ASSERT_EQ(overlay["windows"].size(), 1u);
    EXPECT_EQ(overlay["windows"][0]["id"], 15);
}

TEST_F(QueryCommands, WindowNamesAreWithheldWithoutScreenRecording) {
    DesktopWorld denied(readWorld("editor.json"));
    denied.set("permissions", Json{{"screenRecording", false}});
    auto r = denied.handrel({"windows", "Editor"});
    ASSERT_EQ(r.json["windows"].size(), 3u);
    EXPECT_EQ(r.json["windows"][0]["title"], "");
}

TEST_F(QueryCommands, FindTextCountsAndFirstFrames) {
    auto r = ok({"ax-find-text", "Editor", "Send", "Save", "nowhere", "Send message", "Send"});
    // "Send" is the button (title, then description joined) and its static text; "Send message" spans two attributes.
    EXPECT_EQ(r["counts"], (Json{{"Save", 3}, {"Send", 2}, {"Send message", 1}, {"nowhere", 0}}));
    EXPECT_EQ(r["frames"]["Send message"], frame(10, 10, 60, 20));
    // The plain walk takes the last child first: the sheet's "Don't Save" comes before its "Save", and its
    // "Save changes?" counts without a frame of its own.
    EXPECT_EQ(r["frames"]["Save"], frame(180, 250, 80, 20));
    EXPECT_FALSE(r["frames"].contains("nowhere"));
}

TEST_F(QueryCommands, TextsAtAPointSkipLargeContainersAndCutLongTexts) {
    auto r = ok({"ax-texts-at", "Editor", "20", "15"});
    // The window and the toolbar are too large; the button's texts joined, then its static text.
    EXPECT_EQ(r["texts"], (Json::array({"Send message now", "Send"})));
    auto cut = ok({"ax-texts-at", "Editor", "150", "15"});
    ASSERT_EQ(cut["texts"].size(), 1u);
    EXPECT_EQ(cut["texts"][0], std::string(200, 'L'));
    EXPECT_TRUE(ok({"ax-texts-at", "Editor", "5000", "5000"})["texts"].empty());
}

TEST_F(QueryCommands, ElementAtAPointClimbsToTheActionableElement) {
    auto r = ok({"ax-at", "Editor", "20", "15"});  // hits the static text inside the button
    EXPECT_EQ(r["element"], (Json{{"frame", frame(10, 10, 60, 20)}, {"label", "Send"}, {"role", "AXButton"}}));
    EXPECT_TRUE(ok({"ax-at", "Editor", "700", "500"})["element"].is_null());   // only the window
    // A coordinate that is no finite number is a usage error, as it is for the capture commands.
    auto bad = world->handrel({"ax-at", "Editor", "nan", "1"});
    EXPECT_EQ(bad.exit, 1) << bad.out;
    EXPECT_EQ(bad.json.value("error", ""), "missing numeric arg 3") << bad.out;
    // With a scope the element must lie in a window inside it.
    EXPECT_TRUE(ok({"ax-at", "Editor", "20", "15"}, {{"TK_WINDOW", "settings"}})["element"].is_null());
    EXPECT_FALSE(ok({"ax-at", "Editor", "1010", "205"}, {{"TK_WINDOW", "settings"}})["element"].is_null());
}

TEST_F(QueryCommands, TextFieldRecordCarriesTheComposerText) {
    auto r = ok({"ax-at", "Editor", "20", "460"});
    const Json& e = r["element"];
    EXPECT_EQ(e["role"], "AXTextField");
    EXPECT_EQ(e["label"], "Message");
    EXPECT_EQ(e["textValueComplete"], true);
    EXPECT_EQ(e["textValue"], e["value"]);
}

TEST_F(QueryCommands, PopupItemsWithTheirTexts) {
    auto r = ok({"ax-popup-items", "Editor"});
    ASSERT_EQ(r["items"].size(), 2u);
    EXPECT_EQ(r["items"][0]["label"], "Copy");
    EXPECT_EQ(r["items"][0]["texts"], (Json::array({"Copy", "⌘C"})));
    EXPECT_EQ(r["items"][1]["texts"], Json::array());
    DesktopWorld bare(Json{{"apps", Json::array({Json{{"pid", 7}, {"name", "Bare"}}})}});
    EXPECT_EQ(bare.handrel({"ax-popup-items", "Bare"}).out, "{\"items\":[],\"ok\":true}\n");
}

TEST_F(QueryCommands, MenuBarLeavesOutAppleAndUntitledMenus) {
    EXPECT_EQ(ok({"ax-menubar", "Editor"})["menus"], (Json::array({"File", "Edit"})));
    EXPECT_EQ(ok({"ax-menubar", "Other"})["menus"], Json::array());
}

TEST_F(QueryCommands, ListOfActionableElements) {
    auto r = ok({"ax-list", "Editor"});
    std::vector<std::string> labels;
    for (const auto& e : r["elements"]) labels.push_back(e["label"].get<std::string>());
    // The last window first, each in document order; the untitled sheet button has no label at all; the
    // disabled item is marked.
    EXPECT_EQ(labels, (std::vector<std::string>{"OK", "Send", "Message", "Copy", "Paste", "Save", "Don't Save", ""}));
    EXPECT_EQ(r["elements"][4]["disabled"], true);
    EXPECT_FALSE(r["elements"][0].contains("disabled"));
}

TEST_F(QueryCommands, DumpInDocumentOrderWithDepthsSubrolesAndNumberTexts) {
    auto r = ok({"ax-dump", "Editor"});
    const Json& e = r["elements"];
    ASSERT_GE(e.size(), 7u);
    // The last window first, each window's tree in document order.
    EXPECT_EQ(e[0]["label"], "Settings");
    EXPECT_EQ(e[0]["depth"], 0);
    EXPECT_EQ(e[1]["role"], "AXStaticText");
    EXPECT_EQ(e[2]["label"], "OK");
    EXPECT_EQ(e[3]["label"], "main.ts — Project");
    EXPECT_EQ(e[4]["role"], "AXToolbar");
    EXPECT_EQ(e[5]["label"], "Send");
    EXPECT_EQ(e[6]["depth"], 3);  // the button's static text
    bool sawSlider = false, sawCount = false, sawDialog = false;
    for (const auto& x : e) {
        if (x["role"] == "AXSlider") {
            sawSlider = true;
            EXPECT_EQ(x["value"], "0.5");
            EXPECT_EQ(x["subrole"], "AXVolume");
        }
        if (x["role"] == "AXValueIndicator") {
            sawCount = true;
            EXPECT_EQ(x["value"], "3");
        }
        if (x.value("subrole", "") == "AXDialog") sawDialog = true;
    }
    EXPECT_TRUE(sawSlider && sawCount && sawDialog);
}

// The dump is written as the walk goes, by the reply writer's own rules: keys sorted, "/" and control characters
// escaped, other characters as they are, numbers in their shortest form, a number value as its text, a text
// field's composer text. Byte for byte what the writer makes of the records, as the kernel reads them.
TEST_F(QueryCommands, DumpBytesAreTheReplyWritersOwn) {
    DesktopWorld odd(readWorld("odd-texts.json"));
    auto r = odd.handrel({"ax-dump", "Odd"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.line(), mv::encodeReply(r.json));
    EXPECT_EQ(r.line(),
              "{\"elements\":[{\"depth\":0,\"frame\":{\"height\":1e-07,\"width\":1e+300,\"x\":0.5,\"y\":-3.25},\"la"
              "bel\":\"a\\/b \\\"q\\\" \\\\ \\u0001\\u001f\u202e\\t\\n\",\"role\":\"AXWindow\"},{\"depth\":1,\"labe"
              "l\":\"d\\/e\",\"role\":\"AXTextArea\",\"textValue\":\"line1\\nline2\\/\U0001f600\",\"textValueComple"
              "te\":true,\"value\":\"x\\/y\"},{\"depth\":2,\"label\":\"\",\"role\":\"AXStaticText\",\"value\":\"lin"
              "e1\"},{\"depth\":2,\"label\":\"\",\"role\":\"AXStaticText\",\"value\":\"line2\\/\U0001f600\"},{\"dep"
              "th\":1,\"label\":\"\",\"role\":\"AXTextField\",\"textValue\":\"\",\"textValueComplete\":false,\"valu"
              "e\":\"v\"},{\"depth\":2,\"label\":\"\",\"role\":\"AXTextField\"},{\"depth\":1,\"label\":\"h\",\"role"
              "\":\"AXSlider\",\"subrole\":\"s\\/r\",\"value\":\"0.1\"},{\"depth\":1,\"label\":\"p\",\"role\":\"AXS"
              "lider\",\"value\":\"12345678901234\"},{\"depth\":1,\"label\":\"t\",\"role\":\"AXGroup\"},{\"depth\":"
              "1,\"label\":\"\",\"role\":\"AXGroup\"},{\"depth\":1,\"frame\":{\"height\":4,\"width\":3,\"x\":1,\"y"
              "\":2},\"label\":\"\",\"role\":\"\"},{\"depth\":1,\"label\":\"\",\"role\":\"AXCheckBox\",\"value\":\""
              "-0.0\"},{\"depth\":1,\"label\":\"\u00e4\u4e2d\u6587\",\"role\":\"AXCell\",\"value\":\"1.5e-08\"}],\""
              "ok\":true}");
}

TEST_F(QueryCommands, DumpStopsAtFourThousandEntries) {
    Json many = Json::array();
    for (int i = 0; i < 4100; ++i) many.push_back(Json{{"role", "AXStaticText"}, {"value", "t"}});
    Json w = Json{{"apps", Json::array({Json{{"pid", 9}, {"name", "Big"}, {"windows", Json::array({Json{{"role", "AXWindow"}, {"children", many}}})}}})}};
    DesktopWorld big(w);
    auto r = big.handrel({"ax-dump", "Big"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.json["elements"].size(), 4000u);
}

TEST_F(QueryCommands, ModalsFoundAtTheTopAndInsideWindows) {
    auto r = ok({"ax-modal", "Editor"});
    ASSERT_EQ(r["modals"].size(), 2u);
    // The windows are taken last first: the modal dialog window, then the sheet inside the document window.
    const Json& dialog = r["modals"][0];
    EXPECT_EQ(dialog["subrole"], "AXDialog");
    EXPECT_EQ(dialog["text"], "Apply settings/now");
    EXPECT_EQ(dialog["buttons"], Json::array({"OK"}));
    EXPECT_FALSE(dialog.contains("value"));
    const Json& sheet = r["modals"][1];
    EXPECT_EQ(sheet["role"], "AXSheet");
    EXPECT_EQ(sheet["subrole"], "");
    EXPECT_EQ(sheet["text"], "Save changes?");
    EXPECT_EQ(sheet["buttons"], (Json::array({"Save", "Don't Save"})));
}

TEST_F(QueryCommands, FocusedTextInput) {
    auto r = ok({"ax-focused", "Editor"});
    const Json& e = r["element"];
    EXPECT_EQ(e["length"], 300);
    std::string accents;
    for (int i = 0; i < 120; ++i) accents += "é";
    EXPECT_EQ(e["tail"], accents);
    EXPECT_EQ(e["caret"], 10);
    EXPECT_EQ(e["selected"], 4);
    EXPECT_EQ(e["value"].get<std::string>().size(), 180u + 240u);
    EXPECT_TRUE(ok({"ax-focused", "Other"})["element"].is_null());
}

TEST_F(QueryCommands, FocusedInputOutsideTheScopeIsSearchedInside) {
    Json w = readWorld("editor.json");
    Json& settings = w["apps"][0]["windows"][1];
    settings["children"].push_back(Json{{"id", "f2"}, {"role", "AXTextArea"}, {"value", "in scope"}, {"focused", true}});
    DesktopWorld scoped(w);
    auto r = scoped.handrel({"ax-focused", "Editor"}, {{"TK_WINDOW", "settings"}});
    EXPECT_EQ(r.json["element"]["value"], "in scope");
    // Two focused candidates: none is taken.
    scoped.call("test.element", Json{{"pid", 501}, {"id", "ok"}, {"set", Json{{"AXEditable", true}, {"AXFocused", true}}}});
    EXPECT_TRUE(scoped.handrel({"ax-focused", "Editor"}, {{"TK_WINDOW", "settings"}}).json["element"].is_null());
}

TEST_F(QueryCommands, AccessibilityCommandsSwitchOnTheHostsTree) {
    DesktopWorld fresh(readWorld("editor.json"));
    fresh.handrel({"ax-list", "Editor"});
    auto writes = fresh.log("axWrite");
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0]["attribute"], "AXManualAccessibility");
    EXPECT_EQ(writes[1]["attribute"], "AXEnhancedUserInterface");
    EXPECT_EQ(writes[0]["value"], true);
    EXPECT_EQ(writes[0]["pid"], 501);
}

}  // namespace
