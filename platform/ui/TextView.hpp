#pragma once
// A multi-line plain-text editor, the stand-in for the native text view inside a scroll view: its text, the
// input method's composition (marked text), undo, key handling and first-responder state in a window. It draws
// nothing itself; a view built from its state shows it. Subclasses override the responder and key methods the way
// native text views are specialised.
//
// What an input method does, a test does through the first responder:
//   auto* tv = window->firstResponder();  tv->setMarkedText("ni");  tv->insertText("你");
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Keys.hpp"
#include "platform/ui/Style.hpp"
#include "platform/ui/View.hpp"

namespace platform::ui {

class TextView;

// The window side of the responder chain: one key window state and at most one first responder.
class ResponderWindow : public std::enable_shared_from_this<ResponderWindow> {
public:
    static std::shared_ptr<ResponderWindow> make();
    // The process's default window, in which views without another window live.
    static const std::shared_ptr<ResponderWindow>& main();

    bool isKey() const { return m_key; }
    void makeKey();
    void resignKey() { m_key = false; }
    TextView* firstResponder() const { return m_first; }
    // The old responder must resign and the new one accept; false when either refuses. nullptr: none.
    bool makeFirstResponder(TextView* view);

private:
    friend class TextView;
    bool m_key = false;
    TextView* m_first = nullptr;
};

// The window a subtree's text views live in; none: they have no window.
namespace env {
inline const EnvKey<std::shared_ptr<ResponderWindow>> responderWindow{"responderWindow",
                                                                      [] { return ResponderWindow::main(); }};
}

struct KeyEvent {
    static constexpr int returnCode = 36;
    static constexpr int enterCode = 76;
    static constexpr int escapeCode = 53;
    static constexpr int deleteCode = 51;
    static constexpr int tabCode = 48;

    int keyCode = 0;
    EventModifiers modifiers = EventModifiers::none;
    std::string characters;

    static KeyEvent returnKey(EventModifiers m = EventModifiers::none) { return {returnCode, m, "\r"}; }
    static KeyEvent enter(EventModifiers m = EventModifiers::none) { return {enterCode, m, "\x03"}; }
    static KeyEvent escape() { return {escapeCode, EventModifiers::none, "\x1b"}; }
    static KeyEvent deleteKey() { return {deleteCode, EventModifiers::none, "\x7f"}; }
    static KeyEvent text(std::string chars) { return {0, EventModifiers::none, std::move(chars)}; }
    // The key event of a view-layer key press (named keys and characters).
    static KeyEvent from(const KeyPress& press);
};

class TextView {
public:
    TextView();
    virtual ~TextView();
    TextView(const TextView&) = delete;
    TextView& operator=(const TextView&) = delete;

    // Settings, as a native text view has them.
    Font font = Font::system(13);
    bool isRichText = false;         // plain text only: pasted styles are dropped
    bool allowsUndo = false;
    bool smartQuotes = true;         // automatic quote substitution
    bool smartDashes = true;         // automatic dash substitution
    Size textContainerInset{0, 0};
    double lineFragmentPadding = 5;
    bool isEditable = true;

    // The delegate's text-did-change notice: after every edit by the person (not after setString).
    std::function<void(TextView&)> textDidChange;

    const std::string& string() const { return m_text; }
    // Replaces the whole text from outside (no change notice, no undo step); ends any composition.
    void setString(std::string text);

    // The input method's composition, drawn after the text until it is committed or cancelled.
    bool hasMarkedText() const { return m_marked.has_value(); }
    const std::string& markedText() const;
    void setMarkedText(std::string text);
    void unmarkText();               // commits the composition into the text
    void cancelComposition();        // drops the composition

    // Editing as the person does it (each one an undo step and a change notice).
    void insertText(const std::string& text);   // replaces a composition when there is one
    void insertNewline() { insertText("\n"); }
    void insertNewlineIgnoringFieldEditor() { insertText("\n"); }
    void deleteBackward();
    // Pasting: a plain-text view takes only the plain text of what is pasted.
    void paste(const std::string& plainText) { insertText(plainText); }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool undo();
    bool redo();

    // Responder behaviour.
    virtual bool acceptsFirstMouse() const { return false; }
    virtual void mouseDown();
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual void keyDown(const KeyEvent& event);
    // Escape: cancels a composition; otherwise nothing.
    virtual void cancelOperation();

    bool isFirstResponder() const;
    const std::shared_ptr<ResponderWindow>& window() const { return m_window; }
    void setWindow(std::shared_ptr<ResponderWindow> window);

    // What the text view shows: its text and composition. Subclasses may add to it (a placeholder).
    virtual View draw(const View& text) const { return text; }
    // The text as shown: the string followed by the composition.
    std::string displayedText() const;
    void setNeedsDisplay() {
        ++m_displayCount;
        if (needsDisplay) needsDisplay();
    }
    // Told whenever what the view shows changed (the view layer redraws).
    std::function<void()> needsDisplay;
    int displayCount() const { return m_displayCount; }

private:
    void record();
    void changed();

    std::string m_text;
    std::optional<std::string> m_marked;
    std::vector<std::string> m_undo, m_redo;
    std::shared_ptr<ResponderWindow> m_window;
    int m_displayCount = 0;
};

}  // namespace platform::ui
