#include <gtest/gtest.h>

#include "platform/ui/TextView.hpp"

namespace ui = platform::ui;

namespace {

struct Refusing : ui::TextView {
    bool letGo = false;
    bool resignFirstResponder() override { return letGo; }
};

}  // namespace

TEST(TextView, TypingComposingAndChangeNotices) {
    ui::TextView tv;
    int changes = 0;
    tv.textDidChange = [&](ui::TextView&) { ++changes; };
    tv.keyDown(ui::KeyEvent::text("ab"));
    EXPECT_EQ(tv.string(), "ab");
    tv.setMarkedText("zhong");
    EXPECT_TRUE(tv.hasMarkedText());
    EXPECT_EQ(tv.displayedText(), "abzhong");
    EXPECT_EQ(tv.string(), "ab");
    tv.insertText("中");  // the input method commits its choice in place of the composition
    EXPECT_FALSE(tv.hasMarkedText());
    EXPECT_EQ(tv.string(), "ab中");
    tv.setMarkedText("x");
    tv.keyDown(ui::KeyEvent::returnKey());  // Return commits a composition rather than breaking the line
    EXPECT_EQ(tv.string(), "ab中x");
    tv.setMarkedText("y");
    tv.keyDown(ui::KeyEvent::escape());
    EXPECT_EQ(tv.string(), "ab中x");
    EXPECT_FALSE(tv.hasMarkedText());
    tv.keyDown(ui::KeyEvent::returnKey());
    EXPECT_EQ(tv.string(), "ab中x\n");
    tv.keyDown(ui::KeyEvent::deleteKey());
    tv.keyDown(ui::KeyEvent::deleteKey());
    EXPECT_EQ(tv.string(), "ab中");
    const int before = changes;
    tv.setString("from outside");
    EXPECT_EQ(changes, before);  // only the person's edits are announced
}

TEST(TextView, UndoWhenAllowed) {
    ui::TextView tv;
    tv.insertText("one");
    EXPECT_FALSE(tv.canUndo());
    tv.allowsUndo = true;
    tv.insertText(" two");
    ASSERT_TRUE(tv.undo());
    EXPECT_EQ(tv.string(), "one");
    ASSERT_TRUE(tv.redo());
    EXPECT_EQ(tv.string(), "one two");
    tv.keyDown({0, ui::EventModifiers::command, "z"});
    EXPECT_EQ(tv.string(), "one");
}

TEST(TextView, FirstResponderInItsWindow) {
    auto window = ui::ResponderWindow::make();
    ui::TextView a;
    Refusing b;
    EXPECT_FALSE(window->makeFirstResponder(&a));  // not in this window
    a.setWindow(window);
    b.setWindow(window);
    EXPECT_TRUE(window->makeFirstResponder(&a));
    EXPECT_TRUE(a.isFirstResponder());
    EXPECT_TRUE(window->makeFirstResponder(&b));
    EXPECT_FALSE(window->makeFirstResponder(nullptr));  // b refuses to let go
    EXPECT_TRUE(b.isFirstResponder());
    b.letGo = true;
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_EQ(window->firstResponder(), nullptr);
    {
        ui::TextView gone;
        gone.setWindow(window);
        window->makeFirstResponder(&gone);
    }
    EXPECT_EQ(window->firstResponder(), nullptr);  // a destroyed view is nobody's responder
}
