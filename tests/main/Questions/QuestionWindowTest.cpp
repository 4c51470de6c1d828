#include <gtest/gtest.h>

#include "main/Questions/QuestionWindow.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/View.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace ui = platform::ui;
using F = ak::ModifierFlags;

struct QuestionWindowTest : ::testing::Test {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    QuestionWindow window;
    std::vector<std::string> heard;
    void SetUp() override {
        window.onCommandReturn = [this] { heard.push_back("return"); };
        window.onCommandDigit = [this](int d) { heard.push_back("digit " + std::to_string(d)); };
        window.onHide = [this] { heard.push_back("hide"); };
        window.orderFrontRegardless();
        window.makeKeyWindow();
    }
    static ak::Event key(uint16_t code, std::string chars, F flags) {
        ak::Event e;
        e.type = ak::EventType::keyDown;
        e.keyCode = code;
        e.characters = e.charactersIgnoringModifiers = std::move(chars);
        e.modifierFlags = flags;
        return e;
    }
};

TEST_F(QuestionWindowTest, ThePanelsSettings) {
    EXPECT_TRUE(window.isNonactivatingPanel());
    EXPECT_FALSE(window.isTitled());
    EXPECT_EQ(window.level, 4);
    EXPECT_EQ(window.collectionBehavior, ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::ignoresCycle |
                                             ak::collectionBehavior::fullScreenAuxiliary);
    EXPECT_TRUE(window.isFloatingPanel());
    EXPECT_TRUE(window.isMovableByWindowBackground);
    EXPECT_FALSE(window.hidesOnDeactivate);
    EXPECT_FALSE(window.isOpaque);
    EXPECT_TRUE(window.canBecomeKeyWindow());
    EXPECT_FALSE(window.canBecomeMainWindow());
    EXPECT_FALSE(ak::Application::shared().isActive());   // key without activating the application
    EXPECT_EQ(window.title, "Needs you");
    UILanguage::Override zh(true);
    EXPECT_EQ(QuestionWindow().title, "需要你");
}

TEST_F(QuestionWindowTest, KeyTable) {
    struct Case {
        const char* name;
        ak::Event event;
        bool consumed;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"cmd-return", key(36, "\r", F::command), true, {"return"}},
        {"cmd-shift-option-return", key(36, "\r", F::command | F::shift | F::option), true, {"return"}},
        {"cmd-keypad-enter", key(76, "\x03", F::command | F::numericPad), true, {"return"}},
        {"ctrl-cmd-return", key(36, "\r", F::command | F::control), false, {}},
        {"cmd-3", key(20, "3", F::command), true, {"digit 3"}},
        {"cmd-0", key(29, "0", F::command), false, {}},
        {"option-cmd-1", key(18, "1", F::command | F::option), false, {}},
        {"shift-cmd-1", key(18, "1", F::command | F::shift), false, {}},
        {"cmd-1 on the keypad", key(83, "1", F::command | F::numericPad), false, {}},
        {"ctrl-cmd-1", key(18, "1", F::command | F::control), false, {}},
        {"cmd-w", key(13, "w", F::command), true, {"hide"}},
        {"option-cmd-w", key(13, "w", F::command | F::option), true, {"hide"}},
        {"shift-cmd-w", key(13, "W", F::command | F::shift), false, {}},
        {"ctrl-cmd-w", key(13, "w", F::command | F::control), false, {}},
        {"cmd-c with nobody to copy", key(8, "c", F::command), false, {}},
        {"plain w", key(13, "w", F::none), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        EXPECT_EQ(window.performKeyEquivalent(c.event), c.consumed);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(QuestionWindowTest, AControlWithTheShortcutTakesCommandReturnAndEditKeysReachTheField) {
    int pressed = 0;
    auto host = std::make_shared<ak::HostingView>(
        ui::Button("Send", [&] { ++pressed; }).keyboardShortcut(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command));
    std::vector<std::string> edits;
    host->editingHandler = [&](const std::string& action) {
        edits.push_back(action);
        return true;
    };
    window.setContentView(host);
    window.makeFirstResponder(host.get());
    EXPECT_TRUE(window.performKeyEquivalent(key(36, "\r", F::command)));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(heard.empty());   // the control had it; the panel's own command did not run
    EXPECT_TRUE(window.performKeyEquivalent(key(6, "Z", F::command | F::shift)));
    EXPECT_TRUE(window.performKeyEquivalent(key(6, "z", F::command)));
    EXPECT_TRUE(window.performKeyEquivalent(key(9, "v", F::command)));
    EXPECT_EQ(edits, (std::vector<std::string>{"redo:", "undo:", "paste:"}));
}

TEST_F(QuestionWindowTest, KeysMeantForAnotherWindowNeverReachThePanel) {
    ak::testing::pressKeyElsewhere("return", F::command);
    ak::testing::pressKey("3", F::command);
    EXPECT_EQ(heard, std::vector<std::string>{"digit 3"});
    heard.clear();
    ak::Window other({100, 100, 300, 200}, ak::styleMask::titled);
    other.makeKeyAndOrderFront();
    ak::testing::pressKey("return", F::command);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(window.performKeyEquivalent(key(36, "\r", F::command)));   // not the key window: not its key
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace mv
