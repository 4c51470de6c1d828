#pragma once
// The rounded box in which the person writes an answer of their own ("Something else…"), or the only answer of
// a question without options: the answer field, a round send button while there is something to send, a spinner
// while it is being sent, and a focus border.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct QuestionOtherField {
    platform::ui::Binding<std::string> text;
    bool sends = false;      // Return submits and the send button can show
    bool alone = false;      // the written answer is the only way to answer
    bool busy = false;       // being sent: a spinner replaces the send button
    bool autofocus = false;  // counts as focused from the moment it is shown
    int focusRequest = 0;
    std::function<void(bool)> onFocus;
    std::function<void(const std::string&)> send;

    // The text to send, trimmed of white space and line breaks at both ends; none when nothing is left.
    static std::optional<std::string> sendable(const std::string& text);
    // What Return sends: nothing while the field may not send or an answer is already being sent.
    static std::optional<std::string> submitted(const std::string& text, bool sends, bool busy);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
