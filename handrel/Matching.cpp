#include "handrel/Matching.hpp"

#include <algorithm>
#include <cmath>

#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
using b::Json;
using platform::desktop::Desktop;

namespace {

bool isActionableRole(const std::string& role) {
    const auto& r = actionableRoles();
    return std::find(r.begin(), r.end(), role) != r.end();
}

int rank(const std::string& kind) { return kind == "label" ? 3 : kind == "label~" ? 2 : kind == "role" ? 1 : 0; }

}  // namespace

Json axInfo(const AXElement& element) { return axInfo(element, axAttrs(element, infoAttributes())); }

Json axInfo(const AXElement& element, const AttrBatch& a) {
    Json r = Json::object();
    std::string role = a.role();
    r["role"] = role;
    r["label"] = a.label();
    if (auto v = a.string("AXValue")) r["value"] = prefixCharacters(*v, 2000);
    if (textRoles().count(role)) {
        ComposerText c = axComposerText(element);
        if (!(c.complete && c.text.empty())) {
            r["textValue"] = c.text;
            r["textValueComplete"] = c.complete;
        }
    }
    if (auto f = a.frame()) r["frame"] = frameJson(*f);
    return r;
}

std::optional<AXElement> axActionable(Point at, const std::string& appName) {
    AXElement app = axApp(appName);
    AXElement hit;
    if (Desktop::shared().elementAtPosition(app, at, hit) != 0) return std::nullopt;
    std::optional<AXElement> found;
    AXElement cur = hit;
    for (int step = 0; step <= 11; ++step) {
        if (isActionableRole(axRole(cur)) || axBool(cur, "AXEditable") == true) {
            found = cur;
            break;
        }
        auto parent = axAttr(cur, "AXParent");
        if (!parent || !parent->element()) return std::nullopt;
        cur = *parent->element();
    }
    if (!found) return std::nullopt;
    if (handrelState().windowScope) {
        auto w = axAttr(*found, "AXWindow");
        if (!w || !w->element() || !axWindowInScope(*w->element())) return std::nullopt;
    }
    return found;
}

std::optional<Match> axMatch(const std::string& appName, const std::string& label, Point near, double radius) {
    std::string wanted = normalizedLabel(label);
    bool hasPoint = !(near.x == -1 && near.y == -1);
    auto hitFallback = [&]() -> std::optional<Match> {
        if (auto e = axActionable(near, appName)) return Match{*e, "hit"};
        return std::nullopt;
    };
    if (wanted.empty()) return hitFallback();
    AXElement app = axApp(appName);
    std::vector<std::pair<AXElement, int>> stack;
    for (const auto& w : axWindows(app)) stack.emplace_back(w, 0);
    std::string wantedNoSpaces;
    for (char c : wanted) {
        if (c != ' ') wantedNoSpaces += c;
    }
    std::optional<Match> best;
    double bestDistance = 0;
    int taken = 0;
    SeenElements seen;
    while (!stack.empty() && taken < 20000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        ++taken;
        AttrBatch a = axAttrs(e, {"AXRole", "AXPosition", "AXSize", "AXTitle", "AXDescription", "AXPlaceholderValue", "AXHelp"});
        std::string role = a.role();
        auto frame = a.frame();
        if (isActionableRole(role) && frame && frame->width > 1) {
            std::string text = normalizedLabel(a.label());
            if (text.empty() && !textRoles().count(role)) text = normalizedLabel(axText(e, 40, 120));
            std::string kind;
            if (!text.empty()) {
                if (text == wanted)
                    kind = "label";
                else if (text.find(wanted) != std::string::npos || wanted.find(text) != std::string::npos)
                    kind = "label~";
            } else if (hasPoint && roleName(role) == wantedNoSpaces) {
                kind = "role";
            }
            if (!kind.empty()) {
                double distance = 0;
                if (hasPoint && !frame->contains(near)) distance = std::hypot(near.x - frame->midX(), near.y - frame->midY());
                if (distance <= radius &&
                    (!best || rank(kind) > rank(best->matchedBy) || (kind == best->matchedBy && distance < bestDistance))) {
                    best = Match{e, kind};
                    bestDistance = distance;
                }
            }
        }
        if (depth < 60) {
            for (const auto& k : axChildren(e)) stack.emplace_back(k, depth + 1);
        }
    }
    if (best) return best;
    return hitFallback();
}

std::vector<AXElement> axButtons(const AXElement& element) {
    std::vector<AXElement> out;
    std::vector<std::pair<AXElement, int>> stack{{element, 0}};
    SeenElements seen;
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        if (axRole(e) == "AXButton" && !axLabel(e).empty()) out.push_back(e);
        if (depth < 30) {
            auto kids = axChildren(e);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, depth + 1);
        }
    }
    return out;
}

}  // namespace mv
