#include "main/Operations/RunReader.hpp"

#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;

namespace {
std::optional<std::string> runText(const b::Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}
std::optional<double> runTime(const b::Json& o, const char* key) {
    auto t = runText(o, key);
    return t ? b::parseISO(*t) : std::nullopt;
}
std::optional<RunStatus> runStatusOf(const std::string& s) {
    static const std::pair<const char*, RunStatus> table[] = {
        {"done", RunStatus::done},           {"busy", RunStatus::busy},         {"unsupported", RunStatus::unsupported},
        {"unverified", RunStatus::unverified}, {"withdrawn", RunStatus::withdrawn}, {"aborted", RunStatus::aborted},
        {"error", RunStatus::error},         {"need_human", RunStatus::need_human}};
    for (auto& [k, v] : table)
        if (s == k) return v;
    return RunStatus::error;
}
}  // namespace

RunState RunReader::read(const std::string& dir, const std::string& id) {
    RunState r;
    r.id = id;
    if (auto text = b::readRange(dir + "/status.json", 0, 1 << 20))
        if (auto j = b::parse(*text); j && j->is_object()) {
            r.kind = runText(*j, "kind");
            r.hostKind = runText(*j, "host");
            r.originAskId = runText(*j, "ask_id");
            r.operationPhase = runText(*j, "phase");
            r.phaseAt = runTime(*j, "phase_at");
            r.heartbeatAt = runTime(*j, "heartbeat_at");
            if (auto it = j->find("runnerPid"); it != j->end() && it->is_number_integer()) {
                auto v = it->get<int64_t>();
                if (v >= INT32_MIN && v <= INT32_MAX) r.runnerPid = static_cast<int32_t>(v);
            }
            if (auto it = j->find("target_session"); it != j->end() && it->is_object()) {
                auto k = runText(*it, "kind"), s = runText(*it, "sessionId");
                if (k && s) {
                    r.target = RunTarget{*k, *s};
                    r.targetTitle = runText(*it, "title");
                }
            }
            if (auto end = runText(*j, "end")) r.status = runStatusOf(*end);
        }
    if (auto trace = b::readRange(dir + "/trace.jsonl", 0, 64 * 1024)) {
        auto nl = trace->find('\n');
        if (nl != std::string::npos)
            if (auto j = b::parse(trace->substr(0, nl)); j && j->is_object()) r.startedAt = runTime(*j, "t");
    }
    return r;
}

void RunReader::poll() {
    std::map<std::string, RunState> next;
    for (auto& name : b::listDir(root)) {
        if (name.empty() || name[0] == '.') continue;
        std::string dir = b::joinPath(root, name);
        if (!b::isDir(dir)) continue;
        next[name] = read(dir, name);
    }
    runs = std::move(next);
}

}  // namespace mv
