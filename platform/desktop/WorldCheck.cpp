#include "platform/desktop/WorldCheck.hpp"

#include <cstdint>
#include <functional>

namespace platform::desktop {

namespace {

namespace b = platform::base;
using b::Json;
using Problem = std::optional<std::string>;

// Members whose meaning the world file fixes; members it does not know are left to their readers.
Problem kindIs(const Json& v, const std::string& path, const char* kind, bool ok) {
    if (ok) return std::nullopt;
    (void)v;
    return path + " must be " + kind;
}

Problem isString(const Json& v, const std::string& path) { return kindIs(v, path, "a text", v.is_string()); }
Problem isBool(const Json& v, const std::string& path) { return kindIs(v, path, "true or false", v.is_boolean()); }
Problem isNumber(const Json& v, const std::string& path) { return kindIs(v, path, "a number", v.is_number()); }
Problem isInt(const Json& v, const std::string& path) {
    return kindIs(v, path, "a whole number", b::strictInt(v).has_value());
}
Problem isWindowNumber(const Json& v, const std::string& path) {
    auto n = b::strictInt(v);
    return kindIs(v, path, "a window number (0 to 4294967295)", n && *n >= 0 && *n <= UINT32_MAX);
}
Problem isPid(const Json& v, const std::string& path) {
    auto n = b::strictInt(v);
    return kindIs(v, path, "a process id (1 to 2147483647)", n && *n > 0 && *n <= INT32_MAX);
}
// A window's owner: a process, or 0 for the window server's own windows (the desktop picture).
Problem isOwner(const Json& v, const std::string& path) {
    auto n = b::strictInt(v);
    return kindIs(v, path, "a process id (0 to 2147483647)", n && *n >= 0 && *n <= INT32_MAX);
}
Problem isObject(const Json& v, const std::string& path) { return kindIs(v, path, "an object", v.is_object()); }
Problem isArray(const Json& v, const std::string& path) { return kindIs(v, path, "a list", v.is_array()); }

// Each listed member, when present, passes its check.
Problem members(const Json& obj, const std::string& path,
                const std::vector<std::pair<const char*, std::function<Problem(const Json&, const std::string&)>>>& checks) {
    if (auto p = isObject(obj, path)) return p;
    for (const auto& [key, check] : checks) {
        const Json* v = b::member(obj, key);
        if (!v) continue;
        if (auto p = check(*v, path + "." + key)) return p;
    }
    return std::nullopt;
}

Problem eachOf(const Json& v, const std::string& path, const std::function<Problem(const Json&, const std::string&)>& check) {
    if (auto p = isArray(v, path)) return p;
    for (size_t i = 0; i < v.size(); ++i) {
        if (auto p = check(v[i], path + "[" + std::to_string(i) + "]")) return p;
    }
    return std::nullopt;
}

Problem valuesOf(const Json& v, const std::string& path, const std::function<Problem(const Json&, const std::string&)>& check) {
    if (auto p = isObject(v, path)) return p;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (auto p = check(it.value(), path + "." + it.key())) return p;
    }
    return std::nullopt;
}

Problem isPoint(const Json& v, const std::string& path) {
    if (auto p = members(v, path, {{"x", isNumber}, {"y", isNumber}})) return p;
    if (!b::has(v, "x") || !b::has(v, "y")) return path + " needs x and y";
    return std::nullopt;
}

Problem isRect(const Json& v, const std::string& path) {
    if (auto p = members(v, path, {{"x", isNumber}, {"y", isNumber}, {"width", isNumber}, {"height", isNumber}})) return p;
    for (const char* k : {"width", "height"}) {
        if (auto n = b::number(v, k); n && *n < 0) return path + "." + k + " must not be negative";
    }
    return std::nullopt;
}

Problem isColour(const Json& v, const std::string& path) {
    auto s = b::string(v);
    bool ok = s && (s->size() == 7 || s->size() == 9) && (*s)[0] == '#' &&
              s->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    return kindIs(v, path, "a colour \"#rrggbb\" or \"#rrggbbaa\"", ok);
}

// The screen cover: its texts, its language and the pictures it may show.
Problem isCover(const Json& v, const std::string& path) {
    return members(v, path,
                   {{"title", isString},
                    {"hint", isString},
                    {"footer", isString},
                    {"language", isString},
                    {"face", isString},
                    {"picture", isString},
                    {"icon", isString}});
}

// What a window shows: a fill, a line of text, an image file drawn over the fill; or the screen cover.
Problem isContent(const Json& v, const std::string& path) {
    return members(v, path,
                   {{"fill", isColour},
                    {"text", isString},
                    {"textColor", isColour},
                    {"textSize", isNumber},
                    {"image", isString},
                    {"lines", [](const Json& l, const std::string& p) { return eachOf(l, p, isString); }},
                    {"cover", isCover}});
}

Problem isCodes(const Json& v, const std::string& path) { return valuesOf(v, path, isInt); }

Problem isEffect(const Json& v, const std::string& path) {
    return members(v, path,
                   {{"id", isString},
                    {"pid", isPid},
                    {"set", isObject},
                    {"hidden", isBool},
                    {"focus", isBool},
                    {"focusWindow", isBool},
                    {"front", isPid}});
}

Problem isWindow(const Json& v, const std::string& path) {
    if (auto p = members(v, path,
                         {{"number", isWindowNumber},
                          {"pid", isOwner},
                          {"ownerName", isString},
                          {"layer", isInt},
                          {"alpha", isNumber},
                          {"title", isString},
                          {"bounds", isRect},
                          {"onScreen", isBool},
                          {"desktop", isBool},
                          {"content", isContent}}))
        return p;
    if (!b::has(v, "number")) return path + " needs a number";
    return std::nullopt;
}

Problem isScreen(const Json& v, const std::string& path) {
    return members(v, path,
                   {{"id", isWindowNumber}, {"frame", isRect}, {"visibleFrame", isRect}, {"scale", isNumber}, {"modeUnreadable", isBool}});
}

Problem isApp(const Json& v, const std::string& path) {
    if (auto p = members(v, path,
                         {{"pid", isPid},
                          {"bundleId", isString},
                          {"name", isString},
                          {"bundlePath", isString},
                          {"executablePath", isString},
                          {"hidden", isBool},
                          {"policy", isString},
                          {"psn", isInt},
                          {"windows", [](const Json& w, const std::string& p) { return eachOf(w, p, checkElement); }},
                          {"menuBar", checkElement},
                          {"focusedWindow", isString},
                          {"focusedElement", isString},
                          {"attributes", isObject},
                          {"errors", isCodes}}))
        return p;
    if (!b::has(v, "pid")) return path + " needs a pid";
    return std::nullopt;
}

const std::vector<std::pair<std::string, std::function<Problem(const Json&, const std::string&)>>>& topLevel() {
    static const std::vector<std::pair<std::string, std::function<Problem(const Json&, const std::string&)>>> checks = {
        {"apps", [](const Json& v, const std::string& p) { return eachOf(v, p, isApp); }},
        {"windows", [](const Json& v, const std::string& p) { return eachOf(v, p, isWindow); }},
        {"front", [](const Json& v, const std::string& p) { return v.is_null() ? Problem() : isPid(v, p); }},
        {"pointer", isPoint},
        {"screens", [](const Json& v, const std::string& p) { return eachOf(v, p, isScreen); }},
        {"clipboard",
         [](const Json& v, const std::string& p) {
             return members(v, p,
                            {{"changeCount", isInt},
                             {"items", [](const Json& items, const std::string& ip) {
                                  return eachOf(items, ip, [](const Json& item, const std::string& itp) {
                                      return valuesOf(item, itp, isString);
                                  });
                              }}});
         }},
        // Whatever the system hands over as the session dictionary; null is none (the reader copes with the rest).
        {"session", [](const Json&, const std::string&) { return Problem(); }},
        {"permissions",
         [](const Json& v, const std::string& p) {
             return members(v, p,
                            {{"accessibility", isBool},
                             {"screenRecording", isBool},
                             {"byProgram", [](const Json& bp, const std::string& bpp) {
                                  return valuesOf(bp, bpp, [](const Json& one, const std::string& op) {
                                      return members(one, op, {{"accessibility", isBool}, {"screenRecording", isBool},
                                                               {"bundleId", isString}});
                                  });
                              }},
                             {"reconfirm", [](const Json& r, const std::string& rp) {
                                  return members(r, rp, {{"dueAt", isNumber}, {"asking", isBool}, {"window", isInt},
                                                         {"askedBy", isString}});
                              }}});
         }},
        {"privateFunctions", [](const Json& v, const std::string& p) { return eachOf(v, p, isString); }},
        {"idle", [](const Json& v, const std::string& p) { return valuesOf(v, p, isNumber); }},
        {"power", [](const Json& v, const std::string& p) { return members(v, p, {{"assertionResult", isInt}}); }},
        {"lockStatus", isInt},
        {"recordStatus", isInt},
        {"windowListReadable", isBool},
        {"lockAfterInputs", isInt},
        {"copyAfterPaste", isString},
        {"signalCallerOn",
         [](const Json& v, const std::string& p) { return members(v, p, {{"kind", isString}, {"signal", isInt}}); }},
        {"answers",
         [](const Json& v, const std::string& p) {
             return valuesOf(v, p, [](const Json& one, const std::string& op) { return isObject(one, op); });
         }},
        {"clock",
         [](const Json& v, const std::string& p) {
             return members(v, p, {{"manual", isBool}, {"now", isNumber}, {"uptime", isNumber}});
         }},
        {"capture",
         [](const Json& v, const std::string& p) {
             return members(v, p, {{"startError", isString}, {"updateError", isString}, {"screenshotError", isString},
                                     {"closeAfterContent", isInt}});
         }},
    };
    return checks;
}

}  // namespace

std::optional<std::string> checkElement(const Json& e, const std::string& path) {
    // A link to an element defined elsewhere in the same application (trees with shared or cyclic children).
    if (e.is_object() && e.size() == 1 && b::has(e, "ref")) return isString(e["ref"], path + ".ref");
    static const std::vector<std::pair<const char*, std::function<Problem(const Json&, const std::string&)>>> checks = {
        {"id", isString},
        {"role", isString},
        {"subrole", isString},
        {"title", isString},
        {"description", isString},
        {"placeholder", isString},
        {"help", isString},
        {"identifier", isString},
        {"enabled", isBool},
        {"editable", isBool},
        {"focused", isBool},
        {"modal", isBool},
        {"minimized", isBool},
        {"main", isBool},
        {"hidden", isBool},
        {"selectedRange",
         [](const Json& v, const std::string& p) { return members(v, p, {{"location", isInt}, {"length", isInt}}); }},
        {"min", isNumber},
        {"max", isNumber},
        {"step", isNumber},
        {"cmdChar", isString},
        {"cmdModifiers", isInt},
        {"frame", isRect},
        {"window", isWindowNumber},
        {"attributes", isObject},
        {"actions", [](const Json& v, const std::string& p) { return eachOf(v, p, isString); }},
        {"settable", [](const Json& v, const std::string& p) { return eachOf(v, p, isString); }},
        {"errors", isCodes},
        {"writeErrors", isCodes},
        {"actionErrors", isCodes},
        {"on",
         [](const Json& v, const std::string& p) {
             return valuesOf(v, p, [](const Json& list, const std::string& lp) { return eachOf(list, lp, isEffect); });
         }},
        {"chain",
         [](const Json& v, const std::string& p) {
             if (auto pr = members(v, p, {{"depth", isInt}, {"role", isString}})) return pr;
             auto d = b::strictInt(v, "depth");
             if (!d || *d < 0 || *d > 1000000) return Problem(p + ".depth must be 0 to 1000000");
             return Problem();
         }},
        {"children", [](const Json& v, const std::string& p) { return eachOf(v, p, checkElement); }},
    };
    return members(e, path, checks);
}

std::optional<std::string> checkWorldMember(const std::string& key, const Json& value) {
    for (const auto& [name, check] : topLevel()) {
        if (name == key) return check(value, key);
    }
    return std::nullopt;
}

std::optional<std::string> checkWorld(const Json& world) {
    if (!world.is_object()) return std::string("the world is not a JSON object");
    for (const auto& [name, check] : topLevel()) {
        const Json* v = b::member(world, name);
        if (!v) continue;
        if (auto p = check(*v, name)) return p;
    }
    return std::nullopt;
}

}  // namespace platform::desktop
