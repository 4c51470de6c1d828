#include "handrel/MenusAndModals.hpp"

#include <algorithm>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/TextRoutines.hpp"
#include "handrel/Matching.hpp"
#include "platform/base/Json.hpp"

namespace mv {

using platform::base::Json;

std::vector<AXElement> axMenuBarItems(const std::string& appName) {
    AXElement app = axApp(appName);
    auto bar = axAttr(app, "AXMenuBar");
    if (!bar || !bar->element()) return {};
    return axChildren(*bar->element());
}

Json axList(const std::string& appName, size_t limit) {
    AXElement app = axApp(appName);
    Json out = Json::array();
    std::vector<std::pair<AXElement, int>> stack;
    for (const auto& w : axWindows(app)) stack.emplace_back(w, 0);
    int examined = 0;
    const auto& roles = actionableRoles();
    SeenElements seen;
    while (!stack.empty() && out.size() < limit && examined < 20000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        ++examined;
        AttrBatch a = axAttrs(e, infoAttributes());
        std::string role = a.role();
        if (std::find(roles.begin(), roles.end(), role) != roles.end()) {
            auto frame = a.frame();
            if (frame && frame->width > 1 && frame->height > 1) {
                Json rec = axInfo(e, a);
                if (rec["label"].get<std::string>().empty() && !textRoles().count(role)) rec["label"] = axText(e, 40, 120);
                if (a.boolean("AXEnabled") == false) rec["disabled"] = true;
                out.push_back(rec);
            }
        }
        if (depth < 60) {
            auto kids = axChildren(e);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, depth + 1);
        }
    }
    return out;
}

std::vector<std::pair<AXElement, std::string>> axModalElements(const std::string& appName) {
    AXElement app = axApp(appName);
    std::vector<std::pair<AXElement, std::string>> out;
    std::vector<std::pair<AXElement, int>> stack;
    for (const auto& w : axWindows(app)) stack.emplace_back(w, 0);
    int examined = 0;
    SeenElements seen;
    while (!stack.empty() && out.size() < 8 && examined < 20000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        ++examined;
        bool candidate = depth > 0 || axBool(e, "AXModal") == true;
        if (candidate) {
            std::string role = axRole(e);
            std::string subrole = axString(e, "AXSubrole").value_or("");
            if (modalRoles().count(role) || modalSubroles().count(subrole)) {
                auto frame = axFrame(e);
                if (frame && frame->width > 1 && frame->height > 1) {
                    out.emplace_back(e, subrole);
                    continue;
                }
            }
        }
        if (depth < 60) {
            auto kids = axChildren(e);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, depth + 1);
        }
    }
    return out;
}

std::string modalText(const AXElement& element) { return axText(element, 80, 2000); }

Json axModals(const std::string& appName) {
    Json out = Json::array();
    for (const auto& [e, subrole] : axModalElements(appName)) {
        Json rec = axInfo(e);
        rec.erase("value");
        rec["subrole"] = subrole;
        rec["text"] = modalText(e);
        Json buttons = Json::array();
        for (const auto& bt : axButtons(e)) buttons.push_back(axLabel(bt));
        rec["buttons"] = buttons;
        out.push_back(rec);
    }
    return out;
}

Json reveal(const std::string& appName) {
    auto app = runningApp(appName);
    if (!app) return Json{{"ok", false}, {"error", "app not running"}};
    Json did = Json::array();
    if (app->hidden) {
        platform::desktop::Desktop::shared().unhide(app->pid);
        did.push_back("unhid");
    }
    auto windows = axWindows(axApp(appName));
    bool allMinimized = !windows.empty();
    for (const auto& w : windows) allMinimized = allMinimized && axBool(w, "AXMinimized") == true;
    if (allMinimized) {
        axSet(windows.front(), "AXMinimized", AXValue::ofBool(false));
        did.push_back("unminimized \"" + axString(windows.front(), "AXTitle").value_or("") + "\"");
    }
    return Json{{"ok", true}, {"did", did}, {"windows", static_cast<int64_t>(windows.size())}};
}

std::string menuKey(const std::string& title) {
    // Another application's title may be any length: only its beginning is compared (and cut short, the erasing
    // below costs little).
    size_t n = std::min(title.size(), kMenuKeyBytes);
    while (n > 0 && n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
    std::string t = title.substr(0, n);
    for (const std::string& cut : {std::string("\xE2\x80\xA6"), std::string("...")}) {
        for (size_t at; (at = t.find(cut)) != std::string::npos;) t.erase(at, cut.size());
    }
    return normalizedLabel(t);
}

Json axMenu(const std::string& appName, const std::vector<std::string>& path) {
    if (path.empty()) return Json{{"ok", false}, {"error", "empty menu path"}};
    std::vector<AXElement> level = axMenuBarItems(appName);
    std::vector<std::string> walked;
    auto joined = [&] {
        std::string s;
        for (size_t i = 0; i < walked.size(); ++i) s += (i ? " > " : "") + walked[i];
        return s;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        std::string want = menuKey(path[i]);
        std::vector<std::string> keys;
        for (const auto& e : level) keys.push_back(menuKey(menuTitle(e)));
        std::optional<size_t> found;
        // A title that says nothing (empty, blank, only an ellipsis) names no item: as a prefix it would
        // press the first one.
        for (size_t k = 0; k < keys.size() && !found && !want.empty(); ++k) {
            if (keys[k] == want) found = k;
        }
        for (size_t k = 0; k < keys.size() && !found && !want.empty(); ++k) {
            if (!keys[k].empty() && keys[k].rfind(want, 0) == 0) found = k;
        }
        if (!found) {
            std::string available;
            for (const auto& k : keys) {
                if (k.empty()) continue;
                if (available.size() > 4096) {
                    available += " | …";
                    break;
                }
                if (!available.empty()) available += " | ";
                available += k;
            }
            return Json{{"ok", false},
                        {"error", "no menu item \"" + path[i] + "\" under " + (walked.empty() ? "the menu bar" : joined()) +
                                      "; available: " + available}};
        }
        AXElement item = level[*found];
        walked.push_back(menuTitle(item));
        if (i + 1 == path.size()) {
            if (axBool(item, "AXEnabled") == false)
                return Json{{"ok", false}, {"error", "menu item " + joined() + " is disabled"}};
            int status = axPerform(item, "AXPress");
            return Json{{"ok", status == 0}, {"pressed", joined()}, {"axError", status}};
        }
        std::vector<AXElement> next;
        for (const auto& menu : axChildren(item)) {
            for (const auto& entry : axChildren(menu)) next.push_back(entry);
        }
        level = std::move(next);
    }
    return Json{{"ok", false}, {"error", "empty menu path"}};
}

void revealCommand(const std::vector<std::string>& args) { emit(reveal(args[2])); }

void axMenuCommand(const std::vector<std::string>& args) {
    emit(axMenu(args[2], std::vector<std::string>(args.begin() + 3, args.end())));
}

}  // namespace mv
