#pragma once
// The help window's page: one fixed bilingual page about the mark and the float, the question panel, Zuli,
// the main window, leaving and coming back, Settings, trouble and uninstalling; it exports diagnostics and
// copies the troubleshooting command.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace mv {

struct HelpView {
    std::function<void()> onExportDiagnostics;
    bool unscrolled = false;   // laid out at full height, for a picture; the window scrolls it

    // The troubleshooting command: the setup script's help, run by the bundle's runtime.
    struct Command {
        std::string runtime, script;
        // The runtime and the script, each quoted for a POSIX shell, then "help".
        std::string text() const;
        // The paths that are empty or do not exist (the command cannot run without them).
        std::vector<std::string> missing() const;
    };
    static Command command();
    static std::string helpCommand() { return command().text(); }
    // One word for a POSIX shell: in single quotes, an embedded quote written as '\''.
    static std::string shellQuoted(const std::string& text);
    // Puts the command alone on the general pasteboard; false (and nothing changes) while a path is missing.
    static bool copyCommand();

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    struct Line {
        std::optional<std::string> key;
        std::string text;
    };
    platform::ui::View content(platform::ui::Context& ctx) const;
    static platform::ui::View header(const std::string& title);
    static platform::ui::View section(const std::string& title, const std::vector<Line>& lines);
    static platform::ui::View line(const std::optional<std::string>& key, const std::string& text);
};

}  // namespace mv
