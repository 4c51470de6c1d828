#pragma once
// Background keyboard and text input: key combinations, typed text and pasted files reach a window of an
// application that stays in the background. The target window is given keyboard focus and made key through the
// private window-server records, and both that focus and the person's pasteboard are given back on every path.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "handrel/Elements.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

// The failure of the input functions; replies show its message as their error.
struct InputFailure {
    std::string message;
};

const std::map<std::string, uint16_t>& keyCodes();

namespace modifierFlag {
constexpr uint64_t command = 0x100000;
constexpr uint64_t shift = 0x20000;
constexpr uint64_t option = 0x80000;
constexpr uint64_t control = 0x40000;
}  // namespace modifierFlag

// A window-server window: its number and bounds.
struct WindowTarget {
    uint32_t id = 0;
    Rect bounds;
};

// The innermost sheet of a window (the window itself when it shows none, or two side by side).
AXElement innermostSheet(const AXElement& element);
// The window-server window behind an accessibility window or sheet of the process.
std::optional<WindowTarget> inputWindow(const AXElement& element, int32_t pid);
std::optional<WindowTarget> keyboardWindow(const platform::desktop::RunningApp& app);
struct RemotePanel {
    platform::desktop::RunningApp app;
    WindowTarget window;
};
std::optional<RemotePanel> remoteOpenPanel(const platform::desktop::RunningApp& app, const WindowTarget& sheetWindow);
// The menu item of the process's menu bar whose shortcut is this key with these modifiers.
std::optional<AXElement> menuEquivalent(int32_t pid, uint16_t code, uint64_t flags);

// Throw InputFailure.
void key(const std::string& combo, int32_t pid);
void backgroundText(const std::string& text, int32_t pid);

platform::base::Json withTargetKeyboard(const std::string& appArg, const std::function<void(int32_t pid)>& body);
// Saves the pasteboard, lets write fill it (answering whether it was written), runs body, and gives the saved
// contents back 300 ms later unless someone else wrote to it meanwhile, also when body fails or the process ends
// early. An unreadable pasteboard, a refused clear or write, or an unreadable count after it throws InputFailure
// before body runs.
std::vector<platform::desktop::PasteboardItem> readPasteboardForPaste();
void withClipboard(const std::function<bool()>& write, const std::function<void()>& body);

void bgKeyCommand(const std::vector<std::string>& args);
void bgTypeCommand(const std::vector<std::string>& args);
void bgPasteFilesCommand(const std::vector<std::string>& args);

}  // namespace mv
