#include "main/Records/LocalSessionsModel.hpp"

#include <memory>

#include "main/Records/SessionWindowFocus.hpp"
#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"
#include "platform/base/Url.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/Http.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;
using pb::JsonRecord;

namespace {

std::optional<FrontierSession> decodeSession(const Json& j);

std::optional<FrontierStop> decodeStop(JsonRecord& r, const char* key) {
    const Json* o = r.optionalObject(key);
    if (!o) return std::nullopt;
    JsonRecord s(*o);
    FrontierStop stop;
    stop.reason = s.optionalString("reason");
    stop.until = s.optionalNumber("until");
    if (!s.ok()) r.fail(s.error());
    return stop;
}

std::optional<FrontierEvidence> decodeEvidence(JsonRecord& r, const char* key) {
    const Json* o = r.optionalObject(key);
    if (!o) return std::nullopt;
    JsonRecord s(*o);
    FrontierEvidence e;
    e.tests = s.optionalString("tests");
    e.files = s.optionalInt("files");
    if (!s.ok()) r.fail(s.error());
    return e;
}

std::optional<FrontierSession> decodeSession(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    JsonRecord r(j);
    FrontierSession s;
    s.id = r.requiredString("id");
    s.nativeId = r.requiredString("nativeId");
    s.agent = r.requiredString("agent");
    s.surface = r.requiredString("surface");
    s.appId = r.optionalString("appId");
    s.title = r.requiredString("title");
    s.cwd = r.optionalString("cwd");
    s.state = r.requiredString("state");
    s.reason = r.optionalString("reason");
    s.step = r.optionalString("step");
    s.activity = r.optionalString("activity");
    s.currentStep = r.optionalString("current_step");
    s.currentAsk = r.optionalString("current_ask");
    s.model = r.optionalString("model");
    s.started = r.optionalNumber("started");
    s.since = r.optionalNumber("since");
    s.duration = r.optionalNumber("duration");
    s.lastActiveMs = r.requiredNumber("lastActiveMs");
    s.revision = r.requiredString("revision");
    const Json& children = r.requiredArray("children");
    s.stop = decodeStop(r, "stop");
    s.evidence = decodeEvidence(r, "evidence");
    if (!r.ok()) return std::nullopt;
    for (auto& c : children) {
        auto child = decodeSession(c);
        if (!child) return std::nullopt;
        s.children.push_back(std::move(*child));
    }
    return s;
}

std::optional<FrontierTask> decodeTask(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    JsonRecord r(j);
    FrontierTask t;
    t.id = r.requiredString("id");
    t.source = r.requiredString("source");
    t.title = r.requiredString("title");
    if (auto state = r.optionalString("state")) {
        static const std::pair<const char*, FrontierTask::State> names[] = {
            {"proposed", FrontierTask::State::proposed}, {"open", FrontierTask::State::open},
            {"taken", FrontierTask::State::taken},       {"waiting", FrontierTask::State::waiting},
            {"done", FrontierTask::State::done},         {"dropped", FrontierTask::State::dropped}};
        for (auto& [name, value] : names)
            if (*state == name) t.state = value;
    }
    t.stateChangedAt = r.optionalNumber("state_changed_at");
    t.session = r.requiredString("session");
    t.sessionTitle = r.requiredString("sessionTitle");
    t.agent = r.requiredString("agent");
    t.cwd = r.optionalString("cwd");
    t.revision = r.requiredString("revision");
    t.n = r.optionalInt("n");
    t.askId = r.optionalString("ask_id");
    t.subtaskId = r.optionalString("subtask_id");
    t.note = r.optionalString("note");
    if (const Json* w = r.optionalObject("worker")) {
        JsonRecord wr(*w);
        FrontierTask::Worker worker;
        worker.host = wr.optionalString("host");
        worker.label = wr.optionalString("label");
        if (!wr.ok()) return std::nullopt;
        t.worker = worker;
    }
    t.updatedAt = r.optionalNumber("updated_at");
    if (!r.ok()) return std::nullopt;
    return t;
}

std::string lastPathComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return pb::baseName(p);
}

// One open attempt's result, written once.
using OpenDone = std::function<void(bool)>;

std::string nativeWindowMessage() {
    return UILanguage::pick("无法定位这条会话的原生窗口，请在宿主里打开。",
                            "Could not locate this session's native window. Open it in its host.");
}

bool focusRaised(const std::optional<Json>& json) {
    return json && json->is_object() && pb::boolean(*json, "ok") == true && pb::boolean(*json, "raised") == true;
}

}  // namespace

LocalSessionsModel::LocalSessionsModel() { now.set(platform::loop::Clock::current().now()); }

void LocalSessionsModel::setMessage(std::optional<std::string> text) {
    bool failed = text.has_value();
    message.set(std::move(text));
    if (failed) {
        note.set(std::nullopt);
        if (onFailure) onFailure();
    }
}

std::optional<FrontierSnapshot> LocalSessionsModel::decode(const std::string& text) {
    auto parsed = pb::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return decode(*parsed);
}

std::optional<FrontierSnapshot> LocalSessionsModel::decode(const Json& file) {
    if (!file.is_object()) return std::nullopt;
    JsonRecord r(file);
    FrontierSnapshot snap;
    snap.at = r.requiredNumber("at");
    snap.contentStatus = r.requiredString("contentStatus");
    snap.contentAt = r.optionalNumber("contentAt");
    snap.sourceErrors = r.requiredStringArray("sourceErrors");
    const Json& sessions = r.requiredArray("sessions");
    const Json& tasks = r.requiredArray("tasks");
    if (!r.ok()) return std::nullopt;
    for (auto& s : sessions) {
        auto session = decodeSession(s);
        if (!session) return std::nullopt;
        snap.sessions.push_back(std::move(*session));
    }
    for (auto& t : tasks) {
        auto task = decodeTask(t);
        if (!task) return std::nullopt;
        snap.tasks.push_back(std::move(*task));
    }
    return snap;
}

void LocalSessionsModel::poll() {
    ++polls;
    now.set(platform::loop::Clock::current().now());
    auto file = m_file.look(pb::joinPath(KernelPaths::runDir(), "frontier.json"));
    if (m_file.version() == m_taken) return;
    m_taken = m_file.version();
    // Missing, unreadable or undecodable: the list before stays (and turns stale by its time).
    if (!file || (m_shown && *file == *m_shown)) return;
    auto decoded = decode(*file);
    if (!decoded) return;
    m_shown = std::move(file);
    snapshot.set(std::move(*decoded));
}

bool LocalSessionsModel::stale() const {
    if (!snapshot.get()) return true;
    return now.get() * 1000.0 - snapshot.get()->at > 120000.0;
}

std::string LocalSessionsModel::stateOf(const FrontierSession& s) const {
    if (s.state == "running" && stale()) return "unknown";
    return s.state;
}

std::vector<FrontierSession> LocalSessionsModel::flattened() const {
    std::vector<FrontierSession> out;
    for (auto& s : sessions()) {
        out.push_back(s);
        for (auto& c : s.children) out.push_back(c);
    }
    return out;
}

bool LocalSessionsModel::safeId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    for (unsigned char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

namespace {
// "." and ".." stay themselves when percent-encoded and would name a path step, not a session.
bool pathStepOrEmpty(const std::string& id) { return id.empty() || id == "." || id == ".."; }
}  // namespace

// The ids go into the host's URL percent-encoded, so "&", "?", "#" or "/" in one cannot change the request.
std::optional<std::string> LocalSessionsModel::codexURL(const std::string& nativeId) {
    if (pathStepOrEmpty(nativeId)) return std::nullopt;
    std::string url = "codex://threads/" + pb::percentEncode(nativeId);
    if (!pb::Url::isValid(url)) return std::nullopt;
    return url;
}

std::optional<std::string> LocalSessionsModel::claudeURL(const std::string& appId) {
    if (pathStepOrEmpty(appId)) return std::nullopt;
    std::string url = "claude://code/continue?session=" + pb::percentEncode(appId);
    if (!pb::Url::isValid(url)) return std::nullopt;
    return url;
}

const std::vector<std::string>& LocalSessionsModel::terminalBundles() {
    static const std::vector<std::string> bundles = {
        "com.apple.Terminal",   "com.googlecode.iterm2",         "com.mitchellh.ghostty",
        "dev.warp.Warp-Stable", "net.kovidgoyal.kitty",          "io.alacritty",
        "com.github.wez.wezterm", "com.todesktop.230313mzl4w4u92", "com.microsoft.VSCode"};
    return bundles;
}

const std::vector<std::string>& LocalSessionsModel::cursorBundles() {
    static const std::vector<std::string> bundles = {"com.todesktop.230313mzl4w4u92"};
    return bundles;
}

void LocalSessionsModel::open(const std::string& sessionId) {
    lastOpened = sessionId;
    openConfirmed(sessionId, [](bool) {});
}

void LocalSessionsModel::nothingToOpen() {
    lastOpened.reset();
    retryable.set(false);
    setMessage(UILanguage::pick("这件事在这台 Mac 上还没有可打开的会话。", "This task has no session to open on this Mac yet."));
}

void LocalSessionsModel::openConfirmed(const std::string& id, std::function<void(bool)> done) {
    message.set(std::nullopt);
    note.set(std::nullopt);
    retryable.set(false);
    poll();
    std::optional<FrontierSession> found;
    for (auto& s : flattened())
        if (s.id == id) {
            found = s;
            break;
        }
    if (!found) {
        setMessage(UILanguage::pick("这条会话不在最近的会话中，请在宿主里打开。",
                                    "This session is outside the recent list. Open it in its host."));
        return done(false);
    }
    const FrontierSession& s = *found;
    if (s.surface == "cli") return openTerminal(s, std::move(done));
    auto& workspace = platform::appkit::Workspace::shared();
    if (s.agent == "codex") {
        if (s.surface == "desktop") {
            if (auto url = codexURL(s.nativeId)) {
                if (workspace.open(*url)) return done(true);
                setMessage(nativeWindowMessage());
                return done(false);
            }
        }
        return openLivePage(s.nativeId, std::move(done));
    }
    if (s.agent == "cursor") return openCursor(s, std::move(done));
    if (s.agent == "claude" && s.appId) {
        if (auto url = claudeURL(*s.appId)) {
            if (workspace.open(*url)) return done(true);
            setMessage(nativeWindowMessage());
            return done(false);
        }
    }
    openTerminal(s, std::move(done));
}

void LocalSessionsModel::openTerminal(const FrontierSession& s, std::function<void(bool)> done) {
    std::vector<std::string> names;
    if (s.cwd) names.push_back(lastPathComponent(*s.cwd));
    names.push_back(s.title);
    SessionWindowFocus::raise(names, terminalBundles(), [this, done = std::move(done)](bool raised) {
        if (raised) {
            note.set(UILanguage::pick("已打开对应终端窗口；同一窗口里的标签页仍需你选择。",
                                      "Opened the matching terminal window; select its tab if needed."));
            return done(true);
        }
        setMessage(UILanguage::pick("无法唯一定位终端窗口，请在终端里打开这个会话。",
                                    "Couldn't identify a unique terminal window. Open this session in the terminal."));
        done(false);
    });
}

void LocalSessionsModel::openCursor(const FrontierSession& s, std::function<void(bool)> done) {
    // "--" ends the options: an id that starts with "-" is never read as one.
    std::vector<std::string> args = {"frontier-focus", "--", s.nativeId};
    std::vector<std::string> names;
    if (s.cwd) names.push_back(lastPathComponent(*s.cwd));
    BridgeCLI::run(args, [this, args, names, done = std::move(done)](BridgeCLI::Result first) mutable {
        if (focusRaised(first.json)) return done(true);
        if (!(first.json && first.json->is_object() && pb::boolean(*first.json, "ok") == true)) {
            setMessage(UILanguage::pick("未能定位 Cursor 窗口；请在接入设置更新 Mirravel 扩展，或在 Cursor 里打开。",
                                        "Could not locate the Cursor window. Update the Mirravel extension in setup, "
                                        "or open the chat in Cursor."));
            return done(false);
        }
        SessionWindowFocus::raise(names, cursorBundles(), [this, args, done = std::move(done)](bool raised) mutable {
            if (!raised) {
                setMessage(UILanguage::pick("会话已打开，但无法确认对应窗口已到前面；请在 Cursor 中查看。",
                                            "The chat opened, but its window could not be brought forward. Check Cursor."));
                return done(false);
            }
            BridgeCLI::run(args, [this, done = std::move(done)](BridgeCLI::Result again) {
                if (focusRaised(again.json)) return done(true);
                setMessage(UILanguage::pick("Cursor 已到前面，但无法确认目标会话所在的窗口，请在 Cursor 中查看。",
                                            "Cursor is in front, but the target session's window is unconfirmed. "
                                            "Check Cursor."));
                done(false);
            });
        });
    });
}

void LocalSessionsModel::openLivePage(const std::string& id, std::function<void(bool)> done) {
    auto unavailable = [this](const std::function<void(bool)>& d) {
        retryable.set(true);
        setMessage(UILanguage::pick("会话实况页暂时不可用，请稍后重试。",
                                    "The live session page is unavailable. Please try again shortly."));
        d(false);
    };
    if (!safeId(id)) return unavailable(done);
    std::string statusPath = pb::joinPath(KernelPaths::runDir(), "status.json");
    auto info = pb::stat(statusPath);
    if (!info.exists) return unavailable(done);
    double age = platform::loop::Clock::current().now() - info.mtime();
    if (age >= 10) return unavailable(done);   // a time in the future counts as fresh
    auto text = pb::readRegular(statusPath, 4 << 20);
    auto parsed = text ? pb::parse(*text) : std::nullopt;
    const Json* live = parsed && parsed->is_object() ? pb::object(*parsed, "livePage") : nullptr;
    if (!live || pb::str(*live, "state") != "ready" || pb::str(*live, "host") != "127.0.0.1") return unavailable(done);
    auto port = pb::strictInt(*live, "port");
    if (!port || *port < 1 || *port > 65535) return unavailable(done);
    std::string base = "http://127.0.0.1:" + std::to_string(*port);
    std::string page = base + "/s/" + id + (UILanguage::isChinese() ? "" : "?lang=en");
    if (!pb::Url::isValid(page) || !pb::Url::isValid(base + "/healthz")) return unavailable(done);
    platform::services::Http::Options options;
    options.timeout = 2;
    options.maxBody = 64 * 1024;
    int64_t expected = *port;
    platform::services::Http::get(base + "/healthz", options,
                                  [page, expected, unavailable, done = std::move(done)](
                                      platform::services::Http::Response r) {
                                      auto body = r.ok() && r.status == 200 ? pb::parse(r.body) : std::nullopt;
                                      bool healthy = body && body->is_object() && pb::boolean(*body, "ok") == true &&
                                                     pb::str(*body, "service") == "mirravel-live-page" &&
                                                     pb::strictInt(*body, "port") == expected;
                                      if (!healthy) return unavailable(done);
                                      if (platform::appkit::Workspace::shared().open(page)) return done(true);
                                      unavailable(done);
                                  });
}

}  // namespace mv
