// The privacy side of the stand-in desktop: the permission store's reset tool, the Screen Recording
// re-confirmation dialog, and a System Settings window whose privacy list the person works in.
#include <algorithm>
#include <cmath>

#include "platform/desktop/World.hpp"

namespace platform::desktop {

namespace {

namespace b = platform::base;

Json privacyOk(Json result) { return Json{{"ok", true}, {"result", std::move(result)}}; }
Json privacyErr(const std::string& text) { return Json{{"ok", false}, {"error", text}}; }

constexpr const char* kSettingsBundle = "com.apple.systempreferences";
constexpr const char* kDialogOwner = "UserNotificationCenter";
constexpr double kMonth = 30 * 86400.0;

// The store's key of a service as the reset tool names it.
std::optional<std::string> storeKey(const std::string& service) {
    if (service == "Accessibility") return "accessibility";
    if (service == "ScreenCapture") return "screenRecording";
    return std::nullopt;
}

// The pane's service from a privacy address: "...security?Privacy_ScreenCapture".
std::string paneOf(const std::string& url) {
    auto at = url.find("Privacy_");
    return at == std::string::npos ? std::string() : url.substr(at + 8);
}

// The world's members sit in one ordered map: adding a member moves the others, so every member an operation
// needs is made first and references are taken only after.
void ensureWindows(Json& world) {
    if (!world.contains("windows") || !world["windows"].is_array()) world["windows"] = Json::array();
}

Json& objectMember(Json& parent, const char* key) {
    if (!parent.contains(key) || !parent[key].is_object()) parent[key] = Json::object();
    return parent[key];
}

}  // namespace

void World::setGrant(const std::string& program, const std::string& key, bool on) {
    Json& perms = objectMember(m_world, "permissions");
    Json& byProgram = objectMember(perms, "byProgram");
    Json& mine = objectMember(byProgram, program.c_str());
    mine[key] = on;
}

void World::drawSettingsWindow() {
    Json* settings = m_world.contains("systemSettings") && m_world["systemSettings"].is_object() ? &m_world["systemSettings"] : nullptr;
    if (!settings) return;
    auto number = b::strictInt(*settings, "window");
    if (!number || !m_world.contains("windows") || !m_world["windows"].is_array()) return;
    const std::string pane = b::str(*settings, "pane").value_or("");
    const auto key = storeKey(pane);
    Json lines = Json::array();
    lines.push_back(std::string("Privacy & Security › ") + (pane == "ScreenCapture" ? "Screen & System Audio Recording" : pane));
    if (const Json* listed = b::array(*settings, "listed")) {
        for (const auto& row : *listed) {
            const std::string program = b::str(row, "program").value_or("");
            const std::string name = b::str(row, "name").value_or(program);
            bool on = key && trusted(Caller{0, program, 0}, *key);
            lines.push_back(name + (on ? "   ● on" : "   ○ off"));
        }
    }
    for (auto& w : m_world["windows"]) {
        if (b::strictInt(w, "number") != *number) continue;
        w["content"] = Json{{"fill", "#ECECEC"}, {"lines", lines}, {"textColor", "#222222"}, {"textSize", 13}};
    }
}

// After a capture by a program that holds Screen Recording: once the re-confirmation is due, the system asks.
void World::maybeAskReconfirm(const Caller& c) {
    ensureWindows(m_world);
    Json* perms = m_world.contains("permissions") && m_world["permissions"].is_object() ? &m_world["permissions"] : nullptr;
    if (!perms || !perms->contains("reconfirm") || !(*perms)["reconfirm"].is_object()) return;
    Json& re = (*perms)["reconfirm"];
    auto due = b::number(re, "dueAt");
    if (!due || now() < *due || b::boolean(re, "asking").value_or(false)) return;
    Json w = Json{{"number", m_nextWindow++}, {"pid", 0}, {"ownerName", kDialogOwner}, {"layer", 25},
                  {"title", "“" + c.program + "” would like to record this computer's screen"},
                  {"bounds", Json{{"x", 520}, {"y", 300}, {"width", 420}, {"height", 200}}},
                  {"content", Json{{"fill", "#F5F5F5"}, {"lines", Json::array({"Allow to record this screen?", "Allow    Open System Settings"})}}}};
    m_world["windows"].insert(m_world["windows"].begin(), w);
    re["asking"] = true;
    re["window"] = w["number"];
    re["askedBy"] = c.program;
    record(c, "screenRecordingDialog", Json{{"program", c.program}, {"window", w["number"]}});
}

std::optional<Json> World::handlePrivacy(const std::string& o, const Json& args, const Caller& c) {
    if (o == "privacy.reset") {
        // The reset tool: clears one service for a bundle (every program the store files under it, and the caller).
        const std::string service = b::str(args, "service").value_or("");
        const std::string bundle = b::str(args, "bundleId").value_or("");
        auto key = storeKey(service);
        if (!key || bundle.empty()) return privacyErr("privacy.reset: needs service Accessibility or ScreenCapture and a bundleId");
        std::vector<std::string> programs{c.program};
        if (const Json* perms = b::object(m_world, "permissions"))
            if (const Json* byProgram = b::object(*perms, "byProgram"))
                for (auto it = byProgram->begin(); it != byProgram->end(); ++it)
                    if (b::str(it.value(), "bundleId") == bundle) programs.push_back(it.key());
        for (const auto& p : programs) setGrant(p, *key, false);
        record(c, "privacyReset", Json{{"service", service}, {"bundleId", bundle}, {"programs", programs}});
        drawSettingsWindow();
        return privacyOk(true);
    }
    if (o == "test.dialogAnswer") {
        // The person answers the re-confirmation dialog.
        ensureWindows(m_world);
        Json* perms = m_world.contains("permissions") ? &m_world["permissions"] : nullptr;
        if (!perms || !perms->is_object() || !perms->contains("reconfirm")) return privacyErr("no dialog");
        Json& re = (*perms)["reconfirm"];
        auto number = b::strictInt(re, "window");
        if (!b::boolean(re, "asking").value_or(false) || !number) return privacyErr("no dialog");
        auto& ws = m_world["windows"];
        ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const Json& w) { return b::strictInt(w, "number") == *number; }), ws.end());
        bool allow = b::boolean(args, "allow").value_or(true);
        const std::string program = b::str(re, "askedBy").value_or("");
        re.erase("asking");
        re.erase("window");
        if (allow) re["dueAt"] = now() + kMonth;
        else setGrant(program, "screenRecording", false);
        record(c, "dialogAnswer", Json{{"allow", allow}, {"program", program}});
        return privacyOk(true);
    }
    if (o == "settings.open") {
        // System Settings comes up (or comes forward) on the privacy list the address names.
        const std::string url = b::str(args, "url").value_or("");
        ensureWindows(m_world);
        objectMember(m_world, "systemSettings");
        Json& s = m_world["systemSettings"];
        int32_t pid = static_cast<int32_t>(b::strictInt(s, "pid").value_or(7700));
        if (!app(pid)) {
            std::string why;
            if (!loadApp(Json{{"pid", pid}, {"bundleId", kSettingsBundle}, {"name", "System Settings"},
                              {"bundlePath", "/System/Applications/System Settings.app"}}, &why))
                return privacyErr("settings.open: " + why);
        }
        s["pane"] = paneOf(url);
        auto& ws = m_world["windows"];
        auto number = b::strictInt(s, "window");
        auto it = std::find_if(ws.begin(), ws.end(), [&](const Json& w) { return number && b::strictInt(w, "number") == *number; });
        if (it == ws.end()) {
            Json frame = s.contains("frame") && s["frame"].is_object() ? s["frame"] : Json{{"x", 360}, {"y", 140}, {"width", 715}, {"height", 560}};
            Json w = Json{{"number", m_nextWindow++}, {"pid", pid}, {"ownerName", "System Settings"}, {"layer", 0},
                          {"title", "Privacy & Security"}, {"bounds", frame}};
            s["window"] = w["number"];
            ws.insert(ws.begin(), w);
        } else {
            Json w = *it;
            ws.erase(it);
            ws.insert(ws.begin(), w);
        }
        const Json pane = s["pane"];
        m_world["front"] = pid;
        drawSettingsWindow();
        record(c, "settingsOpen", Json{{"url", url}, {"pane", pane}});
        return privacyOk(true);
    }
    if (o == "settings.close" || o == "settings.move") {
        ensureWindows(m_world);
        Json* s = m_world.contains("systemSettings") ? &m_world["systemSettings"] : nullptr;
        auto number = s && s->is_object() ? b::strictInt(*s, "window") : std::nullopt;
        if (!number || !m_world.contains("windows")) return privacyErr("System Settings is not open");
        auto& ws = m_world["windows"];
        for (auto it = ws.begin(); it != ws.end(); ++it) {
            if (b::strictInt(*it, "number") != *number) continue;
            if (o == "settings.close") {
                ws.erase(it);
                s->erase("window");
            } else {
                const Json* bounds = b::object(args, "bounds");
                if (!bounds) return privacyErr("settings.move needs bounds");
                (*it)["bounds"] = *bounds;
                (*s)["frame"] = *bounds;
            }
            record(c, o == "settings.close" ? "settingsClose" : "settingsMove", args);
            return privacyOk(true);
        }
        return privacyErr("System Settings is not open");
    }
    if (o == "settings.drop") {
        // A bundle dragged into the list: it is listed, its switch off until the person turns it on.
        Json* s = m_world.contains("systemSettings") ? &m_world["systemSettings"] : nullptr;
        if (!s || !s->is_object() || !b::strictInt(*s, "window")) return privacyErr("System Settings is not open");
        const std::string path = b::str(args, "path").value_or("");
        if (path.empty()) return privacyErr("settings.drop needs a path");
        std::string name = path;
        while (!name.empty() && name.back() == '/') name.pop_back();
        if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
        const std::string program = b::str(args, "program").value_or(name);
        Json& listed = (*s)["listed"];
        if (!listed.is_array()) listed = Json::array();
        bool already = std::any_of(listed.begin(), listed.end(), [&](const Json& r) { return b::str(r, "program") == program; });
        if (!already) listed.push_back(Json{{"program", program}, {"name", name}, {"path", path}});
        drawSettingsWindow();
        record(c, "settingsDrop", Json{{"path", path}, {"program", program}, {"added", !already}});
        return privacyOk(!already);
    }
    if (o == "test.settingsSwitch") {
        // The person flips a switch of the open list.
        Json* s = m_world.contains("systemSettings") ? &m_world["systemSettings"] : nullptr;
        auto key = s && s->is_object() ? storeKey(b::str(*s, "pane").value_or("")) : std::nullopt;
        const std::string program = b::str(args, "program").value_or("");
        if (!key || program.empty()) return privacyErr("no privacy list open, or no program");
        bool on = b::boolean(args, "on").value_or(true);
        setGrant(program, *key, on);
        drawSettingsWindow();
        record(c, "settingsSwitch", Json{{"program", program}, {"service", *key}, {"on", on}});
        return privacyOk(true);
    }
    return std::nullopt;
}

}  // namespace platform::desktop
