// The accessibility building blocks and background pointer motion, in process on a world of their own.
#include <gtest/gtest.h>

#include "handrel/Elements.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/MenusAndModals.hpp"
#include "handrel/Sky.hpp"
#include "handrel/TextRoutines.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

using platform::base::Json;
using namespace platform::desktop;

namespace {

// Installs an in-process desktop and a sleeper that only records the pauses.
class Elements : public ::testing::Test {
protected:
    void SetUp() override { install(testing_desktop::readWorld("editor.json")); }
    void TearDown() override {
        Desktop::setShared(nullptr);
        mv::handrelState().sleeper = nullptr;
        mv::handrelState().windowScope.reset();
    }
    void install(const Json& world) {
        Desktop::setShared(localDesktop(world));
        mv::Sky::forgetBindings();
        mv::setUpHandrelState({"handrel", "test"});
        pauses.clear();
        mv::handrelState().sleeper = [this](int ms) { pauses.push_back(ms); };
    }
    std::vector<Json> log(const std::string& kind) {
        std::vector<Json> out;
        const Json all = Desktop::shared().call("test.log", Json::object()).value_or(Json::array());
        for (const auto& e : all) {
            if (e["kind"] == kind) out.push_back(e);
        }
        return out;
    }
    std::vector<int> pauses;
};

TEST_F(Elements, VisibleTextOfASubtree) {
    AXElement sheet{501, "sheet"};
    EXPECT_EQ(mv::axText(sheet), "Save changes?");
    AXElement text{501, "sendText"};
    EXPECT_EQ(mv::axText(text, 1), "Send");
    EXPECT_EQ(mv::axText(text, 0), "");
    EXPECT_EQ(mv::axText(text, -3), "");
    EXPECT_EQ(mv::axText(AXElement{501, "long"}, 40, 120), std::string(120, 'L'));
    EXPECT_EQ(mv::axText(AXElement{501, "item1"}), "Copy ⌘C");
}

TEST_F(Elements, LabelsAndNormalisedLabels) {
    EXPECT_EQ(mv::normalizedLabel("  Send\n  Message "), "send message");
    EXPECT_EQ(mv::normalizedLabel("\u3000ÄBC\u00A0d"), "äbc d");
    EXPECT_EQ(mv::squashed(" \n\t "), "");
    EXPECT_EQ(mv::roleName("AXStaticText"), "statictext");
    EXPECT_EQ(mv::roleName("Custom"), "custom");
    EXPECT_EQ(mv::axLabel(AXElement{501, "field"}), "Message");  // no title or description: the placeholder
    Desktop::shared().call("test.element", Json{{"pid", 501}, {"id", "send"}, {"set", Json{{"AXTitle", ""}}}});
    EXPECT_EQ(mv::axLabel(AXElement{501, "send"}), "message now");
    EXPECT_EQ(mv::axLabel(AXElement{501, "sendText"}), "");
}

TEST_F(Elements, WindowsOfAProcessAndTheWindowUnderAPoint) {
    auto list = mv::windows(501);
    std::vector<int> ids;
    for (const auto& w : list) ids.push_back(w["id"]);
    EXPECT_EQ(ids, (std::vector<int>{10, 11, 14}));  // the 30-point palette and the off-screen window are left out
    auto hit = mv::windowAt(501, Point{1000, 10});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->number, 11u);
    EXPECT_EQ(mv::windowAt(502, Point{10, 10})->number, 16u);  // the layer-1000 overlay above it is skipped
    EXPECT_FALSE(mv::windowAt(501, Point{5000, 5000}).has_value());
    mv::handrelState().windowScope = "project";
    EXPECT_FALSE(mv::windowAt(501, Point{1000, 10}).has_value());   // "Settings" is out of scope
    EXPECT_EQ(mv::windowAt(502, Point{10, 10})->number, 16u);       // a window without a name always passes
}

TEST_F(Elements, FocusedInputFoundBySearchWhenTheFocusIsOutOfScope) {
    EXPECT_EQ(mv::axFocused("Editor")->id, "field");
    mv::handrelState().windowScope = "settings";
    EXPECT_FALSE(mv::axFocused("Editor").has_value());  // no focused input inside the scope
}

TEST_F(Elements, ComposerTextLimits) {
    auto c = mv::axComposerText(AXElement{501, "field"});
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(mv::utf16Length(c.text), 300);
    // A nested text field makes the composer unreadable.
    Json w = testing_desktop::readWorld("editor.json");
    Json& field = w["apps"][0]["windows"][0]["children"][1];
    field["children"].push_back(Json{{"role", "AXTextField"}});
    install(w);
    EXPECT_FALSE(mv::axComposerText(AXElement{501, "field"}).complete);
    // 4096 empty groups are more than the walk looks at.
    Json groups = Json::array();
    for (int i = 0; i < 4096; ++i) groups.push_back(Json{{"role", "AXGroup"}});
    field["children"] = groups;
    install(w);
    auto big = mv::axComposerText(AXElement{501, "field"});
    EXPECT_FALSE(big.complete);
    EXPECT_EQ(big.text, "");
}

TEST_F(Elements, ScrollReachesTheBackgroundWindowAndTheFocusIsHandedBack) {
    Desktop::shared().call("test.set", Json{{"key", "front"}, {"value", 502}});
    auto app = *mv::runningApp("Editor");
    auto failure = mv::backgroundMotion(app, mv::WindowHit{10, Rect{0, 0, 800, 600}}, Point{100, 50}, std::nullopt,
                                        mv::ScrollAmount{0, 3});
    EXPECT_FALSE(failure.has_value());
    auto inputs = log("input");
    ASSERT_EQ(inputs.size(), 1u);
    const Json& e = inputs[0]["event"];
    EXPECT_EQ(inputs[0]["route"], "public");
    EXPECT_EQ(inputs[0]["pid"], 501);
    EXPECT_EQ(e["type"], eventType::scrollWheel);
    EXPECT_EQ(e["wheel1"], 3);
    EXPECT_EQ(e["wheel2"], 0);
    EXPECT_EQ(e["units"], "lines");
    EXPECT_EQ(e["windowLocation"], (Json{{"x", 100.0}, {"y", 50.0}}));
    std::map<int, int64_t> fields;
    for (const auto& f : e["fields"]) fields[f[0].get<int>()] = f[1].get<int64_t>();
    EXPECT_EQ(fields[40], 501);
    EXPECT_EQ(fields[51], 10);
    EXPECT_EQ(fields[91], 10);
    EXPECT_EQ(fields[92], 10);
    EXPECT_EQ(fields.count(42), 0u);  // no tag was handed over: nothing is marked as our own
    EXPECT_LT(fields[58], 1000000000);
    auto focus = log("focusRecord");
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0]["focus"], true);
    EXPECT_EQ(focus[1]["focus"], false);
    EXPECT_TRUE(log("activate").empty());
    EXPECT_EQ(pauses, (std::vector<int>{40, 12, 50, 40}));  // focus, post, hand-back wait, focus away
}

TEST_F(Elements, MotionRefusalsAndTheForegroundKeepsItsFocus) {
    auto app = *mv::runningApp("Editor");
    mv::WindowHit win{10, Rect{0, 0, 800, 600}};
    EXPECT_EQ(mv::backgroundMotion(app, win, Point{1, 1}, Point{5, 5}, std::nullopt),
              "AppKit background drag is unsupported: native delivery raises the target window");
    // In the foreground: a move goes out privately at the screen point, and no focus is taken.
    EXPECT_FALSE(mv::backgroundMotion(app, win, Point{30, 40}, std::nullopt, std::nullopt).has_value());
    auto inputs = log("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]["route"], "private");
    EXPECT_EQ(inputs[0]["event"]["windowLocation"], (Json{{"x", 30.0}, {"y", 40.0}}));
    EXPECT_TRUE(log("focusRecord").empty());
    // The session locks: the event is withheld and remembered.
    Desktop::shared().call("test.set", Json{{"key", "session"}, {"value", Json{{"CGSSessionScreenIsLocked", true}}}});
    EXPECT_FALSE(mv::backgroundMotion(app, win, Point{30, 40}, std::nullopt, std::nullopt).has_value());
    EXPECT_EQ(log("input").size(), 1u);
    EXPECT_TRUE(mv::handrelState().droppedWhileLocked);
    // Without the private pointer functions nothing is sent.
    Json bare = testing_desktop::readWorld("editor.json");
    bare["privateFunctions"] = Json::array();
    install(bare);
    EXPECT_EQ(mv::backgroundMotion(app, win, Point{30, 40}, std::nullopt, std::nullopt),
              "private background pointer functions are missing on this macOS");
}

TEST_F(Elements, ChromiumIsKnownByItsFrameworkResources) {
    char tmpl[] = "/tmp/mv-chromium-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    platform::base::makeDirs(dir + "/Plain.app/Contents/Frameworks/Other.framework/Resources");
    platform::base::makeDirs(dir + "/Chrome.app/Contents/Frameworks/Chrome Framework.framework/Resources");
    platform::base::writeAtomic(dir + "/Chrome.app/Contents/Frameworks/Chrome Framework.framework/Resources/chrome_100_percent.pak", "x");
    RunningApp plain, chrome, nowhere;
    plain.bundlePath = dir + "/Plain.app";
    chrome.bundlePath = dir + "/Chrome.app";
    EXPECT_FALSE(mv::isChromium(plain));
    EXPECT_TRUE(mv::isChromium(chrome));
    EXPECT_FALSE(mv::isChromium(nowhere));
    auto failure = mv::backgroundMotion(chrome, mv::WindowHit{10, Rect{0, 0, 800, 600}}, Point{1, 1}, Point{2, 2}, std::nullopt);
    EXPECT_EQ(failure, "Chromium background drag is unsupported: the renderer requires global mouse-button state");
    platform::base::removeTree(dir);
}

TEST(NumberArguments, ParsingAsTheCommandLineReadsThem) {
    EXPECT_EQ(mv::parseDouble("1e3"), 1000);
    EXPECT_EQ(mv::parseDouble("-2.5"), -2.5);
    EXPECT_FALSE(mv::parseDouble(" 1").has_value());
    EXPECT_FALSE(mv::parseDouble("1 ").has_value());
    EXPECT_FALSE(mv::parseDouble("").has_value());
    EXPECT_FALSE(mv::parseDouble("abc").has_value());
    EXPECT_EQ(mv::parseInt32("+12"), 12);
    EXPECT_EQ(mv::parseInt32("-12"), -12);
    EXPECT_FALSE(mv::parseInt32("+-1").has_value());
    EXPECT_FALSE(mv::parseInt32("2147483648").has_value());
    EXPECT_EQ(mv::parseUInt32("4294967295"), 4294967295u);
    EXPECT_FALSE(mv::parseUInt32("-1").has_value());
    EXPECT_EQ(mv::numberText(5.0), "5.0");
    EXPECT_EQ(mv::numberText(0.25), "0.25");
}

}  // namespace

// Menu titles are another application's: compared by their beginning, so a long title (of ellipses, the worst
// for erasing them one by one) costs what a short one does.
TEST(MenuKey, TitlesAreComparedByABoundedBeginning) {
    EXPECT_EQ(mv::menuKey("Save As\xE2\x80\xA6"), mv::menuKey("save as..."));
    EXPECT_EQ(mv::menuKey(std::string(64 << 10, '.')), mv::menuKey(std::string(mv::kMenuKeyBytes, '.')));
    const std::string longTitle = "Open " + std::string(1 << 20, 'x');
    EXPECT_LE(mv::menuKey(longTitle).size(), mv::kMenuKeyBytes);
    EXPECT_EQ(mv::menuKey(longTitle).substr(0, 5), "open ");
    // Cut between characters.
    const std::string wide = std::string(mv::kMenuKeyBytes - 1, 'a') + "\xC3\xA9tail";
    EXPECT_EQ(mv::menuKey(wide), std::string(mv::kMenuKeyBytes - 1, 'a'));
}
