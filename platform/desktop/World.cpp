#include "platform/desktop/World.hpp"

#include "platform/desktop/WorldCheck.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::desktop {

namespace {

namespace b = platform::base;

constexpr int kNoValue = -25212;
constexpr int kUnsupported = -25205;
constexpr int kActionUnsupported = -25206;
constexpr int kInvalidElement = -25202;
constexpr int kFailure = -25200;
constexpr int kApiDisabled = -25211;
constexpr int kProcNotFound = -600;
constexpr size_t kMostElementsAtOnce = 1024;
constexpr size_t kMostAttributesAtOnce = 32;

Json elementList(Json list) {
    Json r = Json::object();
    r["elements"] = std::move(list);
    return r;
}

Json ok(Json result) {
    Json r = Json::object();
    r["ok"] = true;
    r["result"] = std::move(result);
    return r;
}
Json err(const std::string& text) {
    Json r = Json::object();
    r["ok"] = false;
    r["error"] = text;
    return r;
}

// Element shorthands of the world file and the attributes they stand for.
const std::vector<std::pair<std::string, std::string>>& shorthands() {
    static const std::vector<std::pair<std::string, std::string>> s = {
        {"role", "AXRole"},
        {"subrole", "AXSubrole"},
        {"title", "AXTitle"},
        {"value", "AXValue"},
        {"description", "AXDescription"},
        {"placeholder", "AXPlaceholderValue"},
        {"help", "AXHelp"},
        {"identifier", "AXIdentifier"},
        {"enabled", "AXEnabled"},
        {"editable", "AXEditable"},
        {"focused", "AXFocused"},
        {"modal", "AXModal"},
        {"minimized", "AXMinimized"},
        {"main", "AXMain"},
        {"selectedRange", "AXSelectedTextRange"},
        {"min", "AXMinValue"},
        {"max", "AXMaxValue"},
        {"cmdChar", "AXMenuItemCmdChar"},
        {"cmdModifiers", "AXMenuItemCmdModifiers"},
        {"step", "$step"},
    };
    return s;
}

bool isTextRole(const std::string& role) {
    return role == "AXTextArea" || role == "AXTextField" || role == "AXComboBox" || role == "AXSearchField";
}

// UTF-8 byte offset of a UTF-16 unit offset (clamped to the end).
size_t utf8OffsetOfUtf16(const std::string& s, int64_t units) {
    size_t i = 0;
    int64_t u = 0;
    while (i < s.size() && u < units) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        u += len == 4 ? 2 : 1;
        i += len;
    }
    return std::min(i, s.size());
}
int64_t utf16Length(const std::string& s) {
    int64_t u = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        u += len == 4 ? 2 : 1;
        i += len;
    }
    return u;
}

std::optional<std::pair<double, double>> pointOf(const Json& j) {
    auto x = b::number(j, "x");
    auto y = b::number(j, "y");
    if (!x || !y) return std::nullopt;
    return std::make_pair(*x, *y);
}

// A raw world value as the tagged wire form.
// dump() of many values into one growing text, without a new text and writer for each.
class JsonAppender {
public:
    explicit JsonAppender(std::string& out)
        : m_writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ', nlohmann::detail::error_handler_t::replace) {}
    void operator()(const Json& v) { m_writer.dump(v, false, false, 0); }

private:
    nlohmann::detail::serializer<Json> m_writer;
};

// Which wire form a raw world value takes.
const char* wireKey(const std::string& name, const Json& raw) {
    if (raw.is_string()) return "string";
    if (raw.is_boolean()) return "bool";
    if (raw.is_number()) return "number";
    if (raw.is_object() && (name == "AXPosition" || raw.contains("x")) && b::has(raw, "x") && !b::has(raw, "width")) return "point";
    if (raw.is_object() && b::has(raw, "width") && !b::has(raw, "x")) return "size";
    if (raw.is_object() && b::has(raw, "location")) return "range";
    if (raw.is_object() && b::has(raw, "ref")) return "element";
    return "json";
}

Json wireOf(const std::string& name, const Json& raw) {
    Json w = Json::object();
    std::string key = wireKey(name, raw);
    w[key] = key == "element" ? *b::member(raw, "ref") : raw;
    return w;
}

// The wire form back to a raw world value (elements as {"ref": id}).
Json rawOf(const Json& wire) {
    if (!wire.is_object() || wire.size() != 1) return Json();
    auto it = wire.begin();
    if (it.key() == "element") return Json{{"ref", it.value()}};
    if (it.key() == "elements") {
        Json list = Json::array();
        for (const auto& id : it.value()) list.push_back(Json{{"ref", id}});
        return list;
    }
    return it.value();
}

std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}
std::optional<std::string> unhex(const std::string& h) {
    if (h.size() % 2) return std::nullopt;
    std::string out;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < h.size(); i += 2) {
        int a = val(h[i]), c = val(h[i + 1]);
        if (a < 0 || c < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + c);
    }
    return out;
}

}  // namespace

World::World() {
    m_world = Json::object();
    m_listKey = listKey();
}

World::~World() {
    for (const auto& [pid, kind] : m_children) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

void World::endChildrenOn(const std::string& kind) {
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (!it->second.empty() && it->second == kind) {
            ::kill(it->first, SIGKILL);
            int status = 0;
            ::waitpid(it->first, &status, 0);
            it = m_children.erase(it);
        } else {
            ++it;
        }
    }
}

double World::now() const {
    if (m_now) return m_now();
    if (const Json* clock = b::object(m_world, "clock"); clock && b::boolean(*clock, "manual") == true)
        return b::number(*clock, "now").value_or(0);
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<World> World::load(const Json& world, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<World> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (auto problem = checkWorld(world)) return fail(*problem);
    World w;
    for (auto it = world.begin(); it != world.end(); ++it) {
        if (it.key() != "apps") w.m_world[it.key()] = it.value();
    }
    if (const Json* apps = b::member(world, "apps")) {
        if (!apps->is_array()) return fail("apps is not a list");
        for (const auto& a : *apps) {
            std::string why;
            if (!w.loadApp(a, &why)) return fail(why);
        }
    }
    if (const Json* windows = b::member(world, "windows")) {
        if (!windows->is_array()) return fail("windows is not a list");
        for (const auto& win : *windows) {
            if (!win.is_object() || !b::strictInt(win, "number")) return fail("a window without a number");
        }
    }
    if (const Json* pf = b::array(world, "privateFunctions")) {
        std::set<std::string> names;
        for (const auto& n : *pf) {
            if (n.is_string()) names.insert(n.get<std::string>());
        }
        w.m_private = names;
    }
    // Idle seconds given per event type become times of the last input.
    double t = w.now();
    if (const Json* idle = b::object(world, "idle")) {
        for (auto it = idle->begin(); it != idle->end(); ++it) {
            if (auto s = b::number(it.value())) w.m_lastInput[it.key()] = t - *s;
        }
    }
    w.m_listKey = w.listKey();
    return w;
}

bool World::loadApp(const Json& a, std::string* error) {
    if (!a.is_object()) {
        *error = "an application is not an object";
        return false;
    }
    auto pid = b::strictInt(a, "pid");
    if (!pid || *pid <= 0 || *pid > INT32_MAX) {
        *error = "an application without a valid pid";
        return false;
    }
    if (app(static_cast<int32_t>(*pid))) {
        *error = "two applications with pid " + std::to_string(*pid);
        return false;
    }
    App app;
    app.pid = static_cast<int32_t>(*pid);
    app.info = Json::object();
    for (const char* k : {"bundleId", "name", "bundlePath", "executablePath", "hidden", "policy"}) {
        if (const Json* v = b::member(a, k)) app.info[k] = *v;
    }
    app.psn = static_cast<uint64_t>(b::strictInt(a, "psn").value_or(0x100000000LL + app.pid));
    if (const Json* attrs = b::object(a, "attributes")) {
        for (auto it = attrs->begin(); it != attrs->end(); ++it) app.attributes[it.key()] = it.value();
    }
    if (const Json* errs = b::object(a, "errors")) {
        for (auto it = errs->begin(); it != errs->end(); ++it) {
            if (auto e = b::strictInt(it.value())) app.errors[it.key()] = static_cast<int>(*e);
        }
    }
    m_apps.push_back(std::move(app));
    App& ref = m_apps.back();
    if (const Json* wins = b::array(a, "windows")) {
        for (const auto& e : *wins) {
            int before = ref.nextId;
            if (!loadElement(ref, e, "", error)) return false;
            ref.windows.push_back(b::str(e, "id").value_or("e" + std::to_string(before)));
        }
    }
    if (const Json* mb = b::object(a, "menuBar")) {
        Json bar = *mb;
        if (!b::has(bar, "role")) bar["role"] = "AXMenuBar";
        int before = ref.nextId;
        if (!loadElement(ref, bar, "", error)) return false;
        ref.menuBar = b::str(bar, "id").value_or("e" + std::to_string(before));
    }
    ref.focusedWindow = b::str(a, "focusedWindow").value_or("");
    ref.focusedElement = b::str(a, "focusedElement").value_or("");
    for (const auto& link : ref.links) {
        if (!ref.elements.count(link)) {
            *error = "apps: pid " + std::to_string(ref.pid) + " links to an element \"" + link + "\" it does not have";
            return false;
        }
    }
    return true;
}

// Loads one element and its subtree. Elements without an id get "e<N>" in load order (parents first).
bool World::loadElement(App& app, const Json& e, const std::string& parent, std::string* error) {
    if (!e.is_object()) {
        *error = "an accessibility element is not an object";
        return false;
    }
    Element el;
    int serial = app.nextId++;
    el.id = b::str(e, "id").value_or("e" + std::to_string(serial));
    if (el.id.empty() || app.elements.count(el.id)) {
        *error = "duplicate or empty element id \"" + el.id + "\" in pid " + std::to_string(app.pid);
        return false;
    }
    el.parent = parent;
    for (const auto& [shortName, attr] : shorthands()) {
        if (const Json* v = b::member(e, shortName)) el.attributes[attr] = *v;
    }
    if (const Json* f = b::object(e, "frame")) {
        el.attributes["AXPosition"] = Json{{"x", b::number(*f, "x").value_or(0)}, {"y", b::number(*f, "y").value_or(0)}};
        el.attributes["AXSize"] =
            Json{{"width", b::number(*f, "width").value_or(0)}, {"height", b::number(*f, "height").value_or(0)}};
    }
    if (const Json* attrs = b::object(e, "attributes")) {
        for (auto it = attrs->begin(); it != attrs->end(); ++it) el.attributes[it.key()] = it.value();
    }
    if (const Json* acts = b::array(e, "actions")) {
        for (const auto& a : *acts) {
            if (a.is_string()) el.actions.push_back(a.get<std::string>());
        }
    }
    auto codes = [](const Json* obj, std::map<std::string, int>& out) {
        if (!obj) return;
        for (auto it = obj->begin(); it != obj->end(); ++it) {
            if (auto c = b::strictInt(it.value())) out[it.key()] = static_cast<int>(*c);
        }
    };
    codes(b::object(e, "errors"), el.errors);
    codes(b::object(e, "writeErrors"), el.writeErrors);
    codes(b::object(e, "actionErrors"), el.actionErrors);
    if (const Json* on = b::object(e, "on")) {
        for (auto it = on->begin(); it != on->end(); ++it) el.effects[it.key()] = it.value();
    }
    if (auto w = b::strictInt(e, "window")) el.window = static_cast<uint32_t>(*w);
    el.hidden = b::boolean(e, "hidden").value_or(false);
    if (const Json* s = b::array(e, "settable")) {
        Json list = *s;
        el.attributes["$settable"] = list;
    }
    std::string id = el.id;
    app.elements[id] = std::move(el);
    if (const Json* kids = b::array(e, "children")) {
        for (const auto& k : *kids) {
            if (auto ref = b::str(k, "ref"); ref && k.size() == 1) {
                // A link: the child is an element defined elsewhere (resolved once the application is loaded).
                app.elements[id].children.push_back(*ref);
                app.links.push_back(*ref);
                continue;
            }
            int before = app.nextId;
            if (!loadElement(app, k, id, error)) return false;
            std::string kid = b::str(k, "id").value_or("e" + std::to_string(before));
            app.elements[id].children.push_back(kid);
        }
    }
    if (const Json* chain = b::object(e, "chain")) {
        // A tree as deep as asked, one group inside the next, made without recursion.
        int64_t depth = b::strictInt(*chain, "depth").value_or(0);
        std::string role = b::str(*chain, "role").value_or("AXGroup");
        std::string parentId = id;
        for (int64_t i = 0; i < depth; ++i) {
            Element link;
            link.id = id + ".chain" + std::to_string(i);
            if (app.elements.count(link.id)) {
                *error = "duplicate or empty element id \"" + link.id + "\" in pid " + std::to_string(app.pid);
                return false;
            }
            link.parent = parentId;
            link.attributes["AXRole"] = role;
            app.elements[parentId].children.push_back(link.id);
            parentId = link.id;
            app.elements[link.id] = std::move(link);
        }
    }
    return true;
}

World::App* World::app(int32_t pid) {
    for (auto& a : m_apps) {
        if (a.pid == pid) return &a;
    }
    return nullptr;
}
World::App* World::appByPsn(uint64_t psn) {
    for (auto& a : m_apps) {
        if (a.psn == psn) return &a;
    }
    return nullptr;
}

bool World::trusted(const Caller& c, const std::string& service) const {
    const Json* perms = b::object(m_world, "permissions");
    if (!perms) return true;
    if (const Json* byProgram = b::object(*perms, "byProgram")) {
        if (const Json* mine = b::object(*byProgram, c.program)) {
            if (auto v = b::boolean(*mine, service)) return *v;
        }
    }
    return b::boolean(*perms, service).value_or(true);
}

void World::record(const Caller& c, const std::string& kind, Json details) {
    Json entry = Json::object();
    entry["seq"] = ++m_logged;
    entry["t"] = now();
    entry["kind"] = kind;
    entry["caller"] = Json{{"pid", c.pid}, {"program", c.program}};
    for (auto it = details.begin(); it != details.end(); ++it) entry[it.key()] = it.value();
    if (m_log.size() >= kKeptLog) m_log.erase(m_log.begin(), m_log.begin() + kKeptLog / 2);
    m_log.push_back(entry);
    if (m_sink) m_sink(m_log.back());
    endChildrenOn(kind);
    // Test driver: the caller is signalled, once, the moment it makes an entry of that kind.
    if (const Json* on = b::object(m_world, "signalCallerOn"); on && b::str(*on, "kind") == kind && c.pid > 1) {
        int sig = static_cast<int>(b::strictInt(*on, "signal").value_or(SIGTERM));
        m_world.erase("signalCallerOn");
        ::kill(c.pid, sig);
    }
}

uint64_t World::listKey() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const Json* v) {
        h ^= (v ? std::hash<std::string>{}(b::dump(*v)) : 0x51ed27) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    if (const Json* ws = b::array(m_world, "windows")) {
        for (const auto& w : *ws)
            for (const char* k : {"number", "pid", "ownerName", "layer", "alpha", "bounds", "title", "onScreen", "desktop"})
                mix(b::nonNull(w, k));
    }
    for (const auto& a : m_apps) {
        const Json pid = a.pid;
        mix(&pid);
        mix(&a.info);
    }
    for (const char* k : {"front", "permissions", "windowListReadable", "answers"}) mix(b::nonNull(m_world, k));
    return h;
}

void World::noteListChange() {
    const uint64_t key = listKey();
    if (key == m_listKey) return;
    m_listKey = key;
    ++m_listChanges;
    if (m_announce) m_announce(listAnnouncement(m_listChanges));
}

Json World::windowRecord(const Json& w, const Caller& c) const {
    Json r = Json::object();
    r["number"] = b::strictInt(w, "number").value_or(0);
    int32_t pid = static_cast<int32_t>(b::strictInt(w, "pid").value_or(0));
    r["pid"] = pid;
    std::string owner = b::str(w, "ownerName").value_or("");
    if (owner.empty()) {
        for (const auto& a : m_apps) {
            if (a.pid == pid) owner = b::str(a.info, "name").value_or("");
        }
    }
    r["ownerName"] = owner;
    if (const Json* l = b::nonNull(w, "layer")) r["layer"] = *l;
    if (const Json* al = b::nonNull(w, "alpha")) r["alpha"] = *al;
    if (const Json* bo = b::object(w, "bounds")) r["bounds"] = *bo;
    if (const Json* t = b::nonNull(w, "title")) {
        if (trusted(c, "screenRecording")) r["name"] = *t;
    }
    r["onScreen"] = b::boolean(w, "onScreen").value_or(true);
    return r;
}

Json World::readAttribute(App& a, const std::string& id, const std::string& name, int& error) {
    error = 0;
    auto elementRef = [](const std::string& ref) { return Json{{"element", ref}}; };
    if (id.empty()) {
        if (auto e = a.errors.find(name); e != a.errors.end()) {
            error = e->second;
            return Json();
        }
        if (name == "AXRole") return Json{{"string", "AXApplication"}};
        if (name == "AXTitle") {
            if (auto n = b::str(a.info, "name")) return Json{{"string", *n}};
        }
        if (name == "AXWindows") {
            Json list = Json::array();
            for (const auto& w : a.windows) {
                if (!a.elements[w].hidden) list.push_back(w);
            }
            return elementList(std::move(list));
        }
        if (name == "AXChildren") {
            Json list = Json::array();
            for (const auto& w : a.windows) {
                if (!a.elements[w].hidden) list.push_back(w);
            }
            if (!a.menuBar.empty()) list.push_back(a.menuBar);
            return elementList(std::move(list));
        }
        if (name == "AXMenuBar" && !a.menuBar.empty()) return elementRef(a.menuBar);
        if (name == "AXFocusedWindow" && !a.focusedWindow.empty() && a.elements.count(a.focusedWindow) &&
            !a.elements[a.focusedWindow].hidden)
            return elementRef(a.focusedWindow);
        if (name == "AXFocusedUIElement" && !a.focusedElement.empty() && a.elements.count(a.focusedElement) &&
            !a.elements[a.focusedElement].hidden)
            return elementRef(a.focusedElement);
        if (name == "AXHidden") return Json{{"bool", b::boolean(a.info, "hidden").value_or(false)}};
        if (name == "AXFrontmost") {
            return Json{{"bool", b::strictInt(m_world, "front").value_or(0) == a.pid}};
        }
        if (auto it = a.attributes.find(name); it != a.attributes.end()) return wireOf(name, it->second);
        error = kNoValue;
        return Json();
    }
    auto found = a.elements.find(id);
    if (found == a.elements.end()) {
        error = kInvalidElement;
        return Json();
    }
    return readAttribute(a, found->second, name, error);
}

Json World::readAttribute(App& a, Element& el, const std::string& name, int& error) {
    error = 0;
    auto elementRef = [](const std::string& ref) { return Json{{"element", ref}}; };
    const std::string& id = el.id;
    if (auto e = el.errors.find(name); e != el.errors.end()) {
        error = e->second;
        return Json();
    }
    if (name == "AXChildren") {
        Json list = Json::array();
        for (const auto& k : el.children) {
            if (!a.elements[k].hidden) list.push_back(k);
        }
        return elementList(std::move(list));
    }
    if (name == "AXParent") {
        if (el.parent.empty() && id == a.menuBar) return elementRef("");
        return elementRef(el.parent);
    }
    if (name == "AXWindow") {
        std::string cur = id;
        while (!cur.empty()) {
            const Element& c = a.elements[cur];
            if (std::find(a.windows.begin(), a.windows.end(), cur) != a.windows.end()) return elementRef(cur);
            auto role = c.attributes.find("AXRole");
            if (role != c.attributes.end() && role->second == "AXWindow") return elementRef(cur);
            cur = c.parent;
        }
        error = kNoValue;
        return Json();
    }
    if (name == "AXTopLevelUIElement") {
        int e2 = 0;
        return readAttribute(a, id, "AXWindow", e2);
    }
    if (name == "AXFocused" && !el.attributes.count("AXFocused")) return Json{{"bool", a.focusedElement == id}};
    if ((name == "AXPosition" || name == "AXSize") && !el.attributes.count(name) && el.window &&
        std::find(a.windows.begin(), a.windows.end(), id) != a.windows.end()) {
        // A window element without its own frame takes the window server's bounds.
        if (const Json* ws = b::array(m_world, "windows")) {
            for (const auto& w : *ws) {
                if (b::strictInt(w, "number").value_or(-1) != static_cast<int64_t>(*el.window)) continue;
                if (const Json* bo = b::object(w, "bounds")) {
                    if (name == "AXPosition")
                        return Json{{"point", Json{{"x", b::number(*bo, "x").value_or(0)}, {"y", b::number(*bo, "y").value_or(0)}}}};
                    return Json{{"size", Json{{"width", b::number(*bo, "width").value_or(0)}, {"height", b::number(*bo, "height").value_or(0)}}}};
                }
            }
        }
    }
    auto it = el.attributes.find(name);
    if (it == el.attributes.end() || name[0] == '$') {
        error = kNoValue;
        return Json();
    }
    if (name == "AXSelectedTextRange") return Json{{"range", it->second}};
    return wireOf(name, it->second);
}

int World::writeAttribute(App& a, const std::string& id, const std::string& name, const Json& wire) {
    Json raw = rawOf(wire);
    if (id.empty()) {
        if (auto e = a.errors.find("write:" + name); e != a.errors.end()) return e->second;
        if (name == "AXFocusedWindow") {
            auto ref = b::str(raw, "ref");
            if (!ref || !a.elements.count(*ref)) return kFailure;
            a.focusedWindow = *ref;
            return 0;
        }
        if (name == "AXFrontmost") {
            if (raw == true) m_world["front"] = a.pid;
            return 0;
        }
        a.attributes[name] = raw;
        return 0;
    }
    auto found = a.elements.find(id);
    if (found == a.elements.end()) return kInvalidElement;
    Element& el = found->second;
    if (auto e = el.writeErrors.find(name); e != el.writeErrors.end()) return e->second;
    static const std::set<std::string> defaults = {"AXFocused",      "AXValue",    "AXSelectedTextRange",
                                                   "AXSelectedText", "AXMinimized", "AXMain",
                                                   "AXPosition",     "AXSize"};
    if (auto s = el.attributes.find("$settable"); s != el.attributes.end()) {
        bool listed = false;
        for (const auto& n : s->second) listed = listed || n == name;
        if (!listed) return kUnsupported;
    } else if (!defaults.count(name)) {
        return kUnsupported;
    }
    if (name == "AXFocused") {
        if (raw == true) {
            a.focusedElement = id;
            int e = 0;
            Json w = readAttribute(a, id, "AXWindow", e);
            if (e == 0) a.focusedWindow = w["element"].get<std::string>();
        } else if (a.focusedElement == id) {
            a.focusedElement.clear();
        }
        el.attributes.erase("AXFocused");
        return 0;
    }
    if (name == "AXSelectedText") {
        if (!raw.is_string()) return kFailure;
        std::string value = b::str(el.attributes, "AXValue").value_or("");
        Json range = el.attributes.count("AXSelectedTextRange") ? el.attributes["AXSelectedTextRange"] : Json();
        int64_t loc = b::strictInt(range, "location").value_or(utf16Length(value));
        int64_t len = b::strictInt(range, "length").value_or(0);
        loc = std::clamp<int64_t>(loc, 0, utf16Length(value));
        size_t from = utf8OffsetOfUtf16(value, loc);
        size_t to = utf8OffsetOfUtf16(value, loc + std::max<int64_t>(len, 0));
        std::string text = raw.get<std::string>();
        value = value.substr(0, from) + text + value.substr(to);
        el.attributes["AXValue"] = value;
        el.attributes["AXSelectedTextRange"] = Json{{"location", loc + utf16Length(text)}, {"length", 0}};
        return 0;
    }
    el.attributes[name] = raw;
    return 0;
}

void World::applyEffects(App& a, const Json& effects) {
    if (!effects.is_array()) return;
    for (const auto& fx : effects) {
        if (!fx.is_object()) continue;
        App* target = &a;
        if (auto pid = b::strictInt(fx, "pid")) target = app(static_cast<int32_t>(*pid));
        if (!target) continue;
        if (auto f = b::strictInt(fx, "front")) m_world["front"] = *f;
        auto id = b::str(fx, "id");
        if (!id || !target->elements.count(*id)) continue;
        Element& el = target->elements[*id];
        if (auto h = b::boolean(fx, "hidden")) el.hidden = *h;
        if (const Json* set = b::object(fx, "set")) {
            for (auto it = set->begin(); it != set->end(); ++it) el.attributes[it.key()] = it.value();
        }
        if (b::boolean(fx, "focus").value_or(false)) target->focusedElement = *id;
        if (b::boolean(fx, "focusWindow").value_or(false)) target->focusedWindow = *id;
    }
}

// The deepest visible element under the point, front window first, later children on top. Walked with a
// stack of its own (trees may be tens of thousands deep) and each element once (trees may link in cycles).
std::optional<std::string> World::hitTest(App& a, double x, double y) {
    auto contains = [&](const std::string& id) {
        int e1 = 0, e2 = 0;
        Json pos = readAttribute(a, id, "AXPosition", e1);
        Json size = readAttribute(a, id, "AXSize", e2);
        if (e1 || e2) return false;
        const Json* point = b::object(pos, "point");
        const Json* extent = b::object(size, "size");
        if (!point || !extent) return false;
        auto p = pointOf(*point);
        double w = b::number(*extent, "width").value_or(0), h = b::number(*extent, "height").value_or(0);
        return p && x >= p->first && x < p->first + w && y >= p->second && y < p->second + h;
    };
    struct Frame {
        std::string id;
        size_t next;  // children still to try, counted from the end
    };
    std::set<std::string> seen;
    for (const auto& w : a.windows) {
        std::vector<Frame> stack;
        if (!a.elements.count(w) || a.elements[w].hidden || !seen.insert(w).second) continue;
        stack.push_back({w, a.elements[w].children.size()});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next > 0) {
                const std::string kid = a.elements[f.id].children[--f.next];
                auto it = a.elements.find(kid);
                if (it == a.elements.end() || it->second.hidden || !seen.insert(kid).second) continue;
                stack.push_back({kid, it->second.children.size()});
                continue;
            }
            std::string done = f.id;
            stack.pop_back();
            if (contains(done)) return done;
        }
    }
    return std::nullopt;
}

// What a key press does to the focused field: its text is typed, shift-Return breaks the line, command-V pastes.
void World::deliverKey(App& a, const Json& event, const Caller& c) {
    std::string unicode = b::str(event, "unicode").value_or("");
    int64_t code = b::strictInt(event, "keyCode").value_or(-1);
    int64_t flags = b::strictInt(event, "flags").value_or(0);
    if (!unicode.empty()) {
        deliverText(a, unicode);
    } else if (code == 36 && (flags & 0x20000)) {
        deliverText(a, "\n");
    } else if (code == 9 && (flags & 0x100000)) {
        std::string text;
        if (const Json* pb = b::object(m_world, "clipboard")) {
            if (const Json* items = b::array(*pb, "items")) {
                for (const auto& item : *items) {
                    auto piece = b::str(item, "public.utf8-plain-text");
                    if (!piece) piece = b::str(item, "public.file-url");
                    if (!piece) continue;
                    if (!text.empty()) text += "\n";
                    text += *piece;
                }
            }
        }
        record(c, "paste", Json{{"pid", a.pid}, {"text", text}});
        deliverText(a, text);
        // Test driver: the person copies something right after this paste.
        if (auto copied = b::str(m_world, "copyAfterPaste")) {
            Json& pb = m_world["clipboard"];
            pb["items"] = Json::array({Json{{"public.utf8-plain-text", *copied}}});
            pb["changeCount"] = b::strictInt(pb, "changeCount").value_or(0) + 1;
            record(c, "personCopy", Json{{"text", *copied}});
        }
    }
}

void World::deliverText(App& a, const std::string& text) {
    if (text.empty() || a.focusedElement.empty() || !a.elements.count(a.focusedElement)) return;
    Element& el = a.elements[a.focusedElement];
    std::string role = b::str(el.attributes, "AXRole").value_or("");
    bool editable = b::boolean(el.attributes, "AXEditable").value_or(false);
    if (!isTextRole(role) && !editable) return;
    writeAttribute(a, el.id, "AXSelectedText", Json{{"string", text}});
}

Json World::handle(const Json& request, const Caller& c) {
    // Every member is read with checked access; this only keeps a reading that was missed from ending the
    // desktop of every process.
    try {
        // What only reads leaves the screen as it was; anything else may change it.
        static const std::set<std::string> reads = {
            "windows.list", "screens", "pointer", "apps.list", "apps.front", "ax.trusted", "ax.get", "ax.getMany",
            "ax.getEach", "ax.names", "ax.actions", "ax.hit", "ax.window", "private.has", "private.front",
            "private.pid", "private.psn", "private.focusWindow", "input.idle", "session.get", "capture.allowed",
            "capture.content", "capture.screenshot", "clock.get", "pasteboard.count", "pasteboard.items",
            "services.list", "test.log", "test.value", "test.streams", "test.power", "screen.picture", "person.find"};
        if (reads.count(b::str(request, "op").value_or(""))) return handleChecked(request, c);
        ++m_screenChanges;
        Json answer = handleChecked(request, c);
        noteListChange();
        return answer;
    } catch (const std::exception& e) {
        return err(std::string("malformed request: ") + e.what());
    }
}

std::string World::answer(const Json& request, const Caller& c) {
    auto op = b::str(request, "op");
    const Json* answers = b::object(m_world, "answers");
    // The whole window list, kept as written while nothing changed (a read changes nothing).
    if (op == std::string("windows.list") && !(answers && b::object(*answers, *op))) {
        const Json* args = b::object(request, "args");
        if (!args || !b::has(*args, "only")) {
            static const Json none = Json::object();
            const Json& a = args ? *args : none;
            std::string key;
            for (const char* k : {"onScreenOnly", "excludeDesktop"}) {
                auto v = b::boolean(a, k);
                key += v ? (*v ? '1' : '0') : '-';
            }
            key += trusted(c, "screenRecording") ? 'r' : '-';
            auto& kept = m_listAnswers[key];
            if (kept.text.empty() || kept.changes != m_screenChanges) {
                kept.text = b::dump(handle(request, c));
                kept.changes = m_screenChanges;
                ++m_listBuilds;
            }
            return kept.text;
        }
    }
    if (op == std::string("ax.getEach") && !(answers && b::object(*answers, *op))) {
        static const Json emptyArgs = Json::object();
        const Json* args = b::object(request, "args");
        try {
            return eachAnswer(args ? *args : emptyArgs, c);
        } catch (const std::exception& e) {
            return b::dump(err(std::string("malformed request: ") + e.what()));
        }
    }
    return b::dump(handle(request, c));
}

// The attributes of many elements at once, written as they are read: large trees come this way, and a tree of
// JSON values for thousands of elements cost more than the reads. An element's answer is its error code, or its
// list of values: a text or a truth value as itself, null for no value, the error code of that attribute, or
// else the wire value. The elements are given as {pid, ids} or as elements [{pid, id}].
std::string World::eachAnswer(const Json& args, const Caller& c) {
    const Json* elements = b::array(args, "elements");
    const Json* ids = b::array(args, "ids");
    const Json* names = b::array(args, "attributes");
    if ((!elements && !ids) || !names) return b::dump(err("ax.getEach needs elements and attributes"));
    size_t count = elements ? elements->size() : ids->size();
    // Bounded, so one request cannot hold the desktop of every process while it builds a huge answer.
    if (count > kMostElementsAtOnce || names->size() > kMostAttributesAtOnce)
        return b::dump(err("ax.getEach takes at most " + std::to_string(kMostElementsAtOnce) + " elements and " +
                           std::to_string(kMostAttributesAtOnce) + " attributes"));
    std::vector<std::string> wanted;
    for (const auto& n : *names) wanted.push_back(n.is_string() ? n.get<std::string>() : std::string());
    bool allowed = trusted(c, "accessibility");
    auto code = [](int error) { return error == 0 || error == kNoValue ? std::string("null") : std::to_string(error); };
    std::string out = "{\"ok\":true,\"result\":{\"answers\":[";
    JsonAppender write(out);
    // Whether an application hides any element, looked at once: without one no child needs looking up.
    std::map<int32_t, bool> hides;
    for (size_t k = 0; k < count; ++k) {
        if (k) out += ',';
        std::optional<int64_t> pid;
        std::optional<std::string> id;
        if (elements) {
            pid = b::strictInt((*elements)[k], "pid");
            id = b::str((*elements)[k], "id").value_or("");
        } else {
            pid = b::strictInt(args, "pid");
            if ((*ids)[k].is_string()) id = (*ids)[k].get<std::string>();
        }
        App* a = allowed && pid && *pid > 0 && *pid <= INT32_MAX ? app(static_cast<int32_t>(*pid)) : nullptr;
        if (!allowed) {
            out += std::to_string(kApiDisabled);
            continue;
        }
        auto found = a && id && !id->empty() ? a->elements.find(*id) : std::map<std::string, Element>::iterator();
        if (!a || !id || (!id->empty() && found == a->elements.end())) {
            out += std::to_string(kInvalidElement);
            continue;
        }
        Element* el = id->empty() ? nullptr : &found->second;
        out += '[';
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (i) out += ',';
            const std::string& name = wanted[i];
            if (el) {
                // The common reads straight from the element; the computed ones below.
                if (auto e = el->errors.find(name); e != el->errors.end()) {
                    out += code(e->second);
                    continue;
                }
                if (name == "AXChildren") {
                    auto [known, added] = hides.try_emplace(a->pid, false);
                    if (added)
                        known->second = std::any_of(a->elements.begin(), a->elements.end(), [](const auto& e) { return e.second.hidden; });
                    out += "{\"elements\":[";
                    bool first = true;
                    for (const auto& kid : el->children) {
                        if (known->second) {
                            if (auto f = a->elements.find(kid); f != a->elements.end() && f->second.hidden) continue;
                        }
                        if (!first) out += ',';
                        first = false;
                        write(Json(kid));
                    }
                    out += "]}";
                    continue;
                }
                bool computed = name.empty() || name[0] == '$' || name == "AXParent" || name == "AXWindow" ||
                                name == "AXTopLevelUIElement" || name == "AXSelectedTextRange";
                auto it = el->attributes.find(name);
                if (!computed && it != el->attributes.end()) {
                    std::string key = wireKey(name, it->second);
                    if (key == "string" || key == "bool") {
                        write(it->second);
                    } else {
                        out += "{\"" + key + "\":";
                        write(key == "element" ? *b::member(it->second, "ref") : it->second);
                        out += '}';
                    }
                    continue;
                }
                if (!computed && name != "AXFocused" && name != "AXPosition" && name != "AXSize") {
                    out += "null";
                    continue;
                }
            }
            int error = 0;
            Json v = el ? readAttribute(*a, *el, name, error) : readAttribute(*a, *id, name, error);
            if (error == 0 && v.is_object() && v.size() == 1 && (v.contains("string") || v.contains("bool")))
                write(v.begin().value());
            else if (error == 0 && v.is_object())
                write(v);
            else
                out += code(error);
        }
        out += ']';
    }
    out += "]}}";
    return out;
}

Json World::handleChecked(const Json& request, const Caller& c) {
    auto op = b::str(request, "op");
    if (!op) return err("request without op");
    static const Json emptyArgs = Json::object();
    const Json* argsPtr = b::object(request, "args");
    const Json& args = argsPtr ? *argsPtr : emptyArgs;
    const std::string& o = *op;
    // Test driver: an operation answered as the world says (refused with its error, or with a given result).
    if (const Json* answers = b::object(m_world, "answers")) {
        if (const Json* given = b::object(*answers, o)) {
            if (auto why = b::str(*given, "error")) return err(*why);
            if (b::has(*given, "result")) return ok((*given)["result"]);
        }
    }

    auto appInfo = [&](const App& a) {
        Json r = Json::object();
        r["pid"] = a.pid;
        for (auto it = a.info.begin(); it != a.info.end(); ++it) r[it.key()] = it.value();
        r["active"] = b::strictInt(m_world, "front").value_or(0) == a.pid;
        return r;
    };
    if (auto r = handleWindows(o, args, c)) return *r;
    if (auto r = handleScreens(o, args, c)) return *r;
    if (auto r = handlePrivacy(o, args, c)) return *r;
    auto pidArg = [&]() -> int32_t {
        auto pid = b::strictInt(args, "pid");
        return pid && *pid > 0 && *pid <= INT32_MAX ? static_cast<int32_t>(*pid) : 0;
    };
    auto idArg = [&]() { return b::str(args, "id").value_or(""); };

    // ---- applications
    if (o == "apps.list") {
        Json list = Json::array();
        for (const auto& a : m_apps) list.push_back(appInfo(a));
        return ok(list);
    }
    if (o == "apps.front") {
        if (App* a = app(static_cast<int32_t>(b::strictInt(m_world, "front").value_or(0)))) return ok(appInfo(*a));
        return ok(Json());
    }
    if (o == "apps.activate" || o == "apps.unhide" || o == "apps.hide" || o == "apps.terminate") {
        App* a = app(pidArg());
        record(c, o.substr(5), Json{{"pid", pidArg()}, {"found", a != nullptr}});
        if (!a) return ok(false);
        if (o == "apps.activate") {
            m_world["front"] = a->pid;
            a->info["hidden"] = false;
        } else if (o == "apps.unhide") {
            a->info["hidden"] = false;
        } else if (o == "apps.hide") {
            a->info["hidden"] = true;
        } else {
            int32_t pid = a->pid;
            m_apps.erase(std::remove_if(m_apps.begin(), m_apps.end(), [&](const App& x) { return x.pid == pid; }),
                         m_apps.end());
            if (Json* ws = m_world.contains("windows") ? &m_world["windows"] : nullptr; ws && ws->is_array()) {
                Json kept = Json::array();
                for (const auto& w : *ws) {
                    if (b::strictInt(w, "pid").value_or(0) != pid) kept.push_back(w);
                }
                *ws = kept;
            }
            if (b::strictInt(m_world, "front").value_or(0) == pid) m_world["front"] = nullptr;
        }
        return ok(true);
    }

    // A request that a process quit (a log-out asks every application): the process hears of it through the log.
    if (o == "apps.askToQuit") {
        record(c, "quitRequest", Json{{"pid", pidArg()}});
        return ok(true);
    }

    // ---- window server
    if (o == "windows.list") {
        if (b::boolean(m_world, "windowListReadable") == false) return ok(Json());
        bool onScreenOnly = b::boolean(args, "onScreenOnly").value_or(true);
        bool excludeDesktop = b::boolean(args, "excludeDesktop").value_or(true);
        auto only = b::strictInt(args, "only");
        Json list = Json::array();
        if (const Json* ws = b::array(m_world, "windows")) {
            for (const auto& w : *ws) {
                if (only) {
                    if (b::strictInt(w, "number").value_or(-1) == *only) list.push_back(windowRecord(w, c));
                    continue;
                }
                if (onScreenOnly && !b::boolean(w, "onScreen").value_or(true)) continue;
                if (excludeDesktop && b::boolean(w, "desktop").value_or(false)) continue;
                list.push_back(windowRecord(w, c));
            }
        }
        return ok(list);
    }
    if (o == "screens") {
        if (const Json* s = b::array(m_world, "screens")) return ok(*s);
        return ok(Json::array());
    }
    if (o == "pointer") {
        if (const Json* p = b::object(m_world, "pointer")) return ok(*p);
        return ok(Json());
    }

    // ---- accessibility
    if (o == "ax.trusted") return ok(trusted(c, "accessibility"));
    if (o == "ax.getEach") {
        auto parsed = b::parse(eachAnswer(args, c));
        return parsed ? *parsed : err("ax.getEach: unreadable answer");
    }
    if (o.rfind("ax.", 0) == 0) {
        Json r = Json::object();
        if (!trusted(c, "accessibility")) {
            r["error"] = kApiDisabled;
            return ok(r);
        }
        App* a = app(pidArg());
        if (!a) {
            r["error"] = kInvalidElement;
            return ok(r);
        }
        std::string id = idArg();
        if (!id.empty() && !a->elements.count(id)) {
            r["error"] = kInvalidElement;
            return ok(r);
        }
        if (o == "ax.get") {
            int e = 0;
            Json v = readAttribute(*a, id, b::str(args, "attribute").value_or(""), e);
            r["error"] = e;
            if (e == 0) r["value"] = v;
            return ok(r);
        }
        if (o == "ax.getMany") {
            Json values = Json::array();
            if (const Json* names = b::array(args, "attributes")) {
                for (const auto& n : *names) {
                    int e = 0;
                    Json v = readAttribute(*a, id, n.is_string() ? n.get<std::string>() : "", e);
                    Json one = Json{{"error", e}};
                    if (e == 0) one["value"] = v;
                    values.push_back(one);
                }
            }
            r["error"] = 0;
            r["values"] = values;
            return ok(r);
        }
        if (o == "ax.set") {
            std::string attr = b::str(args, "attribute").value_or("");
            Json value = args.contains("value") ? args["value"] : Json();
            int e = writeAttribute(*a, id, attr, value);
            record(c, "axWrite", Json{{"pid", a->pid}, {"id", id}, {"attribute", attr}, {"value", rawOf(value)}, {"error", e}});
            r["error"] = e;
            return ok(r);
        }
        if (o == "ax.names") {
            Json names = Json::array();
            if (id.empty()) {
                for (const char* n : {"AXRole", "AXTitle", "AXWindows", "AXChildren", "AXFocusedWindow", "AXFocusedUIElement"})
                    names.push_back(n);
                if (!a->menuBar.empty()) names.push_back("AXMenuBar");
                for (const auto& [k, v] : a->attributes) names.push_back(k);
            } else {
                names = Json::array({"AXChildren", "AXParent"});
                for (const auto& [k, v] : a->elements[id].attributes) {
                    if (k[0] != '$') names.push_back(k);
                }
            }
            r["error"] = 0;
            r["names"] = names;
            return ok(r);
        }
        if (o == "ax.actions") {
            Json names = Json::array();
            if (!id.empty()) {
                if (auto e = a->elements[id].errors.find("$actions"); e != a->elements[id].errors.end()) {
                    r["error"] = e->second;
                    return ok(r);
                }
                for (const auto& n : a->elements[id].actions) names.push_back(n);
            }
            r["error"] = 0;
            r["names"] = names;
            return ok(r);
        }
        if (o == "ax.perform") {
            std::string action = b::str(args, "action").value_or("");
            int e = 0;
            if (id.empty()) {
                e = kActionUnsupported;
            } else {
                Element& el = a->elements[id];
                if (auto ae = el.actionErrors.find(action); ae != el.actionErrors.end()) {
                    e = ae->second;
                } else if (std::find(el.actions.begin(), el.actions.end(), action) == el.actions.end()) {
                    e = kActionUnsupported;
                } else {
                    if (action == "AXIncrement" || action == "AXDecrement") {
                        double step = b::number(el.attributes, "$step").value_or(1);
                        double v = b::number(el.attributes, "AXValue").value_or(0);
                        v += action == "AXIncrement" ? step : -step;
                        if (auto mx = b::number(el.attributes, "AXMaxValue")) v = std::min(v, *mx);
                        if (auto mn = b::number(el.attributes, "AXMinValue")) v = std::max(v, *mn);
                        if (v == std::floor(v) && std::abs(v) < 1e15 && el.attributes["AXValue"].is_number_integer())
                            el.attributes["AXValue"] = static_cast<int64_t>(v);
                        else
                            el.attributes["AXValue"] = v;
                    } else if (action == "AXRaise") {
                        int e2 = 0;
                        Json w = readAttribute(*a, id, "AXWindow", e2);
                        if (e2 == 0) a->focusedWindow = w["element"].get<std::string>();
                    }
                    if (auto fx = el.effects.find(action); fx != el.effects.end()) applyEffects(*a, fx->second);
                }
            }
            record(c, "axAction", Json{{"pid", a->pid}, {"id", id}, {"action", action}, {"error", e}});
            r["error"] = e;
            return ok(r);
        }
        if (o == "ax.hit") {
            auto hit = hitTest(*a, b::number(args, "x").value_or(0), b::number(args, "y").value_or(0));
            r["error"] = hit ? 0 : kNoValue;
            if (hit) r["id"] = *hit;
            return ok(r);
        }
        if (o == "ax.window") {
            if (m_private && !m_private->count("_AXUIElementGetWindow")) {
                r["error"] = kFailure;
                return ok(r);
            }
            if (id.empty() || !a->elements[id].window) {
                r["error"] = kFailure;
                return ok(r);
            }
            r["error"] = 0;
            r["number"] = *a->elements[id].window;
            return ok(r);
        }
        return err("unknown op " + o);
    }

    // ---- private functions
    auto has = [&](std::string_view n) { return !m_private || m_private->count(std::string(n)) > 0; };
    if (o == "private.has") return ok(has(b::str(args, "name").value_or("")));
    if (o == "private.front") {
        if (!has("GetFrontProcess")) return ok(Json{{"status", -1}});
        App* a = app(static_cast<int32_t>(b::strictInt(m_world, "front").value_or(0)));
        if (!a) return ok(Json{{"status", kProcNotFound}});
        return ok(Json{{"status", 0}, {"psn", a->psn}});
    }
    if (o == "private.pid") {
        if (!has("GetProcessPID")) return ok(Json{{"status", -1}});
        App* a = appByPsn(static_cast<uint64_t>(b::strictInt(args, "psn").value_or(0)));
        if (!a) return ok(Json{{"status", kProcNotFound}});
        return ok(Json{{"status", 0}, {"pid", a->pid}});
    }
    if (o == "private.psn") {
        if (!has("GetProcessForPID")) return ok(Json{{"status", -1}});
        App* a = app(pidArg());
        if (!a) return ok(Json{{"status", kProcNotFound}});
        return ok(Json{{"status", 0}, {"psn", a->psn}});
    }
    if (o == "private.record") {
        if (!has("SLPSPostEventRecordTo")) return ok(Json{{"status", -1}});
        auto bytes = unhex(b::str(args, "bytes").value_or(""));
        App* a = appByPsn(static_cast<uint64_t>(b::strictInt(args, "psn").value_or(0)));
        if (!bytes || bytes->size() != 248) return ok(Json{{"status", -50}});
        if (!a) return ok(Json{{"status", kProcNotFound}});
        auto at = [&](size_t i) { return static_cast<uint8_t>((*bytes)[i]); };
        Json details = Json{{"pid", a->pid}, {"recordType", at(8)}, {"bytes", hex(*bytes)}};
        uint32_t window = at(60) | (at(61) << 8) | (at(62) << 16) | (static_cast<uint32_t>(at(63)) << 24);
        if (at(8) == 0x0D) {
            bool focus = at(138) == 1;
            details["window"] = window;
            details["focus"] = focus;
            if (focus)
                a->backgroundFocusWindow = window;
            else if (a->backgroundFocusWindow == window)
                a->backgroundFocusWindow.reset();
            record(c, "focusRecord", details);
        } else {
            details["window"] = window;
            record(c, "eventRecord", details);
            // The second key-window record makes that window the application's key window.
            if (at(8) == 0x02) {
                for (auto& [id, el] : a->elements) {
                    if (el.window == window && std::find(a->windows.begin(), a->windows.end(), id) != a->windows.end())
                        a->focusedWindow = id;
                }
            }
        }
        return ok(Json{{"status", b::strictInt(m_world, "recordStatus").value_or(0)}});
    }
    if (o == "private.focusWindow") {
        App* a = app(pidArg());
        if (!a || !a->backgroundFocusWindow) return ok(Json());
        return ok(*a->backgroundFocusWindow);
    }

    // ---- input
    if (o == "input.post") {
        std::string route = b::str(args, "route").value_or("hid");
        if (route != "hid" && route != "public" && route != "private") return err("input.post: unknown route");
        int32_t pid = pidArg();
        const Json* eventPtr = b::object(args, "event");
        if (!eventPtr) return err("input.post: event must be an object");
        const Json& event = *eventPtr;
        auto type = b::strictInt(event, "type");
        if (!type) return err("input.post: event.type must be an integer");
        if (b::has(event, "keyDown") && !b::boolean(event, "keyDown")) return err("input.post: event.keyDown must be a flag");
        if (b::has(event, "unicode") && !b::str(event, "unicode")) return err("input.post: event.unicode must be a text");
        bool keyDown = b::boolean(event, "keyDown").value_or(true);
        if (route == "private" && !has("SLEventPostToPid")) return ok(false);
        // An active tap (the lock guard's cover) holds back every posted event but its own marked ones, on
        // every route: the poster is not told, as a window server does not tell it.
        const bool swallowed = postedInputSwallowed(event);
        Json details = Json{{"route", route}, {"pid", route == "hid" ? 0 : pid}, {"event", event}};
        if (swallowed) details["swallowed"] = true;
        record(c, "input", details);
        if (swallowed) return ok(true);
        // Test driver: the screen locks by itself after this many posted events.
        if (auto after = b::strictInt(m_world, "lockAfterInputs"); after && ++m_inputs == *after) {
            if (!m_world.contains("session") || !m_world["session"].is_object()) m_world["session"] = Json::object();
            m_world["session"]["CGSSessionScreenIsLocked"] = true;
            record(c, "lock", Json{{"status", 0}, {"bound", true}, {"by", "lockAfterInputs"}});
        }
        App* target = nullptr;
        if (route == "hid") {
            m_lastInput[std::to_string(*type)] = now();
            target = app(static_cast<int32_t>(b::strictInt(m_world, "front").value_or(0)));
        } else {
            target = app(pid);
        }
        if (target && keyDown && *type == 10) deliverKey(*target, event, c);
        // A click into a text field gives it the keyboard focus.
        if (target && *type == 1) {
            if (const Json* loc = b::object(event, "location")) {
                if (auto hit = hitTest(*target, b::number(*loc, "x").value_or(-1), b::number(*loc, "y").value_or(-1))) {
                    Element& el = target->elements[*hit];
                    std::string role = b::str(el.attributes, "AXRole").value_or("");
                    if (isTextRole(role) || b::boolean(el.attributes, "AXEditable") == true) target->focusedElement = *hit;
                }
            }
        }
        return ok(true);
    }
    if (o == "input.idle") {
        std::string type = std::to_string(b::strictInt(args, "type").value_or(0));
        double def = 1e6;
        if (const Json* idle = b::object(m_world, "idle")) def = b::number(*idle, "default").value_or(def);
        if (type == "-1" || type == "4294967295") {  // any input type: the smallest
            double best = def;
            for (const auto& [k, t] : m_lastInput) best = std::min(best, now() - t);
            return ok(best);
        }
        auto it = m_lastInput.find(type);
        return ok(it == m_lastInput.end() ? def : std::max(0.0, now() - it->second));
    }

    // ---- session
    if (o == "session.get") {
        if (!b::has(m_world, "session") || m_world["session"].is_null()) return ok(Json{{"present", false}});
        return ok(Json{{"present", true}, {"value", m_world["session"]}});
    }
    if (o == "session.lock") {
        if (!has("SACLockScreenImmediate")) {
            record(c, "lock", Json{{"status", -1}, {"bound", false}});
            return ok(-1);
        }
        int status = static_cast<int>(b::strictInt(m_world, "lockStatus").value_or(0));
        if (status == 0) {
            if (!m_world.contains("session") || !m_world["session"].is_object()) m_world["session"] = Json::object();
            m_world["session"]["CGSSessionScreenIsLocked"] = true;
        }
        record(c, "lock", Json{{"status", status}, {"bound", true}});
        return ok(status);
    }
    if (o == "capture.allowed") return ok(trusted(c, "screenRecording"));

    // ---- pasteboard
    if (o.rfind("pasteboard.", 0) == 0) {
        if (!m_world.contains("clipboard") || !m_world["clipboard"].is_object()) m_world["clipboard"] = Json::object();
        Json& pb = m_world["clipboard"];
        if (!pb.contains("changeCount") || !b::strictInt(pb, "changeCount")) pb["changeCount"] = 0;
        if (!pb.contains("items") || !pb["items"].is_array()) pb["items"] = Json::array();
        if (o == "pasteboard.count") return ok(pb["changeCount"]);
        if (o == "pasteboard.items") return ok(pb["items"]);
        if (o == "pasteboard.clear") {
            pb["items"] = Json::array();
            pb["changeCount"] = *b::strictInt(pb, "changeCount") + 1;
            record(c, "pasteboardClear", Json{{"changeCount", pb["changeCount"]}});
            return ok(pb["changeCount"]);
        }
        if (o == "pasteboard.write") {
            const Json* items = b::array(args, "items");
            if (!items) return err("items missing");
            for (const auto& it : *items) pb["items"].push_back(it);
            pb["changeCount"] = *b::strictInt(pb, "changeCount") + 1;
            record(c, "pasteboardWrite", Json{{"items", *items}, {"changeCount", pb["changeCount"]}});
            return ok(true);
        }
        return err("unknown op " + o);
    }

    // ---- the Services menu: an application names the messages it provides; another one sends one of them with
    // its selection, which reaches the provider as a "service" entry addressed to its pid.
    if (o == "services.register") {
        auto messages = b::stringArray(args.value("messages", Json::array()));
        if (!messages) return err("messages must be a list of texts");
        if (messages->empty()) m_services.erase(c.connection);
        else m_services[c.connection] = ServiceProvider{c.pid, *messages};
        record(c, "servicesRegister", Json{{"messages", *messages}});
        return ok(true);
    }
    if (o == "services.list") {
        Json list = Json::array();
        for (const auto& [conn, p] : m_services)
            for (const auto& m : p.messages) list.push_back(Json{{"pid", p.pid}, {"message", m}});
        return ok(list);
    }
    if (o == "services.invoke") {
        auto message = b::str(args, "message");
        auto text = b::str(args, "text");
        if (!message || !text) return err("message and text must be texts");
        const ServiceProvider* to = nullptr;
        for (const auto& [conn, p] : m_services)   // the newest registration answers
            if (std::find(p.messages.begin(), p.messages.end(), *message) != p.messages.end()) to = &p;
        if (!to) {
            record(c, "serviceUnanswered", Json{{"message", *message}});
            return ok(false);
        }
        record(c, "service", Json{{"to", to->pid}, {"message", *message},
                                  {"pasteboard", Json{{"public.utf8-plain-text", *text}}},
                                  {"userData", b::str(args, "userData").value_or("")}});
        return ok(true);
    }

    // ---- power
    if (o == "power.assert") {
        int result = 0;
        if (const Json* p = b::object(m_world, "power")) result = static_cast<int>(b::strictInt(*p, "assertionResult").value_or(0));
        uint32_t id = result == 0 ? m_nextAssertion++ : 0;
        if (id) m_assertions.push_back(Assertion{id, c.connection, b::str(args, "type").value_or(""), b::str(args, "name").value_or("")});
        record(c, "powerAssertion",
               Json{{"type", b::str(args, "type").value_or("")}, {"name", b::str(args, "name").value_or("")},
                    {"level", b::strictInt(args, "level").value_or(0)},
                    {"result", result}, {"id", id}});
        return ok(Json{{"result", result}, {"id", id}});
    }

    // ---- test drivers
    if (o == "test.log") return ok(Json(m_log));
    if (o == "test.set") {
        auto key = b::str(args, "key");
        if (!key || *key == "apps") return err("test.set needs a key other than apps");
        Json value = args.contains("value") ? args["value"] : Json();
        if (auto problem = checkWorldMember(*key, value)) return err("test.set: " + *problem);
        m_world[*key] = value;
        if (*key == "privateFunctions") {
            if (m_world[*key].is_array()) {
                std::set<std::string> names;
                for (const auto& n : m_world[*key]) {
                    if (n.is_string()) names.insert(n.get<std::string>());
                }
                m_private = names;
            } else {
                m_private.reset();
            }
        }
        record(c, "testSet", Json{{"key", *key}});
        return ok(true);
    }
    if (o == "test.element") {
        App* a = app(pidArg());
        std::string id = idArg();
        if (!a || !a->elements.count(id)) return err("no such element");
        Json fx = Json::array({args});
        applyEffects(*a, fx);
        return ok(true);
    }
    if (o == "test.app") {
        App* a = app(pidArg());
        if (!a) return err("no such app");
        if (const Json* set = b::object(args, "set")) {
            for (auto it = set->begin(); it != set->end(); ++it) a->info[it.key()] = it.value();
        }
        if (auto fw = b::str(args, "focusedWindow")) a->focusedWindow = *fw;
        if (auto fe = b::str(args, "focusedElement")) a->focusedElement = *fe;
        return ok(true);
    }
    if (o == "test.input") {
        Json event = args.contains("event") ? args["event"] : Json::object();
        auto type = b::strictInt(event, "type");
        if (!type) return err("test.input: event.type must be an integer");
        m_lastInput[std::to_string(*type)] = now();
        Json details = Json{{"event", event}};
        // An active tap (the lock guard's cover) keeps the person's input from the applications.
        bool swallowed = personInputSwallowed(*type);
        if (swallowed) details["swallowed"] = true;
        record(c, "personInput", details);
        if (!swallowed && *type == 10) {
            if (App* f = app(static_cast<int32_t>(b::strictInt(m_world, "front").value_or(0)))) deliverKey(*f, event, c);
        }
        return ok(true);
    }
    if (o == "test.spawn") {
        // A process of the desktop's own (standing in for the capture service), ended on an entry of a kind.
        pid_t pid = ::fork();
        if (pid < 0) return err("test.spawn: cannot fork");
        if (pid == 0) {
            ::execl("/bin/sleep", "sleep", "3600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_children[pid] = b::str(args, "endOn").value_or("");
        return ok(Json{{"pid", pid}});
    }
    if (o == "test.value") {
        // Reads one attribute in raw world form, whatever the caller's permissions (test assertions).
        App* a = app(pidArg());
        std::string id = idArg();
        if (!a || !a->elements.count(id)) return err("no such element");
        auto& attrs = a->elements[id].attributes;
        auto it = attrs.find(b::str(args, "attribute").value_or(""));
        return ok(it == attrs.end() ? Json() : it->second);
    }
    return err("unknown op " + o);
}

}  // namespace platform::desktop
