#include "handrel/ActionCommands.hpp"

#include <cmath>

#include "handrel/Elements.hpp"
#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Matching.hpp"
#include "handrel/MenusAndModals.hpp"
#include "handrel/QueryCommands.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
using b::Json;

namespace {

// A failure reply that carries more than its error: written, then the run ends with exit code 1.
[[noreturn]] void failWith(Json reply) {
    emit(reply);
    endRun(1);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool isActionable(const std::string& role) {
    const auto& r = actionableRoles();
    return std::find(r.begin(), r.end(), role) != r.end();
}

Json pressReply(const AXElement& e, Json reply) {
    Json record = axInfo(e);
    int status = axPerform(e, "AXPress");
    reply["ok"] = status == 0;
    reply["axError"] = status;
    if (!reply.contains("element")) reply["element"] = record;
    if (reply["element"].is_null()) reply.erase("element");
    return reply;
}

}  // namespace

void axPressCommand(const std::vector<std::string>& args) {
    Point p{num(3), num(4)};
    auto e = axActionable(p, args[2]);
    if (!e) failWith(Json{{"ok", false}, {"error", "no element"}});
    emit(pressReply(*e, Json::object()));
}

void axPressChildCommand(const std::vector<std::string>& args) {
    const std::string& rowLabel = args[3];
    const std::string& childText = args[4];
    auto row = axMatch(args[2], rowLabel, Point{-1, -1}, 160);
    std::optional<Rect> frame = row ? axFrame(row->element) : std::nullopt;
    if (!row || !frame) failWith(Json{{"ok", false}, {"error", "no row matching " + quoted(rowLabel)}});
    if (args.size() > 5) {
        auto role = axString(row->element, "AXRole");
        if (!role || *role != args[5])
            failWith(Json{{"ok", false},
                          {"error", "row matching " + quoted(rowLabel) + " is not a " + args[5]},
                          {"row", axInfo(row->element)}});
    }
    // Hover first: rows show their controls only under the pointer.
    Point centre{frame->midX(), frame->midY()};
    auto app = runningApp(args[2]);
    auto window = app ? windowAt(app->pid, centre) : std::nullopt;
    if (!app || !window) fail("no target window for row hover");
    if (auto problem = backgroundMotion(*app, *window, centre, std::nullopt, std::nullopt)) fail(*problem);
    pauseMs(500);
    std::vector<AXElement> controls;
    for (const auto& kid : axChildren(row->element)) {
        auto actions = axActions(kid);
        if (std::find(actions.begin(), actions.end(), "AXPress") != actions.end()) controls.push_back(kid);
    }
    std::optional<AXElement> chosen;
    if (childText == "last") {
        if (!controls.empty()) chosen = controls.back();
    } else {
        std::string wanted = normalizedLabel(childText);
        for (const auto& c : controls) {
            if (normalizedLabel(axText(c, 40, 120)) == wanted) {
                chosen = c;
                break;
            }
        }
    }
    if (!chosen) {
        Json texts = Json::array();
        for (const auto& c : controls) texts.push_back(axText(c, 40, 120));
        failWith(Json{{"ok", false}, {"error", "row has no control " + quoted(childText)}, {"controls", texts}});
    }
    Json reply = Json{{"row", axInfo(row->element)}, {"pressed", axText(*chosen, 40, 120)}, {"element", nullptr}};
    emit(pressReply(*chosen, reply));
}

void axPressInDocumentCommand(const std::vector<std::string>& args) {
    const std::string& document = args[3];
    const std::string& button = args[4];
    AXElement app = axApp(args[2]);
    std::vector<AXElement> documents;
    walk(app, false, 80, 30000, [&](const AXElement& e, int) {
        if (axRole(e) == "AXWebArea" && !axLabel(e).empty()) documents.push_back(e);
        return true;
    });
    if (documents.size() != 1 || axLabel(documents.front()) != document)
        fail("the expected conversation document is not uniquely open");
    std::vector<AXElement> buttons;
    for (const auto& bt : axButtons(documents.front())) {
        if (axLabel(bt) == button) buttons.push_back(bt);
    }
    if (buttons.size() != 1) fail("the expected conversation has no unique button with that exact label");
    // The document may have changed under us (another conversation opened in its place).
    if (axLabel(documents.front()) != document) fail("the expected conversation has no unique button with that exact label");
    int status = axPerform(buttons.front(), "AXPress");
    emit(Json{{"ok", status == 0}, {"pressed", button}, {"document", document}, {"axError", status}});
}

void axPressExactCommand(const std::vector<std::string>& args) {
    const std::string& label = args[3];
    std::string wanted = normalizedLabel(label);
    std::string mode = args.size() > 4 ? args[4] : "only";
    // A misspelt "only" must never press one of several matches.
    if (mode != "only" && mode != "last") fail("usage: ax-press-exact <app> <label> [only|last] [container label]");
    AXElement app = axApp(args[2]);
    std::vector<AXElement> start = axWindows(app);
    if (args.size() > 5) {
        std::string container = normalizedLabel(args[5]);
        if (container.empty()) fail("empty navigation container");
        std::vector<AXElement> groups;
        walk(app, false, 80, 30000, [&](const AXElement& e, int) {
            if (axRole(e) == "AXGroup" && normalizedLabel(axLabel(e)) == container) groups.push_back(e);
            return true;
        });
        if (groups.size() != 1) fail("the requested navigation container is not unique");
        start = groups;
    }
    struct Found {
        AXElement element;
        double minY;
    };
    std::vector<Found> matches;
    walkElements(start, false, 80, 30000, [&](const AXElement& e, int) {
        AttrBatch a = axAttrs(e, {"AXRole", "AXTitle", "AXDescription", "AXPlaceholderValue", "AXHelp", "AXPosition", "AXSize"});
        if (!wanted.empty() && isActionable(a.role()) && normalizedLabel(a.label()) == wanted) {
            auto f = a.frame();
            matches.push_back({e, f ? f->y : 0});
        }
        return true;
    });
    if (matches.empty()) failWith(Json{{"ok", false}, {"error", "no element labelled " + quoted(label)}});
    if (mode == "only" && matches.size() > 1)
        failWith(Json{{"ok", false}, {"error", std::to_string(matches.size()) + " elements labelled " + quoted(label)}});
    const Found* lowest = &matches.front();
    for (const auto& m : matches) {
        if (m.minY > lowest->minY) lowest = &m;
    }
    Json reply = Json{{"matches", static_cast<int64_t>(matches.size())}};
    emit(pressReply(lowest->element, reply));
}

void axMatchCommand(const std::vector<std::string>& args) {
    Point p{num(4), num(5)};
    auto m = axMatch(args[2], args[3], p, 160);
    if (!m) failWith(Json{{"ok", false}, {"error", "no element"}});
    if (args[1] == "ax-match") {
        emit(Json{{"ok", true}, {"element", axInfo(m->element)}, {"matchedBy", m->matchedBy}});
        return;
    }
    emit(pressReply(m->element, Json{{"matchedBy", m->matchedBy}}));
}

void axFocusCommand(const std::vector<std::string>& args) {
    Point p{num(4), num(5)};
    auto m = axMatch(args[2], args[3], p, 160);
    if (!m) failWith(Json{{"ok", false}, {"error", "no element"}});
    int status = axSet(m->element, "AXFocused", AXValue::ofBool(true));
    emit(Json{{"ok", status == 0}, {"element", axInfo(m->element)}, {"matchedBy", m->matchedBy}});
}

void axSliderCommand(const std::vector<std::string>& args) {
    const std::string& label = args[3];
    AXElement app = axApp(args[2]);
    std::vector<AXElement> sliders;
    walk(app, false, 60, 0, [&](const AXElement& e, int) {
        if (axRole(e) == "AXSlider" && axLabel(e) == label) sliders.push_back(e);
        return true;
    });
    if (sliders.size() != 1)
        failWith(Json{{"ok", false}, {"error", std::to_string(sliders.size()) + " sliders labelled " + quoted(label)}});
    const AXElement& slider = sliders.front();
    Json reply = Json{{"ok", true}};
    if (args.size() > 4) {
        const std::string& action = args[4];
        int status = 0;
        if (action == "increment") {
            status = axPerform(slider, "AXIncrement");
        } else if (action == "decrement") {
            status = axPerform(slider, "AXDecrement");
        } else if (action == "focus") {
            status = axSet(slider, "AXFocused", AXValue::ofBool(true));
        } else {
            auto value = parseDouble(action);
            if (!value || !std::isfinite(*value)) fail("not a number: " + action);
            status = axSet(slider, "AXValue", AXValue::ofReal(*value));
        }
        pauseMs(300);
        reply["ok"] = status == 0;
        reply["axError"] = status;
    }
    auto reading = [&](const char* attribute) -> Json {
        auto v = axAttr(slider, attribute);
        auto n = v ? v->number() : std::nullopt;
        return n && std::isfinite(*n) ? Json(*n) : Json();
    };
    reply["value"] = reading("AXValue");
    reply["min"] = reading("AXMinValue");
    reply["max"] = reading("AXMaxValue");
    emit(reply);
}

void axModalPressCommand(const std::vector<std::string>& args) {
    const std::string& text = args[3];
    const std::string& button = args[4];
    std::vector<AXElement> dialogs;
    for (const auto& [e, subrole] : axModalElements(args[2])) {
        if (axText(e, 80, 2000) == text) dialogs.push_back(e);
    }
    if (dialogs.size() != 1)
        failWith(Json{{"ok", false},
                      {"error", std::to_string(dialogs.size()) + " dialogs read exactly the approved text"},
                      {"modals", axModals(args[2])}});
    std::vector<AXElement> buttons;
    for (const auto& bt : axButtons(dialogs.front())) {
        if (axLabel(bt) == button) buttons.push_back(bt);
    }
    if (buttons.size() != 1)
        failWith(Json{{"ok", false},
                      {"error", std::to_string(buttons.size()) + " buttons labelled " + quoted(button) + " in that dialog"}});
    int status = axPerform(buttons.front(), "AXPress");
    emit(Json{{"ok", status == 0}, {"axError", status}, {"pressed", button}});
}

void axSetValueCommand(const std::vector<std::string>& args) {
    Point p{num(3), num(4)};
    auto e = axActionable(p, args[2]);
    if (!e) failWith(Json{{"ok", false}, {"error", "no element"}});
    axSet(*e, "AXFocused", AXValue::ofBool(true));
    int status = axSet(*e, "AXValue", AXValue::ofString(args[5]));
    pauseMs(200);
    emit(Json{{"ok", status == 0}, {"axError", status}, {"element", axInfo(*e)}});
}

}  // namespace mv
