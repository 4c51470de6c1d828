#include "handrel/MenusAndModals.hpp"

#include <algorithm>

#include "handrel/HandrelState.hpp"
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
    while (!stack.empty() && out.size() < limit && examined < 20000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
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
    while (!stack.empty() && out.size() < 8 && examined < 20000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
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

}  // namespace mv
