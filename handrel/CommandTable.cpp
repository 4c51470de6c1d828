#include "handrel/CommandTable.hpp"

#include <csignal>
#include <functional>
#include <thread>

#include "handrel/ActionCommands.hpp"
#include "handrel/Capture.hpp"
#include "handrel/CaptureService.hpp"
#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Keyboard.hpp"
#include "handrel/MenusAndModals.hpp"
#include "handrel/QueryCommands.hpp"
#include "handrel/TextInsertion.hpp"
#include "handrel/Watchers.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Signals.hpp"

namespace mv {

using platform::base::Json;

namespace {

using Args = std::vector<std::string>;

struct Entry {
    std::vector<std::string> names;
    size_t minArgs = 0;  // words after the command
    bool exact = false;
    std::string usage;   // "" = the command checks its own arguments
    std::function<void(const Args&)> run;
};


const std::vector<Entry>& table() {
    static const std::vector<Entry> t = {
        {{"focus-release"}, 0, false, "", [](const Args& a) { focusReleaseCommand(a); }},
        {{"bg-key"}, 2, true, "usage: bg-key <app> <combo>", bgKeyCommand},
        {{"bg-type"}, 2, true, "usage: bg-type <app> <text>", bgTypeCommand},
        {{"bg-paste-files"}, 2, false, "usage: bg-paste-files <app> <path>...", bgPasteFilesCommand},
        {{"watch-input"}, 0, false, "", watchInputCommand},
        {{"permissions"}, 0, false, "", [](const Args&) { permissionsCommand(); }},
        {{"scene"}, 0, false, "", [](const Args&) { sceneCommand(); }},
        {{"lock-now"}, 0, false, "", [](const Args&) { lockNowCommand(); }},
        {{"lock-serve", "lock-arm", "lock-disarm", "lock-status", "lock-query", "lock-unlock"}, 0, false, "",
         [](const Args&) {
             fail("locked-use unlock was removed: SecurityAgent-plugin unlock is blocked by macOS Library Validation. "
                  "Use lock-guard / keep-awake instead.");
         }},
        {{"lock-guard"}, 0, false, "", [](const Args&) { lockGuardCommand(); }},
        {{"keep-awake"}, 0, false, "", [](const Args&) { keepAwakeCommand(); }},
        {{"session"}, 0, false, "", [](const Args&) { sessionCommand(); }},
        {{"windows"}, 1, false, "usage: windows <bundleId|name>", windowsCommand},
        {{"ax-find-text"}, 2, false, "usage: ax-find-text <app> <text> [text...]", axFindTextCommand},
        {{"ax-texts-at"}, 3, false, "usage: ax-texts-at <app> <x> <y>", axTextsAtCommand},
        {{"ax-press-child"}, 3, false, "usage: ax-press-child <app> <row label text> <child text|last> [row role]", axPressChildCommand},
        {{"ax-at"}, 3, false, "usage: ax-at <app> <x> <y>", axAtCommand},
        {{"ax-press"}, 3, false, "usage: ax-press <app> <x> <y>", axPressCommand},
        {{"ax-press-in-document"}, 3, false, "usage: ax-press-in-document <app> <document> <button>", axPressInDocumentCommand},
        {{"ax-press-exact"}, 2, false, "usage: ax-press-exact <app> <label> [only|last] [container label]", axPressExactCommand},
        {{"ax-match", "ax-press-match"}, 4, false, "", axMatchCommand},
        {{"ax-popup-items"}, 1, false, "usage: ax-popup-items <app>", axPopupItemsCommand},
        {{"ax-slider"}, 2, false, "usage: ax-slider <app> <label> [<number>|increment|decrement]", axSliderCommand},
        {{"ax-insert"}, 6, false,
         "usage: ax-insert <app> <label> <x> <y> <replace|message|end|new_line|caret> <text> [ownedPriorJSON]", axInsertCommand},
        {{"ax-focus"}, 4, false, "usage: ax-focus <app> <label> <x> <y>", axFocusCommand},
        {{"reveal"}, 1, false, "usage: reveal <app>", revealCommand},
        {{"ax-menu"}, 2, false, "usage: ax-menu <app> <title>...", axMenuCommand},
        {{"ax-menubar"}, 1, false, "usage: ax-menubar <app>", axMenubarCommand},
        {{"ax-list"}, 1, false, "usage: ax-list <app>", axListCommand},
        {{"ax-dump"}, 1, false, "usage: ax-dump <app>", axDumpCommand},
        {{"ax-modal"}, 1, false, "usage: ax-modal <app>", axModalCommand},
        {{"ax-modal-press"}, 3, false, "usage: ax-modal-press <app> <text> <button>", axModalPressCommand},
        {{"ax-focused"}, 1, false, "usage: ax-focused <app>", axFocusedCommand},
        {{"ax-set-value"}, 4, false, "usage: ax-set-value <app> <x> <y> <text>", axSetValueCommand},
    };
    return t;
}

void dispatch(const Args& args) {
    if (args.size() < 2) fail("usage: driver <command> ...");
    const std::string& command = args[1];
    if (command == "capture-service") {
        captureServiceCommand(args);
        return;
    }
    requireCaptureAlive();
    checkInputContext(args);
    if (captureCommands().count(command)) {
        // The capture commands work on a thread of their own while this one waits; their failures end the
        // process from there.
        std::thread worker([&args] {
            try {
                emit(captureCommand(args));
                endRun(0);
            } catch (const platform::desktop::DesktopUnavailable& e) {
                fail(std::string("the desktop cannot be reached: ") + e.what());
            }
        });
        worker.join();
        return;
    }
    for (const auto& e : table()) {
        if (std::find(e.names.begin(), e.names.end(), command) == e.names.end()) continue;
        size_t n = args.size() - 2;
        if (e.names.front() == "ax-match" && n < 4) fail("usage: " + command + " <app> <label> <x> <y>");
        if (!e.usage.empty() && (n < e.minArgs || (e.exact && n != e.minArgs))) fail(e.usage);
        e.run(args);
        return;
    }
    fail("unknown command: " + command);
}

}  // namespace

int runHandrel(const Args& args) {
    // Killed in the middle of a command, the run still gives back the pasteboard and the focus it owes.
    platform::loop::onSignalsOnThread({SIGTERM, SIGINT, SIGHUP}, [](int sig) { endBySignal(sig); });
    int code = 0;
    try {
        try {
            setUpHandrelState(args);
            // Without a desktop named there is none to reach: every command that needs one fails, never reading
            // an empty, unlocked world.
            if (!platform::base::Env::nonEmpty("MIRRAVEL_DESKTOP"))
                platform::desktop::Desktop::setShared(
                    platform::desktop::unreachableDesktop("no desktop is named (MIRRAVEL_DESKTOP is not set)"));
            dispatch(args);
        } catch (const platform::desktop::DesktopUnavailable& e) {
            // A desktop that cannot be reached answers nothing: no check passes and no command reads it as empty.
            fail(std::string("the desktop cannot be reached: ") + e.what());
        }
    } catch (const HandrelExit& e) {
        code = e.code;
    }
    awaitOtherExit();
    return code;
}

}  // namespace mv
