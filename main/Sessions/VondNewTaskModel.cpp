#include "main/Sessions/VondNewTaskModel.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

std::string VondNewTaskModel::inboxDir() { return pb::joinPath(KernelPaths::supportDir(), "inbox"); }

void VondNewTaskModel::send() {
    if (taskID.get()) return;
    const std::string t = text.get();
    if (pb::Text::trim(t).empty()) return;
    if (pb::Text::utf16Length(t) > 8000) {
        status.set(UILanguage::pick("最多输入 8000 个字。", "Enter at most 8,000 characters."));
        return;
    }
    const std::string f = folder.get();
    if (!f.starts_with("/") || !pb::isDir(f)) {
        status.set(UILanguage::pick("文件夹已不可用，请重新选择。", "This folder is unavailable. Choose it again."));
        return;
    }
    std::string id = pb::Uuid::makeLower();
    Json request = {{"kind", "new"}, {"name", t},   {"agent", agent.get()},
                    {"folder", f},   {"text", t},   {"origin", {{"from", "mac"}, {"id", id}}}};
    std::string dir = inboxDir();
    bool written = pb::makeDirs(dir, 0700) && pb::writeAtomic(pb::joinPath(dir, id + ".json"), pb::dump(request), 0600);
    if (!written) {
        status.set(UILanguage::pick("没送到，请重试。", "Not delivered. Try again."));
        return;
    }
    m_sentAt = platform::loop::Clock::current().now();
    m_answered = false;
    taskID.set(id);
    status.set(UILanguage::pick("送出中", "Sending"));
}

void VondNewTaskModel::poll() {
    auto id = taskID.get();
    if (!id) return;
    // Looked at on every poll, read and parsed only when it is another file than at the last look.
    std::optional<Json> parsed;
    if (m_result.changed(pb::joinPath(inboxDir(), *id + ".result.json")) && m_result.last().ok())
        parsed = pb::parse(m_result.take());
    if (!parsed || !parsed->is_object()) {
        if (m_answered || platform::loop::Clock::current().now() - m_sentAt < kNoAnswerSeconds) return;
        // No result in ten minutes: the request is withdrawn when no runner has claimed it yet, and the person
        // may send again.
        pb::remove(pb::joinPath(inboxDir(), *id + ".json"));
        taskID.set(std::nullopt);
        status.set(UILanguage::pick("没有回应，请重试。", "No answer. Try again."));
        return;
    }
    m_answered = true;
    const Json* outcome = pb::object(*parsed, "outcome");
    const Json* session = outcome ? pb::object(*outcome, "session") : nullptr;
    auto agentId = session ? pb::str(*session, "agent") : std::nullopt;
    auto sessionId = session ? pb::str(*session, "id") : std::nullopt;
    if (outcome && pb::str(*outcome, "status") == "done" && agentId && sessionId && !sessionId->empty()) {
        std::string host = *agentId == "claude-code" ? "claude" : *agentId;
        sessionKey.set(host + ":" + *sessionId);
        status.set(UILanguage::pick("已创建会话", "Session created"));
        return;
    }
    status.set(UILanguage::pick("尚未确认是否已创建，请查看运行记录。", "Creation is unconfirmed. Check the run record."));
}

void VondNewTaskModel::reset() {
    text.set("");
    taskID.set(std::nullopt);
    sessionKey.set(std::nullopt);
    status.set(std::nullopt);
    m_answered = false;
}

}  // namespace mv
