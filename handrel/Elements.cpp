#include "handrel/Elements.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Sky.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
namespace d = platform::desktop;
using b::Json;
using d::Desktop;

const AXValue* AttrBatch::find(const std::string& name) const {
    for (size_t i = 0; names && i < names->size() && i < values.size(); ++i) {
        if ((*names)[i] == name) return values[i].isNone() ? nullptr : &values[i];
    }
    return nullptr;
}
std::optional<AXValue> AttrBatch::get(const std::string& name) const {
    const AXValue* v = find(name);
    return v ? std::optional<AXValue>(*v) : std::nullopt;
}
std::optional<std::string> AttrBatch::string(const std::string& name) const {
    const AXValue* v = find(name);
    return v ? v->string() : std::nullopt;
}
std::optional<bool> AttrBatch::boolean(const std::string& name) const {
    const AXValue* v = find(name);
    return v ? v->boolean() : std::nullopt;
}
std::optional<Rect> AttrBatch::frame() const {
    const AXValue* pos = find("AXPosition");
    const AXValue* size = find("AXSize");
    if (!pos || !size || !pos->point() || !size->size()) return std::nullopt;
    return Rect{pos->point()->x, pos->point()->y, size->size()->width, size->size()->height};
}
std::string AttrBatch::label() const {
    for (const char* n : {"AXTitle", "AXDescription", "AXPlaceholderValue", "AXHelp"}) {
        if (auto s = string(n); s && !s->empty()) return *s;
    }
    return "";
}

AttrBatch axAttrs(const AXElement& element, const std::vector<std::string>& names) {
    AttrBatch batch;
    batch.names = std::make_shared<const std::vector<std::string>>(names);
    std::vector<int> errors;
    Desktop::shared().copyAttributes(element, names, batch.values, errors);
    batch.values.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (i >= errors.size() || errors[i] != 0) batch.values[i] = AXValue();
    }
    return batch;
}

std::vector<AttrBatch> axAttrsOfEach(const std::vector<AXElement>& elements, const std::vector<std::string>& names) {
    std::vector<AttrBatch> out(elements.size());
    auto shared = std::make_shared<const std::vector<std::string>>(names);
    auto answers = Desktop::shared().copyAttributesOfEach(elements, names);
    for (size_t k = 0; k < elements.size(); ++k) {
        out[k].names = shared;
        auto* a = k < answers.size() ? &answers[k] : nullptr;
        // The answer's values are taken over whole: a read that failed leaves its value none.
        if (a && a->error == 0) {
            out[k].values = std::move(a->values);
            for (size_t i = 0; i < out[k].values.size(); ++i) {
                if (i >= a->errors.size() || a->errors[i] != 0) out[k].values[i] = AXValue();
            }
        }
        out[k].values.resize(names.size());
    }
    return out;
}

const std::vector<std::string>& infoAttributes() {
    static const std::vector<std::string> names = {"AXRole", "AXTitle", "AXDescription", "AXPlaceholderValue", "AXHelp",
                                                   "AXValue", "AXPosition", "AXSize", "AXSubrole", "AXEnabled", "AXEditable"};
    return names;
}

AXElement axApp(const std::string& name) {
    auto app = runningApp(name);
    if (!app) fail("app not running: " + name);
    AXElement element{app->pid, ""};
    // Chromium and Electron hosts build their tree only when asked; the answers do not matter.
    Desktop::shared().setAttribute(element, "AXManualAccessibility", AXValue::ofBool(true));
    Desktop::shared().setAttribute(element, "AXEnhancedUserInterface", AXValue::ofBool(true));
    return element;
}

std::optional<AXValue> axAttr(const AXElement& element, const std::string& attribute, int& error) {
    AXValue v;
    error = Desktop::shared().copyAttribute(element, attribute, v);
    if (error != 0 || v.isNone()) return std::nullopt;
    return v;
}
std::optional<AXValue> axAttr(const AXElement& element, const std::string& attribute) {
    int e = 0;
    return axAttr(element, attribute, e);
}
std::optional<std::string> axString(const AXElement& element, const std::string& attribute) {
    auto v = axAttr(element, attribute);
    return v ? v->string() : std::nullopt;
}
std::optional<bool> axBool(const AXElement& element, const std::string& attribute) {
    auto v = axAttr(element, attribute);
    return v ? v->boolean() : std::nullopt;
}
std::vector<AXElement> axChildren(const AXElement& element) {
    auto v = axAttr(element, "AXChildren");
    if (!v) return {};
    return v->elements().value_or(std::vector<AXElement>{});
}
std::string axRole(const AXElement& element) { return axString(element, "AXRole").value_or(""); }

std::vector<AXElement> axWindows(const AXElement& app) {
    auto v = axAttr(app, "AXWindows");
    std::vector<AXElement> out;
    if (!v || !v->elements()) return out;
    const auto list = *v->elements();
    for (const auto& w : list) {
        if (axWindowInScope(w)) out.push_back(w);
    }
    return out;
}

std::vector<std::string> attributeTexts(const AXElement& element, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names) {
        if (auto s = axString(element, n)) out.push_back(*s);
    }
    return out;
}

std::optional<Rect> axFrame(const AXElement& element) {
    auto pos = axAttr(element, "AXPosition");
    auto size = axAttr(element, "AXSize");
    if (!pos || !size || !pos->point() || !size->size()) return std::nullopt;
    return Rect{pos->point()->x, pos->point()->y, size->size()->width, size->size()->height};
}

std::vector<std::string> axActions(const AXElement& element) {
    std::vector<std::string> names;
    if (Desktop::shared().actionNames(element, names) != 0) return {};
    return names;
}

std::string axText(const AXElement& element, int budget, size_t maxLength) {
    std::vector<AXElement> stack{element};
    std::vector<std::string> texts;
    int left = std::max(budget, 0);
    SeenElements seen;
    while (!stack.empty()) {
        AXElement e = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        if (left <= 0) break;
        --left;
        AttrBatch a = axAttrs(e, {"AXRole", "AXValue", "AXChildren"});
        if (a.role() == "AXStaticText") {
            if (auto v = a.string("AXValue"); v && !v->empty()) texts.push_back(*v);
        }
        auto childList = a.get("AXChildren");
        auto kids = childList && childList->elements() ? *childList->elements() : std::vector<AXElement>{};
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += ' ';
        joined += texts[i];
    }
    return prefixCharacters(joined, maxLength);
}

std::string axLabel(const AXElement& element) {
    for (const char* n : {"AXTitle", "AXDescription", "AXPlaceholderValue", "AXHelp"}) {
        if (auto s = axString(element, n); s && !s->empty()) return *s;
    }
    return "";
}

std::optional<AXElement> axFocused(const std::string& appName) {
    AXElement app = axApp(appName);
    if (auto f = axAttr(app, "AXFocusedUIElement"); f && f->element()) {
        if (!handrelState().windowScope) return *f->element();
        auto w = axAttr(*f->element(), "AXWindow");
        if (w && w->element() && axWindowInScope(*w->element())) return *f->element();
    }
    std::vector<std::pair<AXElement, int>> stack;
    for (const auto& w : axWindows(app)) stack.emplace_back(w, 0);
    std::vector<AXElement> found;
    int taken = 0;
    SeenElements seen;
    while (!stack.empty() && taken < 20000) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        ++taken;
        std::string role = axRole(e);
        bool candidate = textRoles().count(role) || axBool(e, "AXEditable") == true;
        if (candidate && axBool(e, "AXFocused") == true) found.push_back(e);
        if (depth <= 59) {
            for (const auto& k : axChildren(e)) stack.emplace_back(k, depth + 1);
        }
    }
    if (found.size() == 1) return found.front();
    return std::nullopt;
}

Json frameJson(const Rect& r) { return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

Json windows(int32_t pid) {
    Json out = Json::array();
    auto list = Desktop::shared().windowList(d::WindowListOptions{});
    if (!list) return out;
    for (const auto& w : *list) {
        if (w.ownerPid != pid || !w.bounds || w.bounds->width < 40 || w.bounds->height < 40) continue;
        if (!inScope(w.name)) continue;
        out.push_back(Json{{"id", w.number},
                           {"layer", w.layer.value_or(0)},
                           {"title", w.name.value_or("")},
                           {"x", w.bounds->x},
                           {"y", w.bounds->y},
                           {"width", w.bounds->width},
                           {"height", w.bounds->height}});
    }
    return out;
}

std::optional<WindowHit> windowAt(int32_t pid, Point p) {
    auto list = Desktop::shared().windowList(d::WindowListOptions{});
    if (!list) return std::nullopt;
    for (const auto& w : *list) {
        if (w.ownerPid != pid) continue;
        if (w.layer && *w.layer >= 1000) continue;
        if (w.name && !w.name->empty() && !inScope(w.name)) continue;
        if (w.bounds && w.bounds->contains(p)) return WindowHit{w.number, *w.bounds};
    }
    return std::nullopt;
}

bool isChromium(const d::RunningApp& app) {
    if (!app.bundlePath) return false;
    std::string frameworks = *app.bundlePath + "/Contents/Frameworks";
    for (const auto& name : b::listDir(frameworks)) {
        if (b::exists(frameworks + "/" + name + "/Resources/chrome_100_percent.pak")) return true;
    }
    return false;
}

std::optional<std::string> backgroundMotion(const d::RunningApp& app, const WindowHit& window, Point from,
                                            std::optional<Point> to, std::optional<ScrollAmount> scroll) {
    if (!Sky::bound(d::privateFn::setWindowLocation) || !Sky::bound(d::privateFn::setIntegerField) ||
        !Sky::bound(d::privateFn::postToPid))
        return std::string("private background pointer functions are missing on this macOS");
    bool chromium = isChromium(app);
    if (to) {
        return chromium ? std::string("Chromium background drag is unsupported: the renderer requires global mouse-button state")
                        : std::string("AppKit background drag is unsupported: native delivery raises the target window");
    }
    bool tookFocus = false;
    if (!(foregroundPID() == app.pid || inputFocusHeld(app.pid))) {
        if (!Sky::focus(app.pid, window.number, true)) return std::string("background target focus is unavailable");
        tookFocus = true;
    }
    d::InputEvent e;
    if (scroll) {
        e.type = d::eventType::scrollWheel;
        e.scrollInLines = true;
        e.wheel1 = scroll->vertical;
        e.wheel2 = scroll->horizontal;
    } else {
        e.type = d::eventType::mouseMoved;
    }
    e.flags = 0;
    e.location = from;
    using namespace std::chrono;
    int64_t uptimeNs = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() % 1000000000LL;
    e.fields = {{0, 3}, {1, 1}, {7, 3}, {40, app.pid}, {51, window.number}, {58, uptimeNs}, {91, window.number}, {92, window.number}};
    Point relative{from.x - window.bounds.x, from.y - window.bounds.y};
    d::PostRoute route;
    if (chromium) {
        e.windowLocation = relative;
        route = scroll ? d::PostRoute::privateToPid : d::PostRoute::publicToPid;
    } else if (scroll) {
        e.windowLocation = relative;
        route = d::PostRoute::publicToPid;
    } else {
        e.windowLocation = from;
        route = d::PostRoute::privateToPid;
    }
    postInputEvent(e, route, app.pid);
    if (tookFocus) {
        pauseMs(50);
        if (!(inputFocusHeld(app.pid) || foregroundPID() == app.pid)) Sky::focus(app.pid, window.number, false);
    }
    return std::nullopt;
}

ComposerText axComposerText(const AXElement& element) {
    std::vector<std::pair<AXElement, int>> stack{{element, 0}};
    std::vector<std::string> lines;
    int visited = 0;
    int64_t total = 0;
    SeenElements seen;
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        if (visited >= 4096 || depth >= 81) return {};
        ++visited;
        std::string role = axRole(e);
        if (depth >= 1 && textRoles().count(role)) return {};
        if (role == "AXStaticText") {
            if (auto v = axString(e, "AXValue"); v && !v->empty()) {
                total += utf16Length(*v) + 1;
                if (total >= 40001) return {};
                lines.push_back(*v);
            }
        }
        int err = 0;
        auto kids = axAttr(e, "AXChildren", err);
        if (err != 0) {
            if (err == d::ax::noValue || err == d::ax::attributeUnsupported) continue;
            return {};
        }
        if (!kids || !kids->elements()) return {};
        const auto list = *kids->elements();
        for (auto it = list.rbegin(); it != list.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return {text, true};
}

std::string menuTitle(const AXElement& element) { return axString(element, "AXTitle").value_or(""); }

int axPerform(const AXElement& element, const std::string& action) { return Desktop::shared().performAction(element, action); }
int axSet(const AXElement& element, const std::string& attribute, const AXValue& value) {
    return Desktop::shared().setAttribute(element, attribute, value);
}

}  // namespace mv
