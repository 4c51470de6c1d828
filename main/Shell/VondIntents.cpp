#include "main/Shell/VondIntents.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondBoardCapture.hpp"
#include "main/Modes/ModeRequest.hpp"
#include "main/Modes/VondModeChoice.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Task.hpp"
#include "platform/services/IntentsHost.hpp"

namespace mv::VondIntents {

namespace pb = platform::base;
using platform::base::Text;
using Host = platform::services::IntentsHost;

namespace {

AppDelegate* intentsDelegate() {
    return dynamic_cast<AppDelegate*>(platform::appkit::Application::shared().delegate());
}

std::string intentsModeFailed() { return UILanguage::pick("没能切换模式，请重试。", "Could not switch modes. Try again."); }
std::string intentsUnconfirmed() { return UILanguage::pick("保存结果待确认，请重试。", "Save is unconfirmed. Try again."); }

// Looks up to `times` more times, 100 ms apart, until `ready`; then goes on either way. A cancelled sleep neither
// ends the wait nor fails it.
void intentsWaitFor(std::function<bool()> ready, int times, std::function<void()> then) {
    if (ready() || times <= 0) return then();
    auto task = std::make_shared<platform::loop::Task>();
    *task = platform::loop::Task::sleep(0.1, [task, ready, times, then](bool) mutable {
        task->detach();
        intentsWaitFor(std::move(ready), times - 1, std::move(then));
    });
}

std::string intentsLastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return pb::baseName(p);
}

Host::Result intentsResult(const std::optional<std::string>& error, std::optional<std::string> dialog = std::nullopt) {
    Host::Result r;
    r.error = error;
    if (!error) r.dialog = std::move(dialog);
    return r;
}

}  // namespace

LocalSessionsModel& sessionModel() {
    if (auto* d = intentsDelegate()) return d->frontier.model;
    static auto* own = new LocalSessionsModel();
    return *own;
}

std::string hostName(const std::string& agent) {
    if (agent == "claude" || agent == "claude-code") return "Claude Code";
    if (agent == "codex") return "Codex";
    if (agent == "cursor") return "Cursor";
    return agent;
}

std::vector<SessionEntity> sessionEntities() {
    auto& model = sessionModel();
    model.poll();
    auto list = model.sessions();
    std::stable_sort(list.begin(), list.end(),
                     [](const FrontierSession& a, const FrontierSession& b) { return a.lastActiveMs > b.lastActiveMs; });
    std::vector<SessionEntity> out;
    auto entity = [](const FrontierSession& s) {
        std::optional<std::string> folder;
        if (s.cwd) folder = intentsLastComponent(*s.cwd);
        SessionEntity e;
        e.id = s.id;
        e.title = Text::trim(s.title);
        if (e.title.empty()) e.title = folder && !folder->empty() ? *folder : hostName(s.agent);
        std::vector<std::string> parts;
        if (!hostName(s.agent).empty()) parts.push_back(hostName(s.agent));
        if (folder && !folder->empty()) parts.push_back(*folder);
        for (size_t i = 0; i < parts.size(); ++i) e.detail += (i ? " \u00B7 " : "") + parts[i];
        return e;
    };
    for (auto& s : list) {
        out.push_back(entity(s));
        for (auto& c : s.children) out.push_back(entity(c));
    }
    return out;
}

std::vector<SessionEntity> entities(const std::vector<std::string>& ids) {
    auto all = sessionEntities();
    std::vector<SessionEntity> out;
    for (auto& id : ids) {
        auto at = std::find_if(all.begin(), all.end(), [&](const SessionEntity& e) { return e.id == id; });
        if (at != all.end()) out.push_back(*at);
    }
    return out;
}

std::vector<SessionEntity> entities(const std::string& matching) {
    std::string q = Text::trim(matching);
    auto all = sessionEntities();
    if (q.empty()) return all;
    std::vector<SessionEntity> out;
    for (auto& e : all)
        if (Text::containsIgnoringCase(e.title, q) || Text::containsIgnoringCase(e.detail, q)) out.push_back(e);
    return out;
}

void switchMode(const std::string& mode, bool coverOnWild, Done done) {
    // Wild with the cover goes the one way Wild goes everywhere: its grace, its reply offer and its cover.
    if (mode == "wild" && coverOnWild) {
        auto& wild = WildOnThisMac::shared();
        return wild.switchToWild([&wild, done = std::move(done)](bool ok) {
            if (!ok) return done(wild.request.error.get().value_or(intentsModeFailed()));
            done(std::nullopt);
        });
    }
    auto request = std::make_shared<ModeRequest>();
    request->send(mode, [request, done = std::move(done)](bool ok) {
        if (!ok) return done(request->error.get().value_or(intentsModeFailed()));
        done(std::nullopt);
    });
}

// The choices the intents offer are the mode types' own, not lists of their own.
template <typename Choice>
std::vector<std::string> rawValues() {
    std::vector<std::string> out;
    for (auto v : Choice::allCases()) out.push_back(Choice::rawValue(v));
    return out;
}
template <typename Choice>
std::map<std::string, std::string> displayed() {
    std::map<std::string, std::string> out;
    for (auto v : Choice::allCases()) out[Choice::rawValue(v)] = Choice::displayText(v);
    return out;
}

void capture(const std::string& text,
             std::function<void(std::optional<std::string>, std::optional<std::string>)> done) {
    auto doneMessage = [] {
        return UILanguage::pick("放进 " + VondCommandModel::listName("inbox"), "Added to " + VondCommandModel::listName("inbox"));
    };
    if (Text::utf16Length(text) > 2000)
        return done(std::nullopt, UILanguage::pick("最多输入 2000 个字。", "Enter at most 2,000 characters."));
    intentsWaitFor([] { return VondAsksModel::shared().snapshot.get() != nullptr; }, 30, [text, doneMessage, done] {
        auto* d = intentsDelegate();
        if (d) {
            auto& capture = d->frontier.bar().capture;
            auto draft = capture.draft.get();
            if (!capture.saving.get() && !draft.started && Text::trim(draft.text).empty()) {
                draft.text = text;
                draft.kind = "inbox";
                draft.askID = "";
                capture.draft.set(draft);
                capture.persist();
                capture.save([&capture, doneMessage, done](bool confirmed) {
                    if (confirmed) return done(doneMessage(), std::nullopt);
                    done(std::nullopt, capture.error.get().value_or(intentsUnconfirmed()));
                });
                return;
            }
        }
        // With the application's capture model, the attempt is recorded before the call (it shows among the
        // captures to check until it is known), and a repeat of the same text reuses its operation id.
        VondCaptureModel* capture = d ? &d->frontier.bar().capture : nullptr;
        std::string op = pb::Uuid::make();
        if (capture)
            if (auto scope = VondBoardCapture::identity(capture->asks))
                if (auto attempt = capture->directAttempt(text, *scope)) op = attempt->operation;
        pb::Json params = {{"operation_id", op}, {"title", text}, {"owner", {{"kind", "human"}}}};
        VondContent::call("createSubtask", params, [doneMessage, done, capture, op](VondContent::Result r) {
            if (r.failure) {
                if (capture && r.failure->definitelyRejected) capture->forgetDirect(op);
                return done(std::nullopt, r.failure->message);
            }
            const pb::Json* subtask = r.data ? pb::object(*r.data, "subtask") : nullptr;
            auto id = subtask ? pb::str(*subtask, "subtask_id") : std::nullopt;
            if (!id) return done(std::nullopt, intentsUnconfirmed());
            if (capture) capture->forgetDirect(op);
            // The board selects the new step and reloads the standalone steps before the intent answers.
            auto& follow = capture ? capture->follow : VondBoardCapture::shared();
            follow.saved(*id, "step", std::nullopt, [doneMessage, done] { done(doneMessage(), std::nullopt); });
        });
    });
}

void openSession(const std::string& id, Done done) {
    auto& model = sessionModel();
    model.openConfirmed(id, [&model, done = std::move(done)](bool ok) {
        if (ok) return done(std::nullopt);
        done(model.message.get().value_or(UILanguage::pick("无法定位这条会话的原生窗口，请在宿主里打开。",
                                                           "Could not locate this session's native window. Open it in its host.")));
    });
}

std::optional<std::string> currentMode() {
    if (auto* d = intentsDelegate())
        if (auto& status = d->daemon.status.get(); status && status->mode) return status->mode->mode;
    if (auto& mode = VondAsksModel::shared().mode.get()) return mode->mode;
    return std::nullopt;
}

void focus(const std::optional<std::string>& mode, Done done) {
    auto& defaults = pb::Defaults::standard();
    if (mode) {
        std::string word = *mode;
        return switchMode(word, false, [word, done](std::optional<std::string> error) {
            if (!error) pb::Defaults::standard().setString("focusFilterMode", word);
            done(error);
        });
    }
    auto stored = defaults.string("focusFilterMode");
    if (!stored) return done(std::nullopt);
    // The filter returns at most once, whatever happens next.
    defaults.remove("focusFilterMode");
    intentsWaitFor([] { return currentMode().has_value(); }, 30, [stored, done] {
        auto now = currentMode();
        if (!now || *now != *stored) return done(std::nullopt);   // changed by something else meanwhile
        switchMode("build", false, done);
    });
}

void registerAll() {
    auto& host = Host::shared();
    host.registerIntent({"VondSwitchModeIntent", "Switch mode",
                         {{"mode", VondModeChoice::typeName(), "enum", rawValues<VondModeChoice>(), false}}, "Switch to ${mode}", false,
                         [](const Host::Values& v, Host::Done done) {
                             switchMode(v.at("mode"), true, [done](auto error) { done(intentsResult(error)); });
                         }});
    host.registerIntent({"VondCaptureIntent", "Save to Things", {{"text", "Text", "text", {}, false}}, "Save ${text} to Things",
                         false, [](const Host::Values& v, Host::Done done) {
                             std::string text = Text::trim(v.at("text"));
                             if (text.empty()) return done(Host::Result{std::nullopt, std::nullopt, "text"});
                             capture(text, [done](auto message, auto error) { done(intentsResult(error, message)); });
                         }});
    host.registerIntent({"VondOpenSessionIntent", "Open session",
                         {{"session", "Session", "VondSessionEntity", {}, false}}, "Open ${session}", false,
                         [](const Host::Values& v, Host::Done done) {
                             openSession(v.at("session"), [done](auto error) { done(intentsResult(error)); });
                         }});
    host.registerIntent({"VondFocusFilter", "Switch mode",
                         {{"mode", VondFocusModeChoice::typeName(), "enum", rawValues<VondFocusModeChoice>(), true}}, "", true,
                         [](const Host::Values& v, Host::Done done) {
                             auto at = v.find("mode");
                             std::optional<std::string> mode;
                             if (at != v.end()) mode = at->second;
                             focus(mode, [done](auto error) { done(intentsResult(error)); });
                         },
                         displayed<VondFocusModeChoice>(),
                         "Build"});
    auto toEntities = [](const std::vector<SessionEntity>& list) {
        std::vector<Host::Entity> out;
        for (auto& e : list) out.push_back({e.id, e.title, e.detail});
        return out;
    };
    host.registerEntity("VondSessionEntity",
                        {"Session", [toEntities](Host::Entities done) { done(toEntities(sessionEntities())); },
                         [toEntities](const std::vector<std::string>& ids, Host::Entities done) { done(toEntities(entities(ids))); },
                         [toEntities](const std::string& text, Host::Entities done) { done(toEntities(entities(text))); }});
    host.registerShortcuts({
        {"VondSwitchModeIntent", {"Switch ${applicationName} to ${mode}", "${applicationName} ${mode}"}, "Switch mode",
         "arrow.triangle.2.circlepath"},
        {"VondCaptureIntent", {"Save to ${applicationName}", "Save to ${applicationName} Things"}, "Save to Things",
         "tray.and.arrow.down"},
        {"VondOpenSessionIntent", {"Open session in ${applicationName}"}, "Open session", "arrow.up.forward.app"},
    });
}

}  // namespace mv::VondIntents
