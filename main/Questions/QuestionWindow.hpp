#pragma once
// The window of one question panel: a borderless, non-activating floating panel on every space that can take
// the keyboard for its fields without activating the application, and turns a few Command keys into three
// commands (answer or allow, pick a numbered answer, put the questions off) and the standard edit actions.
// It knows nothing of questions; the lane panel connects the commands.
#include <functional>

#include "platform/appkit/Window.hpp"

namespace mv {

class QuestionWindow final : public platform::appkit::Panel {
public:
    QuestionWindow();

    std::function<void()> onCommandReturn = [] {};
    std::function<void(int digit)> onCommandDigit = [](int) {};
    std::function<void()> onHide = [] {};

    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return false; }
    // True when the key was consumed.
    bool performKeyEquivalent(const platform::appkit::Event& event) override;
};

}  // namespace mv
