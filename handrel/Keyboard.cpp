#include "handrel/Keyboard.hpp"

#include <atomic>
#include <memory>
#include <cmath>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Sky.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Url.hpp"

namespace mv {

namespace b = platform::base;
namespace d = platform::desktop;
using b::Json;
using d::Desktop;

const std::map<std::string, uint16_t>& keyCodes() {
    static const std::map<std::string, uint16_t> codes = {
        {"a", 0},       {"s", 1},        {"d", 2},      {"f", 3},        {"h", 4},         {"g", 5},      {"z", 6},
        {"x", 7},       {"c", 8},        {"v", 9},      {"b", 11},       {"q", 12},        {"w", 13},     {"e", 14},
        {"r", 15},      {"y", 16},       {"t", 17},     {"o", 31},       {"u", 32},        {"i", 34},     {"p", 35},
        {"l", 37},      {"j", 38},       {"k", 40},     {"n", 45},       {"m", 46},        {"1", 18},     {"2", 19},
        {"3", 20},      {"4", 21},       {"6", 22},     {"5", 23},       {"9", 25},        {"7", 26},     {"8", 28},
        {"0", 29},      {"=", 24},       {"-", 27},     {"]", 30},       {"[", 33},        {"'", 39},     {";", 41},
        {"\\", 42},     {",", 43},       {"/", 44},     {".", 47},       {"`", 50},        {"return", 36}, {"enter", 36},
        {"tab", 48},    {"space", 49},   {"delete", 51}, {"backspace", 51}, {"escape", 53}, {"esc", 53},   {"forwarddelete", 117},
        {"home", 115},  {"end", 119},    {"pageup", 116}, {"pagedown", 121}, {"left", 123}, {"right", 124}, {"down", 125},
        {"up", 126},
    };
    return codes;
}

namespace {

constexpr uint16_t kCommandKey = 55, kShiftKey = 56, kOptionKey = 58, kControlKey = 59;

void postKey(uint16_t code, bool down, uint64_t flags, int32_t pid, const std::string& unicode = "") {
    d::InputEvent e;
    e.type = down ? d::eventType::keyDown : d::eventType::keyUp;
    e.keyCode = code;
    e.keyDown = down;
    e.flags = flags;
    e.unicode = unicode;
    postInputEvent(e, d::PostRoute::publicToPid, pid);
}

std::vector<AXElement> childrenWithRole(const AXElement& e, const std::string& role) {
    std::vector<AXElement> out;
    for (const auto& k : axChildren(e)) {
        if (axRole(k) == role) out.push_back(k);
    }
    return out;
}

}  // namespace

AXElement innermostSheet(const AXElement& element) {
    AXElement cur = element;
    // Each step goes one sheet deeper; a chain longer than this is a cycle.
    for (int depth = 0; depth < 64; ++depth) {
        auto sheets = childrenWithRole(cur, "AXSheet");
        if (sheets.size() != 1) return cur;
        cur = sheets.front();
    }
    return cur;
}

std::optional<WindowTarget> inputWindow(const AXElement& element, int32_t pid) {
    auto frame = axFrame(element);
    if (!frame) return std::nullopt;
    std::string title = axString(element, "AXTitle").value_or("");
    d::WindowListOptions o;
    o.onScreenOnly = false;
    o.excludeDesktopElements = true;
    auto list = Desktop::shared().windowList(o);
    if (!list) return std::nullopt;
    auto known = Sky::windowID(element);
    std::vector<WindowTarget> matches;
    for (const auto& w : *list) {
        if (w.ownerPid != pid || !w.bounds) continue;
        bool match = known ? w.number == *known
                           : w.name.value_or("") == title && std::fabs(w.bounds->x - frame->x) < 2.0 &&
                                 std::fabs(w.bounds->y - frame->y) < 2.0 && std::fabs(w.bounds->width - frame->width) < 2.0 &&
                                 std::fabs(w.bounds->height - frame->height) < 2.0;
        if (match) matches.push_back(WindowTarget{w.number, *w.bounds});
    }
    if (matches.size() != 1) return std::nullopt;
    return matches.front();
}

std::optional<WindowTarget> keyboardWindow(const d::RunningApp& app) {
    AXElement appElement{app.pid, ""};
    auto focused = axAttr(appElement, "AXFocusedWindow");
    auto windows = axWindows(appElement);
    std::optional<AXElement> chosen;
    if (focused && focused->element() && axWindowInScope(*focused->element())) chosen = *focused->element();
    if (!chosen && !windows.empty()) chosen = windows.front();
    if (!chosen) return std::nullopt;
    return inputWindow(innermostSheet(*chosen), app.pid);
}

std::optional<RemotePanel> remoteOpenPanel(const d::RunningApp& app, const WindowTarget& sheetWindow) {
    std::optional<AXElement> sheet;
    for (const auto& w : axWindows(AXElement{app.pid, ""})) {
        AXElement inner = innermostSheet(w);
        if (axRole(inner) != "AXSheet") continue;
        if (auto id = Sky::windowID(inner); id && *id == sheetWindow.id) {
            sheet = inner;
            break;
        }
    }
    if (!sheet) return std::nullopt;
    std::set<uint32_t> numbers;
    for (const auto& k : axChildren(*sheet)) {
        if (auto id = Sky::windowID(k); id && *id != sheetWindow.id) numbers.insert(*id);
    }
    auto list = Desktop::shared().windowList(d::WindowListOptions{});
    if (!list) return std::nullopt;
    auto apps = Desktop::shared().runningApps();
    if (!apps) return std::nullopt;
    std::vector<RemotePanel> matches;
    for (const auto& w : *list) {
        if (!numbers.count(w.number) || !w.bounds) continue;
        const d::RunningApp* owner = nullptr;
        for (const auto& a : *apps) {
            if (a.pid == w.ownerPid) owner = &a;
        }
        if (!owner || owner->bundleId != std::string("com.apple.appkit.xpc.openAndSavePanelService")) continue;
        if (std::fabs(w.bounds->x - sheetWindow.bounds.x) < 2.0 && std::fabs(w.bounds->y - sheetWindow.bounds.y) < 2.0)
            matches.push_back(RemotePanel{*owner, WindowTarget{w.number, *w.bounds}});
    }
    if (matches.size() != 1) return std::nullopt;
    return matches.front();
}

std::optional<AXElement> menuEquivalent(int32_t pid, uint16_t code, uint64_t flags) {
    std::string name;
    for (const auto& [n, c] : keyCodes()) {
        if (c == code && n.size() == 1) {
            name = n;
            break;
        }
    }
    if (name.empty()) return std::nullopt;
    auto bar = axAttr(AXElement{pid, ""}, "AXMenuBar");
    if (!bar || !bar->element()) return std::nullopt;
    int64_t wanted = ((flags & modifierFlag::control) ? 4 : 0) + ((flags & modifierFlag::option) ? 2 : 0) +
                     ((flags & modifierFlag::shift) ? 1 : 0);
    std::vector<std::pair<AXElement, int>> stack{{*bar->element(), 0}};
    size_t visited = 0;
    SeenElements seen;
    while (!stack.empty() && visited++ < 100000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        AttrBatch a = axAttrs(e, {"AXRole", "AXMenuItemCmdChar", "AXMenuItemCmdModifiers", "AXEnabled"});
        if (a.role() == "AXMenuItem" && lowercased(a.string("AXMenuItemCmdChar").value_or("")) == name) {
            auto mods = a.get("AXMenuItemCmdModifiers");
            int64_t itemMask = mods && mods->integer() ? *mods->integer() : 0;
            bool modsMatch = mods && mods->integer() ? itemMask == wanted : wanted == 0;
            if (modsMatch && a.boolean("AXEnabled") != false) return e;
        }
        if (depth <= 5) {
            for (const auto& k : axChildren(e)) stack.emplace_back(k, depth + 1);
        }
    }
    return std::nullopt;
}

void key(const std::string& combo, int32_t pid) {
    std::vector<std::string> pieces;
    std::string cur;
    for (char c : lowercased(combo) + "+") {
        if (c == '+') {
            if (!cur.empty()) pieces.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (pieces.empty()) throw InputFailure{"no key in combo: " + combo};
    uint64_t flags = 0;
    std::optional<uint16_t> code;
    for (const auto& p : pieces) {
        if (p == "cmd" || p == "command" || p == "meta" || p == "super") {
            flags |= modifierFlag::command;
        } else if (p == "shift") {
            flags |= modifierFlag::shift;
        } else if (p == "alt" || p == "option" || p == "opt") {
            flags |= modifierFlag::option;
        } else if (p == "ctrl" || p == "control") {
            flags |= modifierFlag::control;
        } else if (auto it = keyCodes().find(p); it != keyCodes().end()) {
            code = it->second;
        } else {
            throw InputFailure{"unknown key: " + p};
        }
    }
    if (!code) throw InputFailure{"no key in combo: " + combo};
    if (flags & modifierFlag::command) {
        // An application in the background often ignores a bare command key: its menu item is pressed instead.
        if (auto item = menuEquivalent(pid, *code, flags)) {
            if (sessionUsable()) {
                if (axPerform(*item, "AXPress") != 0) throw InputFailure{"target menu shortcut failed: " + combo};
                pauseMs(100);
            } else {
                handrelState().droppedWhileLocked = true;
            }
            return;
        }
        postKey(kCommandKey, true, flags, pid);
    }
    if (flags & modifierFlag::shift) postKey(kShiftKey, true, flags, pid);
    if (flags & modifierFlag::option) postKey(kOptionKey, true, flags, pid);
    if (flags & modifierFlag::control) postKey(kControlKey, true, flags, pid);
    postKey(*code, true, flags, pid);
    postKey(*code, false, flags, pid);
    if (flags & modifierFlag::control) postKey(kControlKey, false, flags, pid);
    if (flags & modifierFlag::option) postKey(kOptionKey, false, flags, pid);
    if (flags & modifierFlag::shift) postKey(kShiftKey, false, flags, pid);
    if (flags & modifierFlag::command) postKey(kCommandKey, false, flags, pid);
}

void backgroundText(const std::string& text, int32_t pid) {
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        t += text[i];
    }
    std::vector<std::string> lines{""};
    for (char c : t) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) {
            key("shift+return", pid);
            pauseMs(50);
        }
        // Chunks of at most 20 UTF-16 units; a scalar is never split between two.
        const std::string& line = lines[l];
        std::string chunk;
        int units = 0;
        for (size_t i = 0; i < line.size();) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
            len = std::min(len, line.size() - i);
            int scalarUnits = len == 4 ? 2 : 1;
            if (units + scalarUnits > 20) {
                postKey(0, true, 0, pid, chunk);
                postKey(0, false, 0, pid, chunk);
                chunk.clear();
                units = 0;
            }
            chunk.append(line, i, len);
            units += scalarUnits;
            i += len;
        }
        if (!chunk.empty()) {
            postKey(0, true, 0, pid, chunk);
            postKey(0, false, 0, pid, chunk);
        }
    }
}

Json withTargetKeyboard(const std::string& appArg, const std::function<void(int32_t pid)>& body) {
    if (!sessionUsable()) return Json{{"ok", false}, {"locked", true}, {"error", "the Mac is locked or not on console"}};
    auto app = runningApp(appArg);
    if (!app || app->hidden) return Json{{"ok", false}, {"error", "target app is not running or is hidden"}};
    auto window = keyboardWindow(*app);
    if (!window) return Json{{"ok", false}, {"error", "no unambiguous target keyboard window"}};
    d::RunningApp target = *app;
    WindowTarget targetWindow = *window;
    if (auto panel = remoteOpenPanel(*app, *window)) {
        target = panel->app;
        targetWindow = panel->window;
    }
    std::optional<AXElement> restoreElement;
    bool anySheet = false;
    for (const auto& w : axWindows(AXElement{app->pid, ""})) anySheet = anySheet || !childrenWithRole(w, "AXSheet").empty();
    if (!anySheet && isChromium(*app)) restoreElement = axFocused(appArg);

    auto run = [&]() -> Json {
        try {
            body(target.pid);
        } catch (const InputFailure& f) {
            return Json{{"ok", false}, {"error", f.message}};
        }
        return Json{{"ok", true}, {"via", "background"}, {"window", targetWindow.id}, {"pid", target.pid}};
    };
    if (foregroundPID() == target.pid) {
        auto focused = axAttr(AXElement{target.pid, ""}, "AXFocusedWindow");
        std::optional<WindowTarget> keyWindow;
        if (focused && focused->element()) keyWindow = inputWindow(innermostSheet(*focused->element()), target.pid);
        if (!keyWindow || keyWindow->id != targetWindow.id)
            return Json{{"ok", false}, {"error", "another window of the target app currently owns the user's keyboard"}};
        return run();
    }
    bool held = inputFocusHeld(target.pid);
    // The focus goes back on every path, also when the process ends in the middle of the body: owed before the
    // record goes out, so a signal in the pause after it still takes it away.
    std::optional<ExitCleanup> handBack;
    if (!held) {
        int32_t pid = target.pid;
        uint32_t windowId = targetWindow.id;
        handBack.emplace([pid, windowId, restoreElement] {
            pauseMs(50);
            if (foregroundPID() == pid) return;
            if (!inputFocusHeld(pid)) Sky::focus(pid, windowId, false);
            if (restoreElement && isTextInput(*restoreElement)) {
                axSet(*restoreElement, "AXFocused", AXValue::ofBool(true));
                pauseMs(100);
            }
        });
        if (!Sky::focus(target.pid, targetWindow.id, true)) {
            handBack->dismiss();
            return Json{{"ok", false}, {"error", "background keyboard focus is unavailable on this macOS"}};
        }
    }
    if (!Sky::makeKey(target.pid, targetWindow.id))
        return Json{{"ok", false}, {"error", "background key-window selection failed"}};
    return run();
}

std::vector<d::PasteboardItem> readPasteboardForPaste() {
    auto items = Desktop::shared().pasteboardItems();
    // What cannot be read cannot be given back: the paste is refused before the pasteboard changes.
    if (!items) throw InputFailure{"the pasteboard cannot be read; nothing was pasted"};
    std::vector<d::PasteboardItem> saved;
    for (auto& item : *items) {
        if (!item.types.empty()) saved.push_back(std::move(item));
    }
    return saved;
}

void withClipboard(const std::function<bool()>& write, const std::function<void()>& body) {
    auto& desk = Desktop::shared();
    std::vector<d::PasteboardItem> saved = readPasteboardForPaste();
    // Owed from before the first change: an exit in the middle of the write still gives the person's items back.
    // A count that could not be read after our write leaves no way to tell another writer: the items come back.
    auto count = std::make_shared<std::atomic<int64_t>>(-1);
    auto changed = std::make_shared<std::atomic<bool>>(false);
    auto notGivenBack = std::make_shared<std::atomic<bool>>(false);
    std::optional<ExitCleanup> restore;
    restore.emplace([saved, count, changed, notGivenBack] {
        if (!changed->load()) return;
        pauseMs(300);
        auto& desktop = Desktop::shared();
        // Someone wrote to the pasteboard meanwhile: their contents win.
        if (int64_t ours = count->load(); ours >= 0) {
            auto now = desktop.pasteboardChangeCount();
            if (now && *now != ours) return;
        }
        if (!desktop.clearPasteboard() || (!saved.empty() && !desktop.writePasteboard(saved))) notGivenBack->store(true);
    });
    std::optional<int64_t> cleared;
    bool wrote = false;
    std::optional<int64_t> ours;
    if (!throughInputGate([&] {
            changed->store(true);
            cleared = desk.clearPasteboard();
            if (!cleared) return;
            wrote = write();
            if (wrote) ours = desk.pasteboardChangeCount();
        }))
        return;
    // Nothing goes to the target unless the pasteboard holds exactly the files: a refused clear would paste the
    // person's own items, a refused write whatever was left.
    if (!cleared) throw InputFailure{"the pasteboard could not be cleared; nothing was pasted"};
    if (!wrote) throw InputFailure{"the files could not be put on the pasteboard; nothing was pasted"};
    if (!ours) throw InputFailure{"the pasteboard cannot be read after the files were put on it; nothing was pasted"};
    count->store(*ours);
    body();
    // The paste went out, but the person's items are not back: that is no success.
    restore.reset();
    if (notGivenBack->load()) throw InputFailure{"the files were pasted, but the pasteboard could not be given back"};
}

void bgKeyCommand(const std::vector<std::string>& args) {
    const std::string combo = args[3];
    emit(withTargetKeyboard(args[2], [&](int32_t pid) { key(combo, pid); }));
}

void bgTypeCommand(const std::vector<std::string>& args) {
    const std::string text = args[3];
    if (!b::Text::isValidUtf8(text)) fail("the text is not valid UTF-8");
    emit(withTargetKeyboard(args[2], [&](int32_t pid) { backgroundText(text, pid); }));
}

void bgPasteFilesCommand(const std::vector<std::string>& args) {
    std::vector<std::string> paths(args.begin() + 3, args.end());
    // A file address is made from the path as it is: a relative or empty one would name some other file.
    for (const auto& p : paths) {
        if (p.empty() || p.front() != '/') fail("not an absolute file path: \"" + p + "\"");
    }
    // An unreadable pasteboard refuses the paste before the target's focus or anything else changes.
    try {
        readPasteboardForPaste();
    } catch (const InputFailure& f) {
        emit(Json{{"ok", false}, {"error", f.message}});
        return;
    }
    emit(withTargetKeyboard(args[2], [&](int32_t pid) {
        withClipboard(
            [&] {
                std::vector<d::PasteboardItem> items;
                for (const auto& p : paths)
                    items.push_back(d::PasteboardItem{{{"public.file-url", "file://" + b::percentEncode(p, "/")}}});
                return Desktop::shared().writePasteboard(items);
            },
            [&] { key("cmd+v", pid); });
    }));
}

}  // namespace mv
