#include "platform/appkit/Alert.hpp"

#include <deque>

#include "platform/base/Log.hpp"

namespace platform::appkit {

namespace {
std::vector<Alert::Shown>& shownList() {
    static auto* v = new std::vector<Alert::Shown>();
    return *v;
}
std::deque<int>& answers() {
    static auto* d = new std::deque<int>();
    return *d;
}
}  // namespace

int Alert::runModal() {
    int index = 0;
    if (!answers().empty()) {
        index = answers().front();
        answers().pop_front();
    } else {
        base::Log::line("appkit", "alert \"" + messageText + "\" answered with its first button (no one to ask)");
    }
    int buttons = m_buttons.empty() ? 1 : int(m_buttons.size());
    if (index < 0 || index >= buttons) index = 0;
    int answer = alertFirstButtonReturn + index;
    shownList().push_back({messageText, informativeText, alertStyle, m_buttons.empty() ? std::vector<std::string>{"OK"} : m_buttons, answer});
    return answer;
}

const std::vector<Alert::Shown>& Alert::shown() { return shownList(); }
void Alert::scriptAnswer(int buttonIndex) { answers().push_back(buttonIndex); }
void Alert::reset() {
    shownList().clear();
    answers().clear();
}

}  // namespace platform::appkit
