#include "handrel/QueryCommands.hpp"

#include <cmath>
#include <map>

#include "handrel/Elements.hpp"
#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Matching.hpp"
#include "handrel/MenusAndModals.hpp"
#include "handrel/ReplyJson.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
using b::Json;
using platform::desktop::Desktop;

namespace {


std::string joinTexts(const std::vector<std::string>& texts) {
    std::string s;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) s += ' ';
        s += texts[i];
    }
    return s;
}

}  // namespace

double num(size_t position) {
    const auto& args = handrelState().args;
    std::optional<double> v;
    if (position < args.size()) v = parseDouble(args[position]);
    // Infinity or NaN is no place on the screen: refused like a word that is no number.
    if (!v || !std::isfinite(*v)) fail("missing numeric arg " + std::to_string(position));
    return *v;
}

void permissionsCommand() {
    auto& desk = Desktop::shared();
    emit(Json{{"ok", true}, {"accessibility", desk.accessibilityTrusted()}, {"screenRecording", desk.screenCaptureAllowed()}});
}

void sceneCommand() {
    auto& desk = Desktop::shared();
    auto front = desk.frontmostApp();
    auto pointer = desk.pointerLocation().value_or(Point{0, 0});
    emit(Json{{"ok", true},
              {"pid", front ? front->pid : 0},
              {"bundleId", front ? front->bundleId.value_or("") : ""},
              {"x", pointer.x},
              {"y", pointer.y}});
}

void sessionCommand() {
    auto dict = Desktop::shared().sessionDictionary();
    Json d = dict && dict->is_object() ? *dict : Json::object();
    emit(Json{{"ok", true},
              {"locked", sessionFlag(d, "CGSSessionScreenIsLocked").value_or(false)},
              {"onConsole", sessionFlag(d, "kCGSSessionOnConsoleKey").value_or(true)}});
}

void windowsCommand(const std::vector<std::string>& args) {
    auto app = runningApp(args[2]);
    if (!app) {
        emit(Json{{"ok", true}, {"running", false}, {"windows", Json::array()}});
        return;
    }
    emit(Json{{"ok", true},
              {"running", true},
              {"pid", app->pid},
              {"name", app->name.value_or("")},
              {"bundleId", app->bundleId.value_or("")},
              {"active", app->active},
              {"windows", windows(app->pid)}});
}

void axFindTextCommand(const std::vector<std::string>& args) {
    AXElement app = axApp(args[2]);
    // A text asked twice is counted once.
    std::vector<std::string> wanted;
    for (size_t i = 3; i < args.size(); ++i) {
        if (std::find(wanted.begin(), wanted.end(), args[i]) == wanted.end()) wanted.push_back(args[i]);
    }
    std::map<std::string, int64_t> counts;
    std::map<std::string, Json> frames;
    for (const auto& w : wanted) counts[w] = 0;
    walk(app, false, 80, 30000, [&](const AXElement& e, int) {
        AttrBatch a = axAttrs(e, {"AXValue", "AXTitle", "AXDescription", "AXPosition", "AXSize"});
        std::vector<std::string> texts;
        for (const char* n : {"AXValue", "AXTitle", "AXDescription"}) {
            if (auto t = a.string(n)) texts.push_back(*t);
        }
        std::string joined = joinTexts(texts);
        auto frame = a.frame();
        for (const auto& w : wanted) {
            if (joined.find(w) == std::string::npos) continue;
            counts[w] += 1;
            if (!frames.count(w) && frame) frames[w] = frameJson(*frame);
        }
        return true;
    });
    Json c = Json::object(), f = Json::object();
    for (const auto& w : wanted) c[w] = counts[w];
    for (const auto& [k, v] : frames) f[k] = v;
    emit(Json{{"ok", true}, {"counts", c}, {"frames", f}});
}

void axTextsAtCommand(const std::vector<std::string>& args) {
    Point p{num(3), num(4)};
    AXElement app = axApp(args[2]);
    Json texts = Json::array();
    walk(app, false, 80, 30000, [&](const AXElement& e, int) {
        AttrBatch a = axAttrs(e, {"AXPosition", "AXSize", "AXValue", "AXTitle", "AXDescription"});
        auto frame = a.frame();
        if (!frame || !frame->contains(p) || frame->width * frame->height >= 250000) return true;
        std::vector<std::string> nonEmpty;
        for (const char* n : {"AXValue", "AXTitle", "AXDescription"}) {
            if (auto t = a.string(n); t && !t->empty()) nonEmpty.push_back(*t);
        }
        std::string joined = joinTexts(nonEmpty);
        if (!joined.empty()) texts.push_back(prefixCharacters(joined, 200));
        return true;
    });
    emit(Json{{"ok", true}, {"texts", texts}});
}

void axAtCommand(const std::vector<std::string>& args) {
    Point p{num(3), num(4)};
    auto e = axActionable(p, args[2]);
    emit(Json{{"ok", true}, {"element", e ? axInfo(*e) : Json()}});
}

void axPopupItemsCommand(const std::vector<std::string>& args) {
    AXElement app = axApp(args[2]);
    Json items = Json::array();
    std::vector<std::pair<AXElement, int>> stack;
    for (const auto& w : axWindows(app)) stack.emplace_back(w, 0);
    SeenElements seen;
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        auto kids = axChildren(e);
        if (axRole(e) == "AXMenuItem") {
            Json texts = Json::array();
            std::vector<AXElement> work = kids;
            SeenElements inItem;
            while (!work.empty()) {
                AXElement first = work.front();
                work.erase(work.begin());
                if (!inItem.first(first)) continue;
                if (axRole(first) == "AXStaticText") {
                    if (auto v = axString(first, "AXValue"); v && !v->empty()) texts.push_back(*v);
                }
                auto sub = axChildren(first);
                work.insert(work.begin(), sub.begin(), sub.end());
            }
            Json rec = axInfo(e);
            rec["texts"] = texts;
            items.push_back(rec);
        } else if (depth < 60) {
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, depth + 1);
        }
    }
    emit(Json{{"ok", true}, {"items", items}});
}

void axMenubarCommand(const std::vector<std::string>& args) {
    Json menus = Json::array();
    for (const auto& item : axMenuBarItems(args[2])) {
        std::string t = menuTitle(item);
        if (!t.empty() && t != "Apple") menus.push_back(t);
    }
    emit(Json{{"ok", true}, {"menus", menus}});
}

void axListCommand(const std::vector<std::string>& args) { emit(Json{{"ok", true}, {"elements", axList(args[2], 400)}}); }

void axDumpCommand(const std::vector<std::string>& args) {
    AXElement app = axApp(args[2]);
    constexpr size_t kMost = 4000;
    // The walk in document order from the windows in scope, 80 levels deep. An element's record attributes and
    // its children come in one read, and the elements next on the stack are read with it, so a large tree takes
    // a request per batch rather than two per element.
    static const std::vector<std::string> names = {"AXRole",  "AXTitle",    "AXDescription", "AXPlaceholderValue", "AXHelp",
                                                   "AXValue", "AXPosition", "AXSize",        "AXSubrole",          "AXChildren"};
    struct Entry {
        AXElement element;
        int depth = 0;
        std::optional<AttrBatch> read;
    };
    std::vector<Entry> stack;
    for (const auto& w : axWindows(app)) stack.push_back({w, 0, std::nullopt});
    SeenElements seen;
    // The reply is written as the walk goes, by the reply writer's rules (keys in sorted order): a tree of
    // records for thousands of elements cost more than the reads.
    std::string out;
    out.reserve(1 << 20);  // room taken as it is written: no copy of a long reply each time it grows
    out = "{\"elements\":[";
    size_t count = 0;
    while (!stack.empty() && count < kMost) {
        if (!stack.back().read) {
            std::vector<size_t> slots;
            std::vector<AXElement> batch;
            size_t room = std::min<size_t>(256, kMost - count);
            for (size_t i = stack.size(); i-- > 0 && batch.size() < room;) {
                if (stack[i].read) continue;
                slots.push_back(i);
                batch.push_back(stack[i].element);
            }
            auto reads = axAttrsOfEach(batch, names);
            for (size_t k = 0; k < slots.size(); ++k) stack[slots[k]].read = std::move(reads[k]);
        }
        Entry entry = std::move(stack.back());
        stack.pop_back();
        if (!seen.first(entry.element)) continue;
        const AXElement& e = entry.element;
        const AttrBatch& a = *entry.read;
        int depth = entry.depth;
        if (depth < 80) {
            if (const AXValue* k = a.find("AXChildren"); k && k->isElements()) {
                auto kids = *k->elements();
                for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({std::move(*it), depth + 1, std::nullopt});
            }
        }
        // The record of axInfo with its depth and subrole, a number's value as its text; keys in sorted order.
        std::string role = a.role();
        if (count++) out += ',';
        out += "{\"depth\":" + std::to_string(depth);
        if (auto f = a.frame()) {
            out += ",\"frame\":{\"height\":";
            appendReplyNumber(out, f->height);
            out += ",\"width\":";
            appendReplyNumber(out, f->width);
            out += ",\"x\":";
            appendReplyNumber(out, f->x);
            out += ",\"y\":";
            appendReplyNumber(out, f->y);
            out += '}';
        }
        out += ",\"label\":";
        appendReplyString(out, a.label());
        out += ",\"role\":";
        appendReplyString(out, role);
        if (auto sub = a.string("AXSubrole")) {
            out += ",\"subrole\":";
            appendReplyString(out, *sub);
        }
        if (textRoles().count(role)) {
            ComposerText c = axComposerText(e);
            if (!(c.complete && c.text.empty())) {
                out += ",\"textValue\":";
                appendReplyString(out, c.text);
                out += c.complete ? ",\"textValueComplete\":true" : ",\"textValueComplete\":false";
            }
        }
        if (const AXValue* v = a.find("AXValue"); v && (v->isString() || v->isNumber())) {
            out += ",\"value\":";
            if (v->isString())
                appendReplyString(out, prefixCharacters(*v->string(), 2000));
            else
                appendReplyString(out, v->integer() ? std::to_string(*v->integer()) : numberText(*v->number()));
        }
        out += '}';
    }
    out += "],\"ok\":true}";
    emitEncoded(std::move(out), true);
}

void axModalCommand(const std::vector<std::string>& args) { emit(Json{{"ok", true}, {"modals", axModals(args[2])}}); }

void axFocusedCommand(const std::vector<std::string>& args) {
    auto e = axFocused(args[2]);
    if (!e) {
        emit(Json{{"ok", true}, {"element", Json()}});
        return;
    }
    Json rec = axInfo(*e);
    if (isTextInput(*e)) {
        if (auto v = axString(*e, "AXValue")) {
            rec["value"] = *v;
            rec["length"] = utf16Length(*v);
            rec["tail"] = utf16Suffix(*v, 120);
            if (auto r = axAttr(*e, "AXSelectedTextRange"); r && r->range()) {
                rec["caret"] = r->range()->location;
                rec["selected"] = r->range()->length;
            }
        }
    }
    emit(Json{{"ok", true}, {"element", rec}});
}

}  // namespace mv
