// The answer fields as a person types in them: focus, Return, line breaks, composition, Escape, growth.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/AnswerField.hpp"
#include "MirravelUI/Question/QuestionOtherField.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/TextView.hpp"

using namespace mv;
namespace ui = platform::ui;
using platform::loop::ManualClock;

namespace {

// The caller's side of the field: its text, focus and counters, kept in the test.
class AnswerFieldTest : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<ui::ResponderWindow> window = ui::ResponderWindow::make();
    std::string text;
    bool focused = false;
    int focusRequest = 0, blurRequest = 0, submits = 0;
    ui::Host host;

    void show(std::string placeholder = "Something else…") {
        AnswerField field{ui::Binding<std::string>([this] { return text; }, [this](std::string t) { text = std::move(t); }),
                          ui::Binding<bool>([this] { return focused; }, [this](bool f) { focused = f; }),
                          focusRequest, blurRequest, std::move(placeholder), [this] { ++submits; }};
        host.setRoot(ui::View(field).accessibilityIdentifier("question-text").environment(ui::env::responderWindow, window));
        host.layout({320, 0});
    }
    void settle() {
        clock.advance(0);
        host.update();
    }
    ui::TextView* editor() { return window->firstResponder(); }
    void focus() {
        show();  // the count a field is first shown with is no request
        ++focusRequest;
        show();
        settle();
    }
    double height() { return host.find(ui::byId("question-text")).frame().height; }
};

}  // namespace

TEST_F(AnswerFieldTest, EmptyFieldShowsItsPlaceholderUntilSomethingIsTyped) {
    show();
    EXPECT_TRUE(host.find(ui::byText("Something else…")));
    focus();
    ASSERT_NE(editor(), nullptr);
    editor()->insertText("ok");
    host.update();
    EXPECT_EQ(text, "ok");
    EXPECT_FALSE(host.find(ui::byText("Something else…")));
    editor()->deleteBackward();
    editor()->deleteBackward();
    show();
    EXPECT_EQ(text, "");
    EXPECT_TRUE(host.find(ui::byText("Something else…")));
    // No placeholder while an input method composes in the empty field.
    editor()->setMarkedText("ni");
    host.update();
    EXPECT_FALSE(host.find(ui::byText("Something else…")));
}

TEST_F(AnswerFieldTest, FocusRequestsActOnceOnEveryChange) {
    focusRequest = 3;
    show();  // the value it is created with is no request
    settle();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_FALSE(focused);
    focusRequest = 4;
    show();
    EXPECT_EQ(editor(), nullptr);  // acted on a later turn of the main queue
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(window->isKey());
    EXPECT_TRUE(focused);
    window->makeFirstResponder(nullptr);
    settle();
    EXPECT_FALSE(focused);
    show();  // 4 again: nothing
    settle();
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(AnswerFieldTest, BlurRequestsOnlyTakeFocusFromTheField) {
    show();
    ++blurRequest;  // not first responder: nothing happens
    show();
    settle();
    EXPECT_EQ(editor(), nullptr);
    focus();
    ASSERT_NE(editor(), nullptr);
    ++blurRequest;
    show();
    settle();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_FALSE(focused);
}

TEST_F(AnswerFieldTest, AClickFocusesTheField) {
    show();
    ASSERT_TRUE(host.tap(ui::byId("question-text")));
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->acceptsFirstMouse());
    EXPECT_TRUE(window->isKey());
    EXPECT_TRUE(focused);
}

TEST_F(AnswerFieldTest, ReturnSubmitsAndShiftOrOptionReturnBreaksTheLine) {
    focus();
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey()));
    EXPECT_EQ(submits, 1);  // an empty field submits too
    editor()->insertText("one");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey(), ui::EventModifiers::shift));
    editor()->insertText("two");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::keypadEnter(), ui::EventModifiers::option));
    EXPECT_EQ(text, "one\ntwo\n");
    EXPECT_EQ(submits, 1);
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::keypadEnter()));
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command));
    EXPECT_EQ(submits, 3);
    EXPECT_EQ(text, "one\ntwo\n");
}

TEST_F(AnswerFieldTest, ReturnWhileComposingCommitsTheComposition) {
    focus();
    editor()->insertText("用");
    editor()->setMarkedText("zhongwen");
    // Outside writes wait while the input method composes.
    text = "replaced";
    show();
    EXPECT_EQ(editor()->string(), "用");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey()));
    EXPECT_EQ(submits, 0);
    EXPECT_FALSE(editor()->hasMarkedText());
    EXPECT_EQ(text, "用zhongwen");  // the next edit writes the whole content back
}

TEST_F(AnswerFieldTest, EscapeCancelsACompositionElseDropsFocus) {
    focus();
    editor()->insertText("keep");
    editor()->setMarkedText("ni");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape()));
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(editor()->hasMarkedText());
    EXPECT_EQ(editor()->string(), "keep");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_EQ(editor(), nullptr);
    settle();
    EXPECT_FALSE(focused);
    EXPECT_EQ(text, "keep");
}

TEST_F(AnswerFieldTest, GrowsToSixLinesThenStays) {
    show();
    const double one = height();
    EXPECT_GT(one, 4);
    std::vector<double> heights;
    std::string lines = "line";
    for (int n = 2; n <= 8; ++n) {
        lines += "\nline";
        text = lines;
        show();
        heights.push_back(height());
    }
    EXPECT_GT(heights[0], one);               // two lines
    for (int i = 1; i < 5; ++i) EXPECT_GT(heights[i], heights[i - 1]) << i;   // up to six
    EXPECT_EQ(heights[5], heights[4]);        // seven lines: still six high
    EXPECT_EQ(heights[6], heights[4]);
    EXPECT_EQ(AnswerField::height(0, 16), 20);
    EXPECT_EQ(AnswerField::height(200, 16), 100);
    EXPECT_EQ(AnswerField::height(33.2, 16), 38);
}

TEST_F(AnswerFieldTest, UndoAndNoSmartSubstitution) {
    focus();
    editor()->insertText("\"a\" -- b");
    EXPECT_EQ(text, "\"a\" -- b");
    EXPECT_TRUE(editor()->canUndo());
    editor()->undo();
    EXPECT_EQ(text, "");
}

TEST(AnswerFieldSizing, AnOpenWidthLaysTheTextOut300Wide) {
    std::string text = "short";
    bool focused = false;
    ui::Host host(AnswerField{ui::Binding<std::string>([&] { return text; }, [&](std::string t) { text = t; }),
                              ui::Binding<bool>([&] { return focused; }, [&](bool f) { focused = f; }), 0, 0, "", {}});
    EXPECT_EQ(host.fittingSize().width, 300);
}

namespace {

class OtherFieldTest : public ::testing::TestWithParam<MvLanguage::Value> {
protected:
    ManualClock clock;
    std::shared_ptr<ui::ResponderWindow> window = ui::ResponderWindow::make();
    std::string text;
    std::vector<std::string> sent;
    std::vector<bool> focusReports;
    ui::Host host;

    void show(bool sends, bool busy, bool alone = false, bool autofocus = false, int focusRequest = 0) {
        host.setRoot(ui::View(QuestionOtherField{
                                  ui::Binding<std::string>([this] { return text; }, [this](std::string t) { text = t; }),
                                  sends, alone, busy, autofocus, focusRequest,
                                  [this](bool f) { focusReports.push_back(f); },
                                  [this](const std::string& s) { sent.push_back(s); }})
                         .environment(mvLanguage, MvLanguage(GetParam()))
                         .environment(ui::env::responderWindow, window));
        host.layout({340, 0});
    }
    void settle() {
        clock.advance(0);
        host.update();
    }
    MvLanguage lang() const { return GetParam(); }
};

}  // namespace

TEST_P(OtherFieldTest, SendsTheTrimmedTextByButtonAndReturn) {
    text = "  \n keep it \n second line \n ";
    show(true, false);
    auto send = host.find(ui::byId("question-send"));
    ASSERT_TRUE(send);
    EXPECT_EQ(send.label(), lang().pick("发送回答", "Send answer"));
    host.tap(ui::byId("question-send"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "keep it \n second line");
    show(true, false, false, false, 1);
    settle();
    ASSERT_NE(window->firstResponder(), nullptr);
    host.pressKey(ui::KeyEquivalent::returnKey());
    EXPECT_EQ(sent.size(), 2u);
}

TEST_P(OtherFieldTest, BlankTextOffersNothingToSend) {
    text = " \n\t ";
    show(true, false);
    show(true, false, false, false, 1);
    settle();
    ASSERT_NE(window->firstResponder(), nullptr);
    EXPECT_FALSE(host.find(ui::byId("question-send")));
    host.pressKey(ui::KeyEquivalent::returnKey());
    EXPECT_TRUE(sent.empty());
}

TEST_P(OtherFieldTest, NotSendingMeansNoButtonAndNoReturn) {
    text = "answer";
    show(false, false);
    show(false, false, false, false, 1);
    settle();
    ASSERT_NE(window->firstResponder(), nullptr);
    EXPECT_FALSE(host.find(ui::byId("question-send")));
    host.pressKey(ui::KeyEquivalent::returnKey());
    EXPECT_TRUE(sent.empty());
    show(false, true, false, false, 1);
    EXPECT_TRUE(host.find(ui::byKind("ProgressView")));
}

TEST_P(OtherFieldTest, WhileSendingReturnDoesNotSendAgain) {
    text = "answer";
    show(true, false);
    show(true, false, false, false, 1);
    settle();
    ASSERT_NE(window->firstResponder(), nullptr);
    host.pressKey(ui::KeyEquivalent::returnKey());
    ASSERT_EQ(sent.size(), 1u);
    show(true, true, false, false, 1);  // the owner is sending it now
    EXPECT_TRUE(host.find(ui::byKind("ProgressView")));
    EXPECT_FALSE(host.find(ui::byId("question-send")));
    host.pressKey(ui::KeyEquivalent::returnKey());
    host.pressKey(ui::KeyEquivalent::returnKey());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(QuestionOtherField::submitted("answer", true, true), std::nullopt);
    EXPECT_EQ(QuestionOtherField::submitted(" answer ", true, false), "answer");
}

TEST_P(OtherFieldTest, PlaceholderByWhetherTheAnswerStandsAlone) {
    show(true, false, true);
    EXPECT_TRUE(host.find(ui::byText(lang().pick("写下你的回答", "Write your answer"))));
    show(true, false, false);
    EXPECT_TRUE(host.find(ui::byText(lang().pick("其他…", "Something else…"))));
}

TEST_P(OtherFieldTest, AutofocusReportsFocusAtOnceAndClicksReportLater) {
    show(true, false, false, true);
    settle();
    EXPECT_EQ(focusReports, std::vector<bool>{true});
    host.setRoot(ui::EmptyView());
    host.update();
    focusReports.clear();
    show(true, false);
    EXPECT_TRUE(focusReports.empty());  // the starting value is not reported
    host.tap(ui::byId("question-text"));
    settle();
    EXPECT_EQ(focusReports, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, OtherFieldTest, ::testing::Values(MvLanguage::en, MvLanguage::zh));

namespace {

// A card that draws the field from its model: sending makes the model busy, as the card's owner does.
struct OtherFieldCardModel {
    platform::observe::Published<bool> busy{false};
    platform::observe::Published<int> focusRequest{0};
    std::string text = "answer";
    std::vector<std::string> sent;
};
struct OtherFieldCard {
    OtherFieldCardModel* model;
    ui::View body(ui::Context&) const {
        OtherFieldCardModel* m = model;
        return QuestionOtherField{ui::Binding<std::string>([m] { return m->text; }, [m](std::string t) { m->text = t; }),
                                  true, false, m->busy.get(), true, m->focusRequest.get(), {},
                                  [m](const std::string& s) {
                                      m->sent.push_back(s);
                                      m->busy = true;
                                  }};
    }
};

}  // namespace

TEST(OtherFieldSending, TwoReturnsBeforeARedrawSendOnce) {
    ManualClock clock;
    auto window = ui::ResponderWindow::make();
    OtherFieldCardModel model;
    ui::Host host(ui::view(OtherFieldCard{&model}).environment(ui::env::responderWindow, window));
    host.layout({340, 0});
    model.focusRequest = 1;
    host.update();
    clock.advance(0);
    host.update();
    ui::TextView* field = window->firstResponder();
    ASSERT_NE(field, nullptr);
    field->keyDown(ui::KeyEvent::returnKey());   // two key-downs in one turn
    field->keyDown(ui::KeyEvent::returnKey());
    EXPECT_EQ(model.sent.size(), 1u);
    host.update();   // drawn busy: Return still sends nothing
    host.pressKey(ui::KeyEquivalent::returnKey());
    EXPECT_EQ(model.sent.size(), 1u);
    // The owner is done and the person writes again: the next Return sends.
    model.busy = false;
    host.update();
    host.pressKey(ui::KeyEquivalent::returnKey());
    EXPECT_EQ(model.sent.size(), 2u);
}
