#pragma once
// Modal alerts: message, informative text, style and buttons; runModal answers the chosen button
// (1000 for the first). The test driver scripts the answer; without one the first button is taken.
#include <functional>
#include <string>
#include <vector>

namespace platform::appkit {

enum class AlertStyle { warning, informational, critical };
inline constexpr int alertFirstButtonReturn = 1000, alertSecondButtonReturn = 1001, alertThirdButtonReturn = 1002;

class Alert {
public:
    std::string messageText;
    std::string informativeText;
    AlertStyle alertStyle = AlertStyle::warning;
    void addButton(std::string title) { m_buttons.push_back(std::move(title)); }
    const std::vector<std::string>& buttons() const { return m_buttons; }
    int runModal();

    struct Shown {
        std::string messageText, informativeText;
        AlertStyle style;
        std::vector<std::string> buttons;
        int answer;
    };
    static const std::vector<Shown>& shown();
    // Answers for the next alerts, in order (a button index from 0); an alert with no scripted answer
    // takes the first button.
    static void scriptAnswer(int buttonIndex);
    static void reset();

private:
    std::vector<std::string> m_buttons;
};

}  // namespace platform::appkit
