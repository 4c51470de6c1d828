#include "platform/ui/TextView.hpp"

#include "platform/base/Text.hpp"

namespace platform::ui {

std::shared_ptr<ResponderWindow> ResponderWindow::make() { return std::shared_ptr<ResponderWindow>(new ResponderWindow()); }

const std::shared_ptr<ResponderWindow>& ResponderWindow::main() {
    static const std::shared_ptr<ResponderWindow> window = make();
    return window;
}

void ResponderWindow::makeKey() { m_key = true; }

bool ResponderWindow::makeFirstResponder(TextView* view) {
    if (view == m_first) return true;
    if (m_first && !m_first->resignFirstResponder()) return false;
    TextView* old = m_first;
    m_first = nullptr;
    (void)old;
    if (view) {
        if (view->window().get() != this) return false;
        if (!view->becomeFirstResponder()) return false;
        m_first = view;
    }
    return true;
}

KeyEvent KeyEvent::from(const KeyPress& press) {
    const auto& n = press.key.name;
    if (n == "return") return returnKey(press.modifiers);
    if (n == "enter") return enter(press.modifiers);
    if (n == "escape") return escape();
    if (n == "delete") return deleteKey();
    if (n == "tab") return {tabCode, press.modifiers, "\t"};
    if (n == "space") return {49, press.modifiers, " "};
    return {0, press.modifiers, press.characters.empty() ? n : press.characters};
}

TextView::TextView() = default;

TextView::~TextView() {
    // A view that goes away stops being anybody's first responder.
    if (m_window && m_window->m_first == this) m_window->m_first = nullptr;
}

void TextView::setString(std::string text) {
    m_text = std::move(text);
    m_marked.reset();
    setNeedsDisplay();
}

const std::string& TextView::markedText() const {
    static const std::string none;
    return m_marked ? *m_marked : none;
}

void TextView::setMarkedText(std::string text) {
    if (!isEditable) return;
    if (text.empty()) m_marked.reset();
    else m_marked = std::move(text);
    setNeedsDisplay();
}

void TextView::unmarkText() {
    if (!m_marked) return;
    const std::string committed = *m_marked;
    m_marked.reset();
    insertText(committed);
}

void TextView::cancelComposition() {
    if (!m_marked) return;
    m_marked.reset();
    setNeedsDisplay();
}

void TextView::record() {
    if (!allowsUndo) return;
    m_undo.push_back(m_text);
    m_redo.clear();
}

void TextView::changed() {
    setNeedsDisplay();
    if (textDidChange) textDidChange(*this);
}

void TextView::insertText(const std::string& text) {
    if (!isEditable) return;
    m_marked.reset();
    if (text.empty()) {
        setNeedsDisplay();
        return;
    }
    record();
    m_text += text;
    changed();
}

void TextView::deleteBackward() {
    if (!isEditable) return;
    if (m_marked) {
        // The input method edits its own composition first.
        auto chars = base::Text::graphemes(*m_marked);
        chars.pop_back();
        std::string rest;
        for (auto& c : chars) rest += c;
        setMarkedText(rest);
        return;
    }
    if (m_text.empty()) return;
    record();
    auto chars = base::Text::graphemes(m_text);
    chars.pop_back();
    std::string rest;
    for (auto& c : chars) rest += c;
    m_text = rest;
    changed();
}

bool TextView::undo() {
    if (m_undo.empty()) return false;
    m_redo.push_back(m_text);
    m_text = m_undo.back();
    m_undo.pop_back();
    m_marked.reset();
    changed();
    return true;
}

bool TextView::redo() {
    if (m_redo.empty()) return false;
    m_undo.push_back(m_text);
    m_text = m_redo.back();
    m_redo.pop_back();
    changed();
    return true;
}

void TextView::mouseDown() {}

void TextView::keyDown(const KeyEvent& e) {
    if (m_marked) {
        // The composition takes the key first: Return commits it, Escape drops it.
        if (e.keyCode == KeyEvent::returnCode || e.keyCode == KeyEvent::enterCode) return unmarkText();
        if (e.keyCode == KeyEvent::escapeCode) return cancelOperation();
        if (e.keyCode == KeyEvent::deleteCode) return deleteBackward();
    }
    switch (e.keyCode) {
    case KeyEvent::returnCode:
    case KeyEvent::enterCode: insertNewline(); return;
    case KeyEvent::escapeCode: cancelOperation(); return;
    case KeyEvent::deleteCode: deleteBackward(); return;
    default: break;
    }
    if (contains(e.modifiers, EventModifiers::command) || contains(e.modifiers, EventModifiers::control)) {
        if (e.characters == "z" && allowsUndo) {
            if (contains(e.modifiers, EventModifiers::shift)) redo();
            else undo();
        }
        return;
    }
    if (!e.characters.empty()) insertText(e.characters);
}

void TextView::cancelOperation() { cancelComposition(); }

bool TextView::isFirstResponder() const { return m_window && m_window->firstResponder() == this; }

void TextView::setWindow(std::shared_ptr<ResponderWindow> window) {
    if (window == m_window) return;
    if (m_window && m_window->m_first == this) m_window->m_first = nullptr;
    m_window = std::move(window);
}

std::string TextView::displayedText() const { return m_marked ? m_text + *m_marked : m_text; }

}  // namespace platform::ui
