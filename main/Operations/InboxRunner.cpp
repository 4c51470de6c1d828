#include "main/Operations/InboxRunner.hpp"

#include <fcntl.h>
#include <csignal>
#include <unistd.h>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

InboxRunner::InboxRunner() = default;
InboxRunner::~InboxRunner() {
    if (m_log >= 0) ::close(m_log);
}

std::string InboxRunner::inboxDir() { return KernelPaths::supportDir() + "/inbox"; }

void InboxRunner::start() {
    if (m_started) return;
    m_started = true;
    platform::base::makeDirs(inboxDir(), 0700);
}

void InboxRunner::stop() {
    if (auto a = active.get(); a && !a->stopRequested) {
        if (m_process) m_process->signal(SIGINT);
        a->stopRequested = true;
        active.set(a);
    }
}

std::optional<Json> InboxRunner::lastJSONObject(const std::string& text) {
    if (!pb::Text::isValidUtf8(text)) return std::nullopt;
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (*it >= text.size() || text[*it] != '{') continue;
        auto candidate = pb::parse(pb::Text::trim(text.substr(*it)));
        if (candidate && candidate->is_object()) return candidate;
    }
    return std::nullopt;
}

void InboxRunner::launch(const std::string& id) {
    const std::string dir = inboxDir();
    const std::string claim = dir + "/" + id + ".running.json";
    if (!pb::renameNoReplace(dir + "/" + id + ".json", claim)) return;
    auto waiting = queued.get();
    if (std::erase(waiting, id)) queued.set(waiting);
    double startedAt = platform::loop::Clock::current().now();
    std::optional<std::string> name;
    if (auto task = pb::parse(pb::readFile(claim).value_or("")); task && task->is_object() && (*task)["name"].is_string())
        name = (*task)["name"].get<std::string>();
    const std::string package = KernelPaths::packageDir();
    const std::string script = package + "/src/cli.mjs";
    if (!pb::isRegular(script)) return finish(id, startedAt, -1, "kernel not found at " + script);
    if (!m_node) m_node = NodeLocator::find();
    if (!*m_node) return finish(id, startedAt, -1, std::string("node not found"));
    const std::string log = dir + "/" + id + ".log";
    m_log = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_log < 0) return finish(id, startedAt, -1, "cannot open " + log);
    platform::loop::ProcessOptions o;
    o.executable = **m_node;
    o.args = {script, claim};
    o.cwd = package;
    o.env = NodeLocator::environment(**m_node);
    for (auto& [k, v] : extraEnvironment()) o.env[k] = v;
    o.stdinMode = platform::loop::StdinMode::null;
    o.stdoutMode = platform::loop::OutputMode::fd;
    o.stdoutFd = m_log;
    o.stderrMode = platform::loop::OutputMode::toStdout;
    m_process = std::make_unique<platform::loop::Process>();
    m_process->onExit([this, id, startedAt](platform::loop::Termination t) {
        if (m_log >= 0) ::close(m_log);
        m_log = -1;
        // The process object is still on the stack of its own exit delivery: let it go afterwards.
        auto done = std::shared_ptr<platform::loop::Process>(std::move(m_process));
        finish(id, startedAt, t.status(), std::nullopt);
        platform::loop::Queue::main().async([done] {});
    });
    if (!m_process->start(o)) {
        std::string why = m_process->launchError();
        m_process.reset();
        ::close(m_log);
        m_log = -1;
        return finish(id, startedAt, -1, "spawn failed: " + why);
    }
    lastError.set(std::nullopt);
    active.set(Active{id, m_process->pid(), startedAt, name.value_or(""), false, false});
}

void InboxRunner::finish(const std::string& id, std::optional<double> startedAt, int exitCode,
                         const std::optional<std::string>& reason) {
    if (reason && exitCode == -1) lastError.set(reason);
    const std::string dir = inboxDir();
    Json result = Json::object();
    result["exitCode"] = exitCode;
    result["startedAt"] = startedAt ? Json(pb::isoUTCMillis(*startedAt)) : Json();
    result["finishedAt"] = pb::isoUTCMillis(platform::loop::Clock::current().now());
    auto outcome = lastJSONObject(pb::readFile(dir + "/" + id + ".log").value_or(""));
    result["outcome"] = outcome ? *outcome : Json();
    if (reason) result["reason"] = *reason;
    pb::writeAtomic(dir + "/" + id + ".result.json", pb::dumpSortedPretty(result));
    (void)pb::rename(dir + "/" + id + ".running.json", dir + "/" + id + ".done.json");
    if (auto a = active.get(); a && a->id == id) active.set(std::nullopt);
}

}  // namespace mv
