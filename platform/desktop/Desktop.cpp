#include "platform/desktop/Desktop.hpp"
#include "platform/desktop/PackedPixels.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/base/Base64.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/JsonView.hpp"
#include "platform/desktop/World.hpp"
#include "platform/loop/RunLoop.hpp"

namespace platform::desktop {

namespace b = platform::base;

// ---- AXValue ------------------------------------------------------------------------------------------------

AXValue AXValue::ofBool(bool v) {
    AXValue a;
    a.m_kind = Kind::boolean;
    a.m_bool = v;
    return a;
}
AXValue AXValue::ofInt(int64_t v) {
    AXValue a;
    a.m_kind = Kind::integer;
    a.m_int = v;
    return a;
}
AXValue AXValue::ofReal(double v) {
    AXValue a;
    a.m_kind = Kind::real;
    a.m_real = v;
    return a;
}
AXValue AXValue::ofString(std::string v) {
    AXValue a;
    a.m_kind = Kind::string;
    a.m_string = std::move(v);
    return a;
}
AXValue AXValue::ofElement(AXElement e) {
    AXValue a;
    a.m_kind = Kind::element;
    a.m_elements = {std::move(e)};
    return a;
}
AXValue AXValue::ofElements(std::vector<AXElement> e) {
    AXValue a;
    a.m_kind = Kind::elements;
    a.m_elements = std::move(e);
    return a;
}
// Points, sizes and ranges are kept as their numbers: a walk of a large tree reads thousands of them.
AXValue AXValue::ofPoint(Point p) {
    AXValue a;
    a.m_kind = Kind::point;
    a.m_real = p.x;
    a.m_real2 = p.y;
    return a;
}
AXValue AXValue::ofSize(Size s) {
    AXValue a;
    a.m_kind = Kind::size;
    a.m_real = s.width;
    a.m_real2 = s.height;
    return a;
}
AXValue AXValue::ofRange(Range r) {
    AXValue a;
    a.m_kind = Kind::range;
    a.m_int = r.location;
    a.m_int2 = r.length;
    return a;
}
AXValue AXValue::ofOther(Json j) {
    AXValue a;
    a.m_kind = Kind::other;
    a.m_other = std::make_shared<Json>(std::move(j));
    return a;
}

std::optional<std::string> AXValue::string() const {
    return m_kind == Kind::string ? std::optional(m_string) : std::nullopt;
}
std::optional<bool> AXValue::boolean() const { return m_kind == Kind::boolean ? std::optional(m_bool) : std::nullopt; }
std::optional<double> AXValue::number() const {
    if (m_kind == Kind::integer) return static_cast<double>(m_int);
    if (m_kind == Kind::real) return m_real;
    return std::nullopt;
}
std::optional<int64_t> AXValue::integer() const {
    return m_kind == Kind::integer ? std::optional(m_int) : std::nullopt;
}
std::optional<AXElement> AXValue::element() const {
    return m_kind == Kind::element ? std::optional(m_elements.front()) : std::nullopt;
}
std::optional<std::vector<AXElement>> AXValue::elements() const {
    return m_kind == Kind::elements ? std::optional(m_elements) : std::nullopt;
}
std::optional<Point> AXValue::point() const {
    if (m_kind != Kind::point) return std::nullopt;
    return Point{m_real, m_real2};
}
std::optional<Size> AXValue::size() const {
    if (m_kind != Kind::size) return std::nullopt;
    return Size{m_real, m_real2};
}
std::optional<Range> AXValue::range() const {
    if (m_kind != Kind::range) return std::nullopt;
    return Range{m_int, m_int2};
}
const Json& AXValue::other() const {
    static const Json null;
    return m_other ? *m_other : null;
}

Json AXValue::toWire() const {
    switch (m_kind) {
        case Kind::none: return Json();
        case Kind::boolean: return Json{{"bool", m_bool}};
        case Kind::integer: return Json{{"number", m_int}};
        case Kind::real: return Json{{"number", m_real}};
        case Kind::string: return Json{{"string", m_string}};
        case Kind::element: return Json{{"element", m_elements.front().id}};
        case Kind::elements: {
            Json ids = Json::array();
            for (const auto& e : m_elements) ids.push_back(e.id);
            return Json{{"elements", ids}};
        }
        case Kind::point: return Json{{"point", Json{{"x", m_real}, {"y", m_real2}}}};
        case Kind::size: return Json{{"size", Json{{"width", m_real}, {"height", m_real2}}}};
        case Kind::range: return Json{{"range", Json{{"location", m_int}, {"length", m_int2}}}};
        case Kind::other: return Json{{"json", *m_other}};
    }
    return Json();
}

AXValue AXValue::fromWire(const Json& wire, int32_t pid) {
    if (!wire.is_object() || wire.size() != 1) return AXValue();
    auto it = wire.begin();
    const std::string& k = it.key();
    const Json& v = it.value();
    if (k == "string" && v.is_string()) return ofString(v.get<std::string>());
    if (k == "bool" && v.is_boolean()) return ofBool(v.get<bool>());
    if (k == "number" && v.is_number_integer()) return ofInt(v.get<int64_t>());
    if (k == "number" && v.is_number()) return ofReal(v.get<double>());
    if (k == "element" && v.is_string()) return ofElement(AXElement{pid, v.get<std::string>()});
    if (k == "elements" && v.is_array()) {
        std::vector<AXElement> list;
        for (const auto& id : v) {
            if (id.is_string()) list.push_back(AXElement{pid, id.get<std::string>()});
        }
        return ofElements(std::move(list));
    }
    if (k == "point") return ofPoint(Point{b::number(v, "x").value_or(0), b::number(v, "y").value_or(0)});
    if (k == "size") return ofSize(Size{b::number(v, "width").value_or(0), b::number(v, "height").value_or(0)});
    if (k == "range") return ofRange(Range{b::truncInt(v, "location").value_or(0), b::truncInt(v, "length").value_or(0)});
    return ofOther(v);
}

// ---- The desktop over a request channel ---------------------------------------------------------------------

namespace {

using Transport = std::function<Json(const Json& request)>;
// The same exchange, its answer as the line that came back.
using RawTransport = std::function<std::string(const Json& request)>;

std::string programName() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<Rect> rectOf(const Json* j) {
    if (!j || !j->is_object()) return std::nullopt;
    return Rect{b::number(*j, "x").value_or(0), b::number(*j, "y").value_or(0), b::number(*j, "width").value_or(0),
                b::number(*j, "height").value_or(0)};
}

Json eventJson(const InputEvent& e) {
    Json j = Json::object();
    j["type"] = e.type;
    if (e.location) j["location"] = Json{{"x", e.location->x}, {"y", e.location->y}};
    if (e.windowLocation) j["windowLocation"] = Json{{"x", e.windowLocation->x}, {"y", e.windowLocation->y}};
    if (e.type == eventType::keyDown || e.type == eventType::keyUp || e.type == eventType::flagsChanged) {
        j["keyCode"] = e.keyCode;
        j["keyDown"] = e.keyDown;
        if (!e.unicode.empty()) j["unicode"] = e.unicode;
    }
    if (e.mouseButton) j["button"] = e.mouseButton;
    j["flags"] = e.flags;
    if (e.type == eventType::scrollWheel) {
        j["wheel1"] = e.wheel1;
        j["wheel2"] = e.wheel2;
        j["units"] = e.scrollInLines ? "lines" : "pixels";
    }
    if (!e.fields.empty()) {
        Json f = Json::array();
        for (const auto& [k, v] : e.fields) f.push_back(Json::array({k, v}));
        j["fields"] = f;
    }
    return j;
}

using SubscribeFn = std::function<std::unique_ptr<Desktop::Subscription>(
    const std::vector<std::string>&, std::function<void(const Json&)>, std::function<void()>)>;

// Whether everything that reached a subscription was delivered: nothing unread on its connection (its end
// included) and no entry part-way through being handed over. One in this process delivers as entries are made.
bool subscriptionSettled(const Desktop::Subscription* subscription);

// Counts of announcements are drawn from one sequence for every desktop of the process: a desktop set in place
// of another never gives a count the other gave, so what was kept against one is never taken for the other's.
uint64_t nextListEpoch() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

class RequestDesktop final : public Desktop {
public:
    RequestDesktop(Transport t, SubscribeFn s, RawTransport raw = {})
        : m_send(std::move(t)), m_sendRaw(std::move(raw)), m_subscribe(std::move(s)) {}
    void setSession(std::function<uint64_t()> fn) { m_session = std::move(fn); }
    uint64_t session() override { return m_session ? m_session() : 0; }

    std::unique_ptr<Subscription> subscribe(const std::vector<std::string>& kinds, std::function<void(const Json&)> onEntry,
                                            std::function<void()> onLost) override {
        return m_subscribe ? m_subscribe(kinds, std::move(onEntry), std::move(onLost)) : nullptr;
    }

    std::optional<Json> call(std::string_view op, const Json& args, std::string* error = nullptr) override {
        Json req = Json::object();
        req["op"] = std::string(op);
        req["args"] = args.is_object() ? args : Json::object();
        Json r = m_send(req);
        if (b::boolean(r, "ok") == true) return r.contains("result") ? std::move(r["result"]) : Json();
        if (error) *error = b::str(r, "error").value_or("no answer from the desktop");
        return std::nullopt;
    }

    std::optional<std::vector<RunningApp>> runningApps() override {
        uint64_t epoch = 0;
        const bool settled = followSettled();
        {
            std::lock_guard lock(m_follow->mu);
            epoch = m_follow->epoch;
            if (settled && m_follow->live && m_follow->apps && m_follow->apps->first == epoch) return m_follow->apps->second;
        }
        // A refused or garbled answer is this read's failure only: nothing is kept for it, the next read asks again.
        auto r = call("apps.list", Json::object());
        if (!r || !r->is_array()) return std::nullopt;
        std::vector<RunningApp> out;
        out.reserve(r->size());
        // A record that is no application (not an object, no process id) is passed over; the others stand.
        for (const auto& a : *r)
            if (a.is_object() && b::strictInt(a, "pid")) out.push_back(appOf(a));
        std::lock_guard lock(m_follow->mu);
        m_follow->apps.emplace(epoch, out);
        return out;
    }
    std::optional<RunningApp> frontmostApp() override {
        auto r = call("apps.front", Json::object());
        if (!r || !r->is_object()) return std::nullopt;
        return appOf(*r);
    }
    bool activate(int32_t pid) override { return call("apps.activate", Json{{"pid", pid}}).value_or(false) == true; }
    bool unhide(int32_t pid) override { return call("apps.unhide", Json{{"pid", pid}}).value_or(false) == true; }
    bool terminate(int32_t pid) override { return call("apps.terminate", Json{{"pid", pid}}).value_or(false) == true; }

    std::optional<std::vector<WindowInfo>> windowList(const WindowListOptions& o) override {
        // One window's record is asked for as it is (kept for every number asked, they would pile up).
        if (o.onlyWindow) return readWindowList(o);
        const int key = (o.onScreenOnly ? 1 : 0) | (o.excludeDesktopElements ? 2 : 0);
        uint64_t epoch = 0;
        const bool settled = followSettled();
        {
            std::lock_guard lock(m_follow->mu);
            epoch = m_follow->epoch;
            if (auto it = m_follow->windows.find(key);
                settled && m_follow->live && it != m_follow->windows.end() && it->second.first == epoch)
                return it->second.second;
        }
        auto list = readWindowList(o);
        if (!list) return list;   // a failed read is not kept: the next one asks again
        std::lock_guard lock(m_follow->mu);
        m_follow->windows[key] = {epoch, *list};
        return list;
    }

    std::unique_ptr<Subscription> watchLists(std::function<void()> onChange) override {
        // Listening before following: the desktop's first word may come at once.
        auto watch = std::make_unique<ListWatch>(m_follow, [&] {
            std::lock_guard lock(m_follow->mu);
            const uint64_t id = ++m_follow->nextWatcher;
            m_follow->watchers[id] = std::move(onChange);
            return id;
        }());
        follow();
        return watch;
    }

    std::optional<uint64_t> listEpoch() override {
        // Settled first, as a read does: an announcement on its way is not missed.
        const bool settled = followSettled();
        std::lock_guard lock(m_follow->mu);
        if (!settled || !m_follow->live) return std::nullopt;
        return m_follow->epoch;
    }

    std::optional<std::vector<WindowInfo>> readWindowList(const WindowListOptions& o) {
        Json args = Json{{"onScreenOnly", o.onScreenOnly}, {"excludeDesktop", o.excludeDesktopElements}};
        if (o.onlyWindow) args["only"] = *o.onlyWindow;
        auto r = call("windows.list", args);
        if (!r || !r->is_array()) return std::nullopt;
        std::vector<WindowInfo> out;
        out.reserve(r->size());
        for (const auto& w : *r) {
            if (!w.is_object() || !b::strictInt(w, "number")) continue;   // no window: the others stand
            WindowInfo i;
            i.number = static_cast<uint32_t>(b::strictInt(w, "number").value_or(0));
            i.ownerPid = static_cast<int32_t>(b::strictInt(w, "pid").value_or(0));
            i.ownerName = b::str(w, "ownerName").value_or("");
            i.layer = b::strictInt(w, "layer");
            i.alpha = b::number(w, "alpha");
            i.bounds = rectOf(b::object(w, "bounds"));
            i.name = b::str(w, "name");
            i.onScreen = b::boolean(w, "onScreen").value_or(true);
            out.push_back(std::move(i));
        }
        return out;
    }
    std::vector<ScreenInfo> screens() override {
        std::vector<ScreenInfo> out;
        if (auto r = call("screens", Json::object()); r && r->is_array()) {
            for (const auto& s : *r) {
                ScreenInfo i;
                i.id = static_cast<uint32_t>(b::strictInt(s, "id").value_or(0));
                i.frame = rectOf(b::object(s, "frame")).value_or(Rect{});
                i.visibleFrame = rectOf(b::object(s, "visibleFrame")).value_or(i.frame);
                i.scale = b::number(s, "scale").value_or(2.0);
                out.push_back(i);
            }
        }
        return out;
    }
    std::optional<Point> pointerLocation() override {
        auto r = call("pointer", Json::object());
        if (!r || !r->is_object()) return std::nullopt;
        return Point{b::number(*r, "x").value_or(0), b::number(*r, "y").value_or(0)};
    }

    bool accessibilityTrusted() override { return call("ax.trusted", Json::object()).value_or(false) == true; }
    int copyAttribute(const AXElement& e, std::string_view attribute, AXValue& out) override {
        auto r = call("ax.get", Json{{"pid", e.pid}, {"id", e.id}, {"attribute", std::string(attribute)}});
        out = AXValue();
        if (!r) return ax::cannotComplete;
        int err = static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
        if (err == 0 && r->contains("value")) out = AXValue::fromWire((*r)["value"], e.pid);
        return err;
    }
    int copyAttributes(const AXElement& e, const std::vector<std::string>& attributes, std::vector<AXValue>& values,
                       std::vector<int>& errors) override {
        values.assign(attributes.size(), AXValue());
        errors.assign(attributes.size(), ax::cannotComplete);
        auto r = call("ax.getMany", Json{{"pid", e.pid}, {"id", e.id}, {"attributes", attributes}});
        if (!r) return ax::cannotComplete;
        int err = static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
        if (err != 0) {
            errors.assign(attributes.size(), err);
            return err;
        }
        const Json* list = b::array(*r, "values");
        for (size_t i = 0; list && i < attributes.size() && i < list->size(); ++i) {
            const Json& one = (*list)[i];
            errors[i] = static_cast<int>(b::strictInt(one, "error").value_or(ax::cannotComplete));
            if (errors[i] == 0 && one.contains("value")) values[i] = AXValue::fromWire(one["value"], e.pid);
        }
        return 0;
    }
    std::vector<AttributeAnswer> copyAttributesOfEach(const std::vector<AXElement>& elements,
                                                      const std::vector<std::string>& attributes) override {
        std::vector<AttributeAnswer> answers(elements.size());
        for (auto& a : answers) {
            a.error = ax::cannotComplete;
            a.values.assign(attributes.size(), AXValue());
            a.errors.assign(attributes.size(), ax::cannotComplete);
        }
        if (elements.empty()) return answers;
        // Elements of one application go as its pid and their ids.
        Json args = Json::object();
        bool onePid = std::all_of(elements.begin(), elements.end(), [&](const AXElement& e) { return e.pid == elements.front().pid; });
        Json list = Json::array();
        if (onePid) {
            for (const auto& e : elements) list.push_back(e.id);
            args["pid"] = elements.front().pid;
            args["ids"] = std::move(list);
        } else {
            for (const auto& e : elements) list.push_back(Json{{"pid", e.pid}, {"id", e.id}});
            args["elements"] = std::move(list);
        }
        args["attributes"] = attributes;
        // The answer is read where it lies, straight into values: a tree of JSON values for thousands of
        // elements cost more than the whole walk.
        // One document a thread, kept: a walk reads batch after batch, and the room of the last one serves the next.
        thread_local b::JsonDocument doc;
        auto result = callRead("ax.getEach", args, doc);
        auto got = result ? result->member("answers") : std::nullopt;
        if (!got || !got->isArray()) return answers;
        // Each answer: the element's error code, or a list of values (texts and truth values as themselves, null
        // for no value, error codes, wire values).
        auto code = [](const b::JsonView& j) {
            auto v = j.strictInt();
            return v && *v != 0 && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : ax::cannotComplete;
        };
        size_t k = 0;
        for (const b::JsonView one : got->elements()) {
            if (k >= elements.size()) break;
            AttributeAnswer& a = answers[k];
            int32_t pid = elements[k].pid;
            ++k;
            if (!one.isArray()) {
                a.error = code(one);
                a.errors.assign(attributes.size(), a.error);
                continue;
            }
            a.error = 0;
            size_t i = 0;
            for (const b::JsonView v : one.elements()) {
                if (i >= attributes.size()) break;
                switch (v.kind()) {
                    case b::JsonView::Kind::object:
                        a.errors[i] = 0;
                        a.values[i] = wireValue(v, pid);
                        break;
                    case b::JsonView::Kind::string:
                        a.errors[i] = 0;
                        a.values[i] = AXValue::ofString(std::string(*v.string()));
                        break;
                    case b::JsonView::Kind::boolean:
                        a.errors[i] = 0;
                        a.values[i] = AXValue::ofBool(*v.boolean());
                        break;
                    case b::JsonView::Kind::null: a.errors[i] = ax::noValue; break;
                    default: a.errors[i] = code(v);
                }
                ++i;
            }
        }
        return answers;
    }
    // AXValue::fromWire, read from a view of the answer.
    static AXValue wireValue(const b::JsonView& wire, int32_t pid) {
        if (wire.size() != 1) return AXValue();
        auto member = *wire.members().begin();
        std::string_view k = member.first;
        const b::JsonView v = member.second;
        auto num = [&](std::string_view key) { return v.member(key) ? v.member(key)->number().value_or(0) : 0.0; };
        auto whole = [&](std::string_view key) -> int64_t {
            auto m = v.member(key);
            if (!m) return 0;
            if (auto i = m->strictInt()) return *i;
            auto d = m->number();
            if (!d || !std::isfinite(*d) || std::trunc(*d) < -9.2233720368547758e18 || std::trunc(*d) >= 9.2233720368547758e18) return 0;
            return static_cast<int64_t>(std::trunc(*d));
        };
        if (k == "string" && v.isString()) return AXValue::ofString(std::string(*v.string()));
        if (k == "bool" && v.isBoolean()) return AXValue::ofBool(*v.boolean());
        if (k == "number" && v.kind() == b::JsonView::Kind::integer && v.strictInt()) return AXValue::ofInt(*v.strictInt());
        if (k == "number" && v.isNumber()) return AXValue::ofReal(*v.number());
        if (k == "element" && v.isString()) return AXValue::ofElement(AXElement{pid, std::string(*v.string())});
        if (k == "elements" && v.isArray()) {
            std::vector<AXElement> list;
            list.reserve(v.size());
            for (const b::JsonView id : v.elements()) {
                if (id.isString()) list.push_back(AXElement{pid, std::string(*id.string())});
            }
            return AXValue::ofElements(std::move(list));
        }
        if (k == "point") return AXValue::ofPoint(Point{num("x"), num("y")});
        if (k == "size") return AXValue::ofSize(Size{num("width"), num("height")});
        if (k == "range") return AXValue::ofRange(Range{whole("location"), whole("length")});
        return AXValue::ofOther(v.toJson());
    }
    int setAttribute(const AXElement& e, std::string_view attribute, const AXValue& value) override {
        auto r = call("ax.set", Json{{"pid", e.pid}, {"id", e.id}, {"attribute", std::string(attribute)}, {"value", value.toWire()}});
        if (!r) return ax::cannotComplete;
        return static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
    }
    int attributeNames(const AXElement& e, std::vector<std::string>& out) override {
        return names("ax.names", e, out);
    }
    int actionNames(const AXElement& e, std::vector<std::string>& out) override { return names("ax.actions", e, out); }
    int performAction(const AXElement& e, std::string_view action) override {
        auto r = call("ax.perform", Json{{"pid", e.pid}, {"id", e.id}, {"action", std::string(action)}});
        if (!r) return ax::cannotComplete;
        return static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
    }
    int elementAtPosition(const AXElement& app, Point p, AXElement& out) override {
        auto r = call("ax.hit", Json{{"pid", app.pid}, {"x", p.x}, {"y", p.y}});
        if (!r) return ax::cannotComplete;
        int err = static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
        if (err == 0) out = AXElement{app.pid, b::str(*r, "id").value_or("")};
        return err;
    }

    bool hasPrivateFunction(std::string_view name) override {
        return call("private.has", Json{{"name", std::string(name)}}).value_or(false) == true;
    }
    int frontProcess(uint64_t& psn) override {
        auto r = call("private.front", Json::object());
        return status(r, [&](const Json& j) { psn = static_cast<uint64_t>(b::strictInt(j, "psn").value_or(0)); });
    }
    int processPid(uint64_t psn, int32_t& pid) override {
        auto r = call("private.pid", Json{{"psn", psn}});
        return status(r, [&](const Json& j) { pid = static_cast<int32_t>(b::strictInt(j, "pid").value_or(0)); });
    }
    int processForPid(int32_t pid, uint64_t& psn) override {
        auto r = call("private.psn", Json{{"pid", pid}});
        return status(r, [&](const Json& j) { psn = static_cast<uint64_t>(b::strictInt(j, "psn").value_or(0)); });
    }
    int postEventRecord(uint64_t psn, const std::array<uint8_t, 248>& record) override {
        static const char* d = "0123456789abcdef";
        std::string hex;
        for (uint8_t c : record) {
            hex += d[c >> 4];
            hex += d[c & 15];
        }
        auto r = call("private.record", Json{{"psn", psn}, {"bytes", hex}});
        return status(r, [](const Json&) {});
    }
    int axWindowNumber(const AXElement& e, uint32_t& number) override {
        auto r = call("ax.window", Json{{"pid", e.pid}, {"id", e.id}});
        if (!r) return ax::cannotComplete;
        int err = static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
        if (err == 0) number = static_cast<uint32_t>(b::strictInt(*r, "number").value_or(0));
        return err;
    }

    bool postEvent(const InputEvent& event, PostRoute route, int32_t targetPid) override {
        const char* name = route == PostRoute::hid ? "hid" : route == PostRoute::publicToPid ? "public" : "private";
        return call("input.post", Json{{"event", eventJson(event)}, {"route", name}, {"pid", targetPid}}).value_or(false) == true;
    }
    double secondsSinceLastInput(int type) override {
        auto r = call("input.idle", Json{{"type", type}});
        return r ? b::number(*r).value_or(0) : 0;
    }

    std::optional<Json> sessionDictionary() override {
        std::string why;
        auto r = call("session.get", Json::object(), &why);
        // A session that cannot be read is a lost desktop: never an unlocked one.
        if (!r) throw DesktopUnavailable("the desktop refused the login session: " + why);
        auto present = b::boolean(*r, "present");
        // No session says nothing more; one that says none and still sends a value is garbled.
        if (present == false && !b::has(*r, "value")) return std::nullopt;
        if (present != true || !b::object(*r, "value")) throw DesktopUnavailable("unreadable login session from the desktop");
        return (*r)["value"];
    }
    int lockScreenImmediate() override {
        auto r = call("session.lock", Json::object());
        return r ? static_cast<int>(b::strictInt(*r).value_or(-1)) : -1;
    }
    bool screenCaptureAllowed() override { return call("capture.allowed", Json::object()).value_or(false) == true; }

    std::optional<int64_t> pasteboardChangeCount() override {
        auto r = call("pasteboard.count", Json::object());
        return r ? b::strictInt(*r) : std::nullopt;
    }
    std::optional<std::vector<PasteboardItem>> pasteboardItems() override {
        auto r = call("pasteboard.items", Json::object());
        if (!r || !r->is_array()) return std::nullopt;
        // One item that is not a map of types to texts makes the whole read unreadable: what is given back
        // later must be what was there.
        std::vector<PasteboardItem> out;
        for (const auto& item : *r) {
            if (!item.is_object()) return std::nullopt;
            PasteboardItem p;
            for (auto it = item.begin(); it != item.end(); ++it) {
                if (!it.value().is_string()) return std::nullopt;
                p.types.emplace_back(it.key(), it.value().get<std::string>());
            }
            out.push_back(std::move(p));
        }
        return out;
    }
    std::optional<int64_t> clearPasteboard() override {
        auto r = call("pasteboard.clear", Json::object());
        return r ? b::strictInt(*r) : std::nullopt;
    }
    bool writePasteboard(const std::vector<PasteboardItem>& items) override {
        Json list = Json::array();
        for (const auto& item : items) {
            Json o = Json::object();
            for (const auto& [type, data] : item.types) o[type] = data;
            list.push_back(o);
        }
        return call("pasteboard.write", Json{{"items", list}}).value_or(false) == true;
    }
    std::optional<ShareableContent> shareableContent(bool excludeDesktopWindows, bool onScreenOnly, std::string* error) override {
        auto r = call("capture.content", Json{{"excludeDesktop", excludeDesktopWindows}, {"onScreenOnly", onScreenOnly}}, error);
        if (!r || !r->is_object()) return std::nullopt;
        ShareableContent c;
        if (const Json* ws = b::array(*r, "windows")) {
            for (const auto& w : *ws) {
                ShareableWindow one;
                one.id = static_cast<uint32_t>(b::strictInt(w, "id").value_or(0));
                one.frame = rectOf(b::object(w, "frame")).value_or(Rect{});
                one.title = b::str(w, "title");
                one.layer = b::strictInt(w, "layer").value_or(0);
                one.pid = static_cast<int32_t>(b::strictInt(w, "pid").value_or(0));
                one.appName = b::str(w, "appName").value_or("");
                one.bundleId = b::str(w, "bundleId").value_or("");
                one.onScreen = b::boolean(w, "onScreen").value_or(true);
                c.windows.push_back(std::move(one));
            }
        }
        if (const Json* ds = b::array(*r, "displays")) {
            for (const auto& dj : *ds) {
                Display one;
                one.id = static_cast<uint32_t>(b::strictInt(dj, "id").value_or(0));
                one.frame = rectOf(b::object(dj, "frame")).value_or(Rect{});
                one.pixelWidth = b::number(dj, "pixelWidth");
                c.displays.push_back(one);
            }
        }
        return c;
    }
    std::optional<Image> screenshot(const CaptureRequest& req, std::string* error) override {
        Json args = requestJson(req);
        args["packed"] = true;   // a desktop that cannot pack them sends them plain
        auto r = call("capture.screenshot", args, error);
        if (!r) return std::nullopt;
        if (!r->is_object()) {
            if (error) *error = "the desktop sent a broken picture";
            return std::nullopt;
        }
        const auto w = b::strictInt(*r, "width").value_or(0), h = b::strictInt(*r, "height").value_or(0);
        // The picture is the size asked for: a desktop that claims another (a huge one) is not believed, and
        // no room is made for it.
        const bool asked = req.width <= 0 || req.height <= 0 || (w == req.width && h == req.height);
        const size_t expected = asked && w > 0 && h > 0 && w <= 40000000 / h ? static_cast<size_t>(w * h) * 4 : 0;
        std::optional<std::string> bytes;
        if (auto packed = r->find("rgbaDeflated"); packed != r->end() && packed->is_string()) {
            if (auto text = b::base64Decode(packed->get_ref<const std::string&>()); text && expected)
                bytes = inflatePixels(*text, expected);
        } else if (auto rgba = r->find("rgba"); rgba != r->end() && rgba->is_string()) {
            bytes = b::base64Decode(rgba->get_ref<const std::string&>());
        }
        if (!bytes || !expected || bytes->size() != expected) {
            if (error) *error = "the desktop sent a broken picture";
            return std::nullopt;
        }
        Image img;
        img.width = static_cast<int>(w);
        img.height = static_cast<int>(h);
        img.rgba = std::move(*bytes);
        return img;
    }
    std::optional<uint64_t> startStream(const CaptureRequest& req, std::string_view name,
                                        std::function<void(const std::string&)> onStopped, std::string* error) override {
        // The stream's end is a log entry; listen before the stream exists, so no end can be missed.
        ensureStreamWatch();
        Json args = requestJson(req);
        args["name"] = std::string(name);
        auto r = call("capture.streamStart", args, error);
        auto id = r ? b::strictInt(*r, "stream") : std::nullopt;
        if (!id) return std::nullopt;
        std::lock_guard lock(m_streamMutex);
        m_streams[static_cast<uint64_t>(*id)] = std::move(onStopped);
        return static_cast<uint64_t>(*id);
    }
    bool updateStream(uint64_t stream, const CaptureRequest& req, std::string* error) override {
        Json args = requestJson(req);
        args["stream"] = stream;
        return call("capture.streamUpdate", args, error).has_value();
    }
    void stopStream(uint64_t stream) override {
        {
            std::lock_guard lock(m_streamMutex);
            m_streams.erase(stream);
        }
        call("capture.streamStop", Json{{"stream", stream}});
    }

    std::optional<uint32_t> createWindow(const Json& shape, Json* info) override {
        auto r = call("windows.create", shape.is_object() ? shape : Json::object());
        auto number = r ? b::strictInt(*r, "number") : std::nullopt;
        if (!number) return std::nullopt;
        if (info) *info = *r;
        return static_cast<uint32_t>(*number);
    }
    bool updateWindow(uint32_t number, const Json& content) override {
        return call("windows.update", Json{{"number", number}, {"content", content}}).has_value();
    }
    bool reshapeWindow(uint32_t number, const Json& shape, std::string* error) override {
        Json args = shape.is_object() ? shape : Json::object();
        args["number"] = number;
        return call("windows.shape", args, error).has_value();
    }
    // Sent packed (LZ4: every picture drawn is packed, and this is the fastest), in requests of a bounded size: a
    // whole large window is several lines, none past what the desktop reads in one.
    bool drawWindow(uint32_t number, const WindowPicture& picture, std::string* error) override {
        constexpr size_t kMostPackedPerRequest = 6u << 20;
        auto send = [&](Json regions) {
            return call("windows.draw", Json{{"number", number}, {"width", picture.width}, {"height", picture.height},
                                             {"regions", std::move(regions)}},
                        error)
                .has_value();
        };
        Json regions = Json::array();
        size_t bytes = 0;
        for (const auto& r : picture.regions) {
            auto packed = lz4Pixels(r.rgba);
            if (!packed) {
                if (error) *error = "the picture cannot be packed";
                return false;
            }
            std::string text = b::base64Encode(*packed);
            if (bytes > 0 && bytes + text.size() > kMostPackedPerRequest) {
                if (!send(std::move(regions))) return false;
                regions = Json::array();
                bytes = 0;
            }
            bytes += text.size();
            regions.push_back(Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"rgbaLz4", std::move(text)}});
        }
        return send(std::move(regions));
    }
    bool restackWindows(const std::vector<uint32_t>& frontToBack, std::string* error) override {
        return call("windows.restack", Json{{"numbers", frontToBack}}, error).has_value();
    }
    void closeWindow(uint32_t number) override { call("windows.close", Json{{"number", number}}); }

    DesktopTime time() override {
        auto r = call("clock.get", Json::object());
        DesktopTime t;
        if (r && b::boolean(*r, "manual") == true) {
            t.manual = true;
            t.now = b::number(*r, "now").value_or(0);
            t.uptime = b::number(*r, "uptime").value_or(0);
            return t;
        }
        using namespace std::chrono;
        t.now = duration<double>(system_clock::now().time_since_epoch()).count();
        t.uptime = duration<double>(steady_clock::now().time_since_epoch()).count();
        return t;
    }
    void pause(double seconds) override {
        if (!(seconds > 0)) return;
        if (!m_clockKnown) {
            m_manual = time().manual;
            m_clockKnown = true;
        }
        if (m_manual) {
            call("clock.pause", Json{{"seconds", seconds}});
            return;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    std::unique_ptr<Subscription> createEventTap(const std::vector<int>& types, bool active,
                                                 std::function<void(const Json&)> onEvent, std::function<void()> onLost,
                                                 std::string* error, std::optional<int64_t> passTag) override {
        // Listening first, then the tap, so nothing between the two is missed.
        std::set<int> wanted(types.begin(), types.end());
        auto sub = subscribe({"input", "personInput", "clock", "tapDisabled"},
                             [wanted, onEvent = std::move(onEvent)](const Json& entry) {
                                 std::string kind = b::str(entry, "kind").value_or("");
                                 if (kind == "input" || kind == "personInput") {
                                     const Json* event = b::object(entry, "event");
                                     auto type = event ? b::strictInt(*event, "type") : std::nullopt;
                                     if (!type || !wanted.count(static_cast<int>(*type))) return;
                                 }
                                 onEvent(entry);
                             },
                             std::move(onLost));
        Json args{{"types", types}, {"active", active}};
        if (passTag) args["passTag"] = *passTag;
        if (!call("tap.create", args, error)) return nullptr;
        return sub;
    }

    PowerAssertion createPowerAssertion(std::string_view type, std::string_view name, int level) override {
        auto r = call("power.assert", Json{{"type", std::string(type)}, {"name", std::string(name)}, {"level", level}});
        if (!r) return PowerAssertion{-1, 0};
        return PowerAssertion{static_cast<int>(b::strictInt(*r, "result").value_or(-1)),
                              static_cast<uint32_t>(b::strictInt(*r, "id").value_or(0))};
    }

private:
    // The lists as last read, each with the count of announcements it was read after; current while the desktop
    // follows (it has announced, and its connection for announcements has not ended) and no announcement came since.
    struct Follow {
        std::mutex mu;
        bool started = false;
        bool live = false;
        bool lost = false;   // its connection ended: followed again at a later read
        std::chrono::steady_clock::time_point retryAt{};
        uint64_t epoch = 0;
        std::map<int, std::pair<uint64_t, std::vector<WindowInfo>>> windows;   // only lists read whole
        std::optional<std::pair<uint64_t, std::vector<RunningApp>>> apps;
        std::map<uint64_t, std::function<void()>> watchers;
        uint64_t nextWatcher = 0;
    };
    class ListWatch final : public Subscription {
    public:
        ListWatch(std::weak_ptr<Follow> follow, uint64_t id) : m_follow(std::move(follow)), m_id(id) {}
        ~ListWatch() override {
            if (auto f = m_follow.lock()) {
                std::lock_guard lock(f->mu);
                f->watchers.erase(m_id);
            }
        }

    private:
        std::weak_ptr<Follow> m_follow;
        uint64_t m_id;
    };
    // Starts following the lists, once, for the first watcher: a connection of its own carries the desktop's
    // announcements. Until then every read asks the desktop. A desktop that cannot be reached throws, as every
    // other call does.
    void follow() {
        {
            std::lock_guard lock(m_follow->mu);
            if (m_follow->started) return;
            m_follow->started = true;
        }
        std::weak_ptr<Follow> weak = m_follow;
        std::unique_ptr<Subscription> sub;
        try {
            sub = subscribe(
                {"windowList"},
                [weak](const Json&) {
                    auto f = weak.lock();
                    if (!f) return;
                    std::vector<std::function<void()>> fns;
                    {
                        std::lock_guard lock(f->mu);
                        f->live = true;
                        f->epoch = nextListEpoch();
                        for (const auto& [id, fn] : f->watchers) fns.push_back(fn);
                    }
                    for (const auto& fn : fns)
                        if (fn) fn();
                },
                [weak] {
                    // Gone: every read asks again, and finds the desktop gone; a later read follows again.
                    if (auto f = weak.lock()) {
                        std::lock_guard lock(f->mu);
                        f->live = false;
                        f->lost = true;
                        f->windows.clear();
                        f->apps.reset();
                    }
                });
        } catch (...) {
            std::lock_guard lock(m_follow->mu);
            m_follow->started = false;
            throw;
        }
        std::lock_guard lock(m_followMutex);
        m_followWatch = std::move(sub);
    }
    // Asked before the count of announcements is looked at: an announcement already on its way (sent before the
    // answer to a request that changed the list) is unread or being handed over, and what is kept is not used.
    bool followSettled() {
        followAgain();
        std::lock_guard lock(m_followMutex);
        return subscriptionSettled(m_followWatch.get());
    }
    // A desktop that went away while followed is followed again once it answers, a second apart at most: the
    // watchers hear of its first announcement.
    void followAgain() {
        {
            std::lock_guard lock(m_follow->mu);
            if (!m_follow->lost || m_follow->watchers.empty()) return;
            const auto now = std::chrono::steady_clock::now();
            if (now < m_follow->retryAt) return;
            m_follow->retryAt = now + std::chrono::seconds(1);
            m_follow->lost = false;
            m_follow->started = false;
        }
        std::unique_ptr<Subscription> old;
        {
            std::lock_guard lock(m_followMutex);
            old = std::move(m_followWatch);
        }
        old.reset();
        try {
            follow();
        } catch (const DesktopUnavailable&) {
            std::lock_guard lock(m_follow->mu);
            m_follow->lost = true;
        }
    }

    static Json requestJson(const CaptureRequest& req) {
        Json j = Json::object();
        if (req.window) j["window"] = *req.window;
        if (req.display) j["display"] = *req.display;
        j["include"] = req.includeWindows;
        j["allWindows"] = req.allWindows;
        if (req.sourceRect)
            j["sourceRect"] = Json{{"x", req.sourceRect->x}, {"y", req.sourceRect->y}, {"width", req.sourceRect->width},
                                   {"height", req.sourceRect->height}};
        j["width"] = req.width;
        j["height"] = req.height;
        j["showsCursor"] = req.showsCursor;
        j["background"] = req.backgroundGrey;
        return j;
    }
    void ensureStreamWatch() {
        std::lock_guard lock(m_streamMutex);
        if (m_streamWatch) return;
        m_streamWatch = subscribe({"streamStopped"}, [this](const Json& entry) {
            auto id = b::strictInt(entry, "stream");
            if (!id) return;
            std::function<void(const std::string&)> fn;
            {
                std::lock_guard lock(m_streamMutex);
                auto it = m_streams.find(static_cast<uint64_t>(*id));
                if (it == m_streams.end()) return;
                fn = std::move(it->second);
                m_streams.erase(it);
            }
            if (fn) fn(b::str(entry, "error").value_or("the stream stopped"));
        }, {});
    }
    static RunningApp appOf(const Json& a) {
        RunningApp r;
        r.pid = static_cast<int32_t>(b::strictInt(a, "pid").value_or(0));
        r.bundleId = b::str(a, "bundleId");
        r.name = b::str(a, "name");
        r.bundlePath = b::str(a, "bundlePath");
        r.executablePath = b::str(a, "executablePath");
        r.hidden = b::boolean(a, "hidden").value_or(false);
        r.active = b::boolean(a, "active").value_or(false);
        r.policy = b::str(a, "policy").value_or("regular");
        return r;
    }
    int names(std::string_view op, const AXElement& e, std::vector<std::string>& out) {
        out.clear();
        auto r = call(op, Json{{"pid", e.pid}, {"id", e.id}});
        if (!r) return ax::cannotComplete;
        int err = static_cast<int>(b::strictInt(*r, "error").value_or(ax::cannotComplete));
        if (err == 0) {
            if (auto list = b::stringArray(r->value("names", Json::array()))) out = *list;
        }
        return err;
    }
    template <class Fill>
    static int status(const std::optional<Json>& r, Fill fill) {
        if (!r) return -1;
        int s = static_cast<int>(b::strictInt(*r, "status").value_or(-1));
        if (s == 0) fill(*r);
        return s;
    }

    // The result of a request read straight from its answer's text; none when the desktop refused it.
    std::optional<b::JsonView> callRead(std::string_view op, const Json& args, b::JsonDocument& doc) {
        Json req = Json::object();
        req["op"] = std::string(op);
        req["args"] = args;
        std::string line = m_sendRaw ? m_sendRaw(req) : b::dump(m_send(req));
        if (!doc.parse(line) || !doc.root().isObject()) return std::nullopt;
        auto okay = doc.root().member("ok");
        if (!okay || okay->boolean() != true) return std::nullopt;
        return doc.root().member("result").value_or(b::JsonView());
    }

    Transport m_send;
    RawTransport m_sendRaw;
    SubscribeFn m_subscribe;
    std::function<uint64_t()> m_session;
    bool m_clockKnown = false;
    bool m_manual = false;
    std::mutex m_streamMutex;
    std::map<uint64_t, std::function<void(const std::string&)>> m_streams;
    std::unique_ptr<Subscription> m_streamWatch;
    std::shared_ptr<Follow> m_follow = std::make_shared<Follow>();
    std::mutex m_followMutex;
    std::unique_ptr<Subscription> m_followWatch;   // last: its reader ends before the rest goes
};

int connectSocket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How long a request may go without any answer before the desktop counts as lost: a stopped or wedged desktop
// is an error, never a caller that waits for ever. MIRRAVEL_DESKTOP_TIMEOUT (seconds, 0.1 to 600) changes it.
double answerTimeout() {
    double seconds = 30;
    if (auto v = b::Env::nonEmpty("MIRRAVEL_DESKTOP_TIMEOUT")) {
        char* end = nullptr;
        double d = std::strtod(v->c_str(), &end);
        if (end && *end == '\0' && std::isfinite(d) && d >= 0.1 && d <= 600) seconds = d;
    }
    return seconds;
}
void setTimeouts(int fd, double seconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}
bool timedOut(ssize_t n) { return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); }

// The time limit covers a whole request and its answer, not each read: a desktop that sends a byte now and
// then is as lost as a silent one.
using Deadline = std::chrono::steady_clock::time_point;
Deadline deadlineIn(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}
// Waits until fd is ready for `events` or the deadline has passed (false, errno EAGAIN).
// A deadline already passed still looks once, without waiting.
bool readyBefore(int fd, short events, Deadline deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pf{fd, events, 0};
        int r = ::poll(&pf, 1, left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
        if (r == 0 && left.count() <= 0) {
            errno = EAGAIN;
            return false;
        }
    }
}
ssize_t recvBefore(int fd, char* buf, size_t size, Deadline deadline) {
    if (!readyBefore(fd, POLLIN, deadline)) return -1;
    return ::recv(fd, buf, size, MSG_DONTWAIT);
}
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g s", seconds);
    return text;
}

bool sendLine(int fd, const std::string& line, Deadline deadline) {
    size_t off = 0;
    while (off < line.size()) {
        if (!readyBefore(fd, POLLOUT, deadline)) return false;
        ssize_t n = ::send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// A connection of its own that carries only log entries, read on its own thread.
class SocketSubscription final : public Desktop::Subscription {
public:
    SocketSubscription(int fd, std::function<void(const Json&)> onEntry, std::function<void()> onLost) : m_fd(fd) {
        m_thread = std::thread([this, onEntry = std::move(onEntry), onLost = std::move(onLost)] {
            std::string buffer;
            size_t searched = 0;   // bytes of the buffer known to hold no line's end
            bool confirmed = false;
            char buf[65536];
            for (;;) {
                // Marked as being handed over before anything is taken off the connection (see settled).
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, -1) < 0 && errno == EINTR) continue;
                {
                    std::lock_guard lock(m_handingMutex);
                    m_handing = true;
                }
                ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    // Our own shutdown ends the reader quietly; anything else means the desktop went away.
                    if (!m_closing.load() && onLost) onLost();
                    return;
                }
                buffer.append(buf, static_cast<size_t>(n));
                size_t nl;
                while ((nl = buffer.find('\n', searched)) != std::string::npos) {
                    auto j = b::parse(std::string_view(buffer).substr(0, nl));
                    buffer.erase(0, nl + 1);
                    searched = 0;
                    if (!confirmed) {  // the answer to the subscription itself
                        confirmed = true;
                        continue;
                    }
                    if (j && j->contains("entry")) onEntry((*j)["entry"]);
                }
                {
                    std::lock_guard lock(m_handingMutex);
                    m_handing = !buffer.empty();   // a line part-way in is not handed over yet
                }
                searched = buffer.size();
                // An entry that never ends is a desktop gone wrong, not one to read until memory runs out.
                if (searched > kMaxDesktopLine) {
                    if (!m_closing.load() && onLost) onLost();
                    return;
                }
            }
        });
    }
    ~SocketSubscription() override {
        m_closing = true;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
    }
    // Nothing unread on the connection, then nothing being handed over: an entry that arrived before this call is
    // either still unread, or being handed over, or delivered.
    bool settled() const {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0) return false;
        std::lock_guard lock(m_handingMutex);
        return !m_handing;
    }

private:
    int m_fd;
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_handingMutex;
    bool m_handing = false;
    std::thread m_thread;
};

bool subscriptionSettled(const Desktop::Subscription* subscription) {
    auto* socket = dynamic_cast<const SocketSubscription*>(subscription);
    return !socket || socket->settled();
}

// The longest a call from the main thread waits for the desktop (none: as long as any other).
std::atomic<double> g_mainThreadWait{0};

bool onMainThread() { return platform::loop::RunLoop::main().isMainThread(); }

// How long a call from this thread may wait for its answer.
double waitHere() {
    const double main = g_mainThreadWait.load();
    const double any = answerTimeout();
    return main > 0 && onMainThread() ? std::min(main, any) : any;
}

// One connection to desktopd: JSON lines, one request answered before the next is sent, in order. A call that
// gets no answer in time fails alone: the connection is kept, and the answer it is owed is passed over when it
// comes, so a desktop that stalls answers again once it goes on. A connection that breaks or answers something
// unreadable is closed, and made again at a later call, once a back-off has passed (0.25 s, doubling to 2 s):
// meanwhile every call fails at once, never waiting.
class SocketChannel {
public:
    explicit SocketChannel(std::string path) : m_path(std::move(path)) {}
    ~SocketChannel() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Json send(const Json& request) {
        Json out;
        sendRaw(request, &out);
        return out;
    }
    // The answer's line as it came, for a caller that reads it without building a tree of values.
    std::string sendRaw(const Json& request, Json* parsedOut = nullptr) {
        const double wait = waitHere();
        const Deadline deadline = deadlineIn(wait);
        // Behind another thread's call to a desktop that stalls, no longer than this call may wait in all; the
        // main thread, once a call of it gave up, not at all until the desktop answers again.
        const bool bounded = onMainThread() && g_mainThreadWait.load() > 0;
        std::unique_lock lock(m_mutex, std::defer_lock);
        const bool locked = bounded && m_stalled ? lock.try_lock() : lock.try_lock_until(deadline);
        if (!locked) {
            if (bounded) m_stalled = true;
            throw DesktopUnavailable("the desktop at " + m_path + " did not answer for " + secondsText(wait));
        }
        m_bounded = bounded;
        m_wait = wait;
        if (m_fd < 0) connect(deadline);
        std::string line = exchangeLine(request, deadline);
        if (parsedOut) {
            auto parsed = b::parse(line);
            if (!parsed || !parsed->is_object()) drop("unreadable answer from the desktop at " + m_path);
            *parsedOut = std::move(*parsed);
        }
        return line;
    }
    // Which connection this is: another number means the desktop forgot what the last one made.
    uint64_t session() const { return m_session.load(); }

private:
    // The connection is of no more use: closed, and made again after the back-off.
    [[noreturn]] void drop(const std::string& why) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_owed = 0;
        std::string().swap(m_buffer);   // its room too: it may have held a huge answer
        m_lost = why;
        m_retryAt = deadlineIn(m_backoff);
        m_backoff = std::min(m_backoff * 2, kMostBackoff);
        throw DesktopUnavailable(why);
    }
    void connect(Deadline deadline) {
        if (!m_lost.empty() && std::chrono::steady_clock::now() < m_retryAt) throw DesktopUnavailable(m_lost);
        int fd = connectSocket(m_path);
        if (fd < 0) drop("cannot reach the desktop at " + m_path + ": " + std::strerror(errno));
        m_fd = fd;
        ++m_session;
        Json hello = Json{{"op", "hello"}, {"args", Json{{"pid", static_cast<int>(::getpid())}, {"program", programName()}}}};
        if (!b::parse(exchangeLine(hello, deadline))) drop("unreadable answer from the desktop at " + m_path);
    }
    // The next line the desktop sends before the deadline; none when it did not come in time (what came of it
    // stays for the next call).
    std::optional<std::string> readLine(Deadline deadline) {
        // An answer may be megabytes long (a capture): each read is searched for the line's end on its own,
        // and an answer that fills the buffer is handed over without a copy.
        for (;;) {
            auto nl = m_buffer.find('\n', m_searched);
            if (nl != std::string::npos) {
                std::string line;
                if (nl + 1 == m_buffer.size()) {
                    line.swap(m_buffer);
                    line.pop_back();
                } else {
                    line = m_buffer.substr(0, nl);
                    m_buffer.erase(0, nl + 1);
                }
                m_searched = 0;
                // A long answer's room is given back rather than kept for the next small one.
                if (m_buffer.capacity() > kKeptBuffer) std::string(m_buffer).swap(m_buffer);
                return line;
            }
            m_searched = m_buffer.size();
            if (m_searched > kMaxDesktopLine) drop("the desktop at " + m_path + " sent an answer longer than 256 MB");
            char buf[65536];
            ssize_t n = recvBefore(m_fd, buf, sizeof(buf), deadline);
            if (n < 0 && errno == EINTR) continue;
            if (timedOut(n)) {
                if (std::chrono::steady_clock::now() < deadline) continue;   // woken, nothing to read yet
                return std::nullopt;
            }
            if (n <= 0) drop("the desktop at " + m_path + " closed the connection");
            m_buffer.append(buf, static_cast<size_t>(n));
        }
    }
    std::string exchangeLine(const Json& request, Deadline deadline) {
        // The answers of calls that gave up come first, and are passed over; the main thread takes those that
        // are there, and waits for none.
        while (m_owed > 0) {
            if (!readLine(m_bounded ? std::chrono::steady_clock::now() : deadline))
                throw DesktopUnavailable("the desktop at " + m_path + " did not answer for " + seconds());
            --m_owed;
        }
        if (!sendLine(m_fd, b::dump(request) + "\n", deadline)) {
            // Part of a request may be on its way: nothing after it could be read right.
            if (timedOut(-1)) drop("the desktop at " + m_path + " did not take a request for " + seconds());
            drop("the desktop at " + m_path + " closed the connection");
        }
        auto line = readLine(deadline);
        if (!line) {
            if (m_bounded) m_stalled = true;
            // A desktop that owes more than this is wedged, not slow.
            if (++m_owed > kMostOwed) drop("the desktop at " + m_path + " did not answer for " + seconds());
            throw DesktopUnavailable("the desktop at " + m_path + " did not answer for " + seconds());
        }
        m_stalled = false;
        m_lost.clear();
        m_backoff = kFirstBackoff;
        return std::move(*line);
    }
    static constexpr size_t kKeptBuffer = 256 * 1024;
    static constexpr int kMostOwed = 64;
    static constexpr double kFirstBackoff = 0.25, kMostBackoff = 2.0;

    std::string seconds() const { return secondsText(m_wait); }

    std::string m_path;
    std::timed_mutex m_mutex;
    int m_fd = -1;
    std::atomic<uint64_t> m_session{0};
    double m_wait = 30;
    int m_owed = 0;            // answers of calls that gave up waiting, still to come
    bool m_bounded = false;    // the call in progress is the main thread's, with its short wait
    std::atomic<bool> m_stalled{false};   // a call of the main thread gave up, and none has been answered since
    std::string m_lost;        // why the last connection went, until one answers again
    Deadline m_retryAt{};
    double m_backoff = kFirstBackoff;
    std::string m_buffer;
    size_t m_searched = 0;     // bytes of the buffer known to hold no line's end
};

std::mutex g_sharedMutex;
std::unique_ptr<Desktop> g_shared;

}  // namespace

std::unique_ptr<Desktop> connectDesktop(const std::string& socketPath) {
    auto channel = std::make_shared<SocketChannel>(socketPath);
    SubscribeFn subscribe = [socketPath](const std::vector<std::string>& kinds, std::function<void(const Json&)> onEntry,
                                         std::function<void()> onLost) -> std::unique_ptr<Desktop::Subscription> {
        int fd = connectSocket(socketPath);
        if (fd < 0) throw DesktopUnavailable("cannot reach the desktop at " + socketPath + ": " + std::strerror(errno));
        Json hello = Json{{"op", "hello"}, {"args", Json{{"pid", static_cast<int>(::getpid())}, {"program", programName()}}}};
        // The hello's answer comes back first; the reader skips exactly one answer, so send only the subscription
        // after the hello has been answered.
        char c = 0;
        std::string answer;
        double timeout = waitHere();
        const Deadline deadline = deadlineIn(timeout);
        bool sent = sendLine(fd, b::dump(hello) + "\n", deadline);
        while (sent && answer.size() < kMaxDesktopLine && recvBefore(fd, &c, 1, deadline) == 1 && c != '\n') answer += c;
        if (!sent || answer.empty() || c != '\n' ||
            !sendLine(fd, b::dump(Json{{"op", "subscribe"}, {"args", Json{{"kinds", kinds}}}}) + "\n", deadline)) {
            bool late = timedOut(-1);
            ::close(fd);
            throw DesktopUnavailable("the desktop at " + socketPath + (late ? " did not answer for " + secondsText(timeout) : std::string(" closed the connection")));
        }
        // From here entries come when they happen, however long that takes.
        setTimeouts(fd, 0);
        return std::make_unique<SocketSubscription>(fd, std::move(onEntry), std::move(onLost));
    };
    auto desktop = std::make_unique<RequestDesktop>([channel](const Json& r) { return channel->send(r); }, subscribe,
                                                    [channel](const Json& r) { return channel->sendRaw(r); });
    desktop->setSession([channel] { return channel->session(); });
    return desktop;
}

std::unique_ptr<Desktop> unreachableDesktop(const std::string& why) {
    SubscribeFn subscribe = [why](const std::vector<std::string>&, std::function<void(const Json&)>,
                                  std::function<void()>) -> std::unique_ptr<Desktop::Subscription> {
        throw DesktopUnavailable(why);
    };
    return std::make_unique<RequestDesktop>([why](const Json&) -> Json { throw DesktopUnavailable(why); }, subscribe);
}

std::vector<Desktop::AttributeAnswer> Desktop::copyAttributesOfEach(const std::vector<AXElement>& elements,
                                                                   const std::vector<std::string>& attributes) {
    std::vector<AttributeAnswer> answers(elements.size());
    for (size_t k = 0; k < elements.size(); ++k)
        answers[k].error = copyAttributes(elements[k], attributes, answers[k].values, answers[k].errors);
    return answers;
}

std::unique_ptr<Desktop> localDesktop(const Json& world) { return localDesktop(world, World::Renderer{}); }

std::unique_ptr<Desktop> localDesktop(const Json& world, const World::Renderer& renderer) {
    struct Local {
        World world;
        Caller caller;
        std::recursive_mutex mutex;
        std::map<uint64_t, std::pair<std::vector<std::string>, std::function<void(const Json&)>>> subscribers;
        uint64_t nextSubscriber = 0;
    };
    auto local = std::make_shared<Local>();
    if (auto w = World::load(world)) local->world = std::move(*w);
    local->world.setRenderer(renderer);
    // One connection: what this process makes of its own is held as a client's would be.
    local->caller = Caller{static_cast<int32_t>(::getpid()), programName(), 1};
    // In process, entries are delivered as they are made, on the caller's thread.
    struct LocalSubscription final : Desktop::Subscription {
        std::weak_ptr<Local> owner;
        uint64_t id = 0;
        ~LocalSubscription() override {
            if (auto l = owner.lock()) {
                std::lock_guard lock(l->mutex);
                l->subscribers.erase(id);
            }
        }
    };
    local->world.onLog([weak = std::weak_ptr<Local>(local)](const Json& entry) {
        auto l = weak.lock();
        if (!l) return;
        std::string kind = b::str(entry, "kind").value_or("");
        if (auto to = b::strictInt(entry, "toPid"); to && *to != l->caller.pid) return;
        for (const auto& [id, s] : l->subscribers) {
            if (s.first.empty() || std::find(s.first.begin(), s.first.end(), kind) != s.first.end()) s.second(entry);
        }
    });
    // Announcements go to the subscribers that name their kind.
    local->world.onAnnounce([weak = std::weak_ptr<Local>(local)](const Json& entry) {
        auto l = weak.lock();
        if (!l) return;
        std::string kind = b::str(entry, "kind").value_or("");
        for (const auto& [id, s] : l->subscribers)
            if (std::find(s.first.begin(), s.first.end(), kind) != s.first.end()) s.second(entry);
    });
    SubscribeFn subscribe = [weak = std::weak_ptr<Local>(local)](const std::vector<std::string>& kinds,
                                                                 std::function<void(const Json&)> onEntry,
                                                                 std::function<void()>) -> std::unique_ptr<Desktop::Subscription> {
        auto l = weak.lock();
        if (!l) return nullptr;
        std::lock_guard lock(l->mutex);
        auto sub = std::make_unique<LocalSubscription>();
        sub->owner = l;
        sub->id = ++l->nextSubscriber;
        l->subscribers[sub->id] = {kinds, onEntry};
        if (std::find(kinds.begin(), kinds.end(), "windowList") != kinds.end())
            onEntry(World::listAnnouncement(l->world.listChanges()));
        return sub;
    };
    return std::make_unique<RequestDesktop>(
        [local](const Json& r) {
            std::lock_guard lock(local->mutex);
            return local->world.handle(r, local->caller);
        },
        subscribe,
        [local](const Json& r) {
            std::lock_guard lock(local->mutex);
            return local->world.answer(r, local->caller);
        });
}

Desktop& Desktop::shared() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) {
        if (auto path = b::Env::nonEmpty("MIRRAVEL_DESKTOP"))
            g_shared = connectDesktop(*path);
        else
            g_shared = localDesktop(Json{{"privateFunctions", Json::array()}});  // nothing can be bound here
    }
    return *g_shared;
}

void Desktop::setMainThreadWait(double seconds) {
    g_mainThreadWait = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void Desktop::setShared(std::unique_ptr<Desktop> desktop) {
    std::lock_guard lock(g_sharedMutex);
    g_shared = std::move(desktop);
}

}  // namespace platform::desktop
