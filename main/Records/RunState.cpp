#include "main/Records/RunState.hpp"

#include <climits>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/ProcessInfo.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

namespace RunStatuses {

std::optional<RunStatus> fromRaw(const std::string& raw) {
    for (auto s : allCases)
        if (raw == rawValue(s)) return s;
    return std::nullopt;
}

const char* rawValue(RunStatus s) {
    switch (s) {
        case RunStatus::done: return "done";
        case RunStatus::busy: return "busy";
        case RunStatus::unsupported: return "unsupported";
        case RunStatus::unverified: return "unverified";
        case RunStatus::withdrawn: return "withdrawn";
        case RunStatus::aborted: return "aborted";
        case RunStatus::error: return "error";
        case RunStatus::need_human: return "need_human";
    }
    return "error";
}

}  // namespace RunStatuses

namespace {

const Json* member(const Json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// A JSON string of at least one character.
std::optional<std::string> text(const Json& o, const char* key) {
    auto* v = member(o, key);
    if (!v || !v->is_string()) return std::nullopt;
    auto s = v->get<std::string>();
    if (s.empty()) return std::nullopt;
    return s;
}

std::optional<std::string> anyString(const Json& o, const char* key) {
    auto* v = member(o, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<double> time(const Json& o, const char* key) {
    auto t = text(o, key);
    return t ? pb::parseISO(*t) : std::nullopt;
}

std::optional<int64_t> integer(const Json& o, const char* key) {
    auto* v = member(o, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
    return v->get<int64_t>();
}

const std::string& tr(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }

}  // namespace

void RunState::project(const Json& s) {
    if (!s.is_object()) return;
    if (auto v = text(s, "kind")) kind = v;
    if (auto v = text(s, "host")) hostKind = v;
    if (auto v = text(s, "ask_id")) originAskId = v;
    if (auto* v = member(s, "request_ids"); v && v->is_array()) {
        bool strings = true;
        for (auto& e : *v) strings = strings && e.is_string();
        if (strings) {
            requestIds.clear();
            for (auto& e : *v) requestIds.push_back(e.get<std::string>());
        }
    }
    if (auto v = text(s, "source_session")) sourceSessionKey = v;
    if (auto* t = member(s, "target_session"); t && t->is_object()) {
        auto k = text(*t, "kind"), id = text(*t, "sessionId");
        if (k && id) {
            target = RunTarget{*k, *id};
            if (auto title = text(*t, "title")) targetTitle = title;
        }
    }
    if (auto* n = member(s, "new_session"); n && n->is_object()) {
        auto agent = text(*n, "agent"), id = text(*n, "id");
        if (agent && id) newSessionKey = *agent + ":" + *id;
    }
    // A pid outside 32 bits names no process: the last good one stays.
    if (auto pid = integer(s, "runnerPid"); pid && *pid >= INT32_MIN && *pid <= INT32_MAX)
        runnerPid = static_cast<int32_t>(*pid);
    operationPhase = text(s, "phase");
    phaseAt = time(s, "phase_at");
    heartbeatAt = time(s, "heartbeat_at");
    reason = text(s, "reason");
    reasonKind = text(s, "reason_kind");
    if (auto* v = member(s, "setting_results"); v && v->is_array()) {
        bool objects = true;
        for (auto& e : *v) objects = objects && e.is_object();
        if (objects) {
            bool all = true;
            for (auto& e : *v) {
                auto st = anyString(e, "status");
                all = all && st && (*st == "changed" || *st == "unchanged");
            }
            settingsConfirmed = all;
        }
    }
    if (auto end = text(s, "end")) {
        status = RunStatuses::fromRaw(*end).value_or(RunStatus::error);
        if (phaseAt)
            finishedAt = phaseAt;
        else if (!finishedAt)
            finishedAt = lastEventAt;
    } else {
        status.reset();
        finishedAt.reset();
    }
}

void RunState::say(const std::string& t, std::optional<std::string> detail) {
    if (t.empty()) return;
    caption = t;
    captionDetail = std::move(detail);
}

void RunState::apply(const Json& line) {
    if (!line.is_object()) return;
    if (auto t = anyString(line, "t"))
        if (auto at = pb::parseISO(*t)) {
            if (!startedAt) startedAt = at;
            lastEventAt = at;
        }
    auto event = anyString(line, "event");
    if (!event) return;
    const std::string& e = *event;
    if (e == "entering") {
        entered = true;
    } else if (e == "entry") {
        entered = true;
        if (auto url = anyString(line, "url")) entryURL = url;
        say(tr("正在查看屏幕…", "Looking at the screen…"));
    } else if (e == "start" || e == "task") {
        static const Json empty = Json::object();
        auto* tp = member(line, "task");
        const Json& task = tp && tp->is_object() ? *tp : empty;
        if (auto* origin = member(task, "origin"); origin && origin->is_object()) {
            if (!originAskId)
                if (auto v = text(*origin, "ask_id")) originAskId = v;
            if (auto v = text(*origin, "ask_title")) originAskTitle = v;
        }
        if (auto v = anyString(task, "app")) appBundleId = v;
        if (auto v = anyString(task, "goal")) goal = v;
        if (auto v = text(task, "name")) name = v;
        if (!kind)
            if (auto v = anyString(task, "kind")) kind = v;
        if (!readOnly) {
            auto* r = member(task, "read");
            readOnly = r && r->is_boolean() && r->get<bool>();
        }
        if (auto* entry = member(task, "entry"); entry && entry->is_object())
            if (auto url = anyString(*entry, "url")) entryURL = url;
    } else if (e == "delivery") {
        auto* inflight = member(line, "inflight");
        auto* how = member(line, "how");
        auto* stopped = member(line, "stopped");
        if (inflight && inflight->is_boolean() && inflight->get<bool>()) {
            if (how && how->is_string() && how->get<std::string>() == "wait-idle")
                say(tr("Agent 还在忙，等这一轮结束再发", "The agent is busy; sending when this turn ends"));
            else if (how && how->is_object())
                say(tr("Agent 正在工作，消息会发进当前这一轮", "The agent is working; the message goes into this turn"));
        } else if (member(line, "waitedMs")) {
            say(tr("Agent 忙完了，开始发送", "The agent finished; sending now"));
        } else if (stopped && stopped->is_boolean() && stopped->get<bool>()) {
            say(tr("已停下 Agent 当前的工作", "Stopped the agent's current work"));
        }
    } else if (e == "decision") {
        if (auto s = integer(line, "step")) step = *s;
        static const Json empty = Json::object();
        auto* ap = member(line, "action");
        const Json& action = ap && ap->is_object() ? *ap : empty;
        lastAction = describe(action);
        std::string trimmed;
        if (auto o = anyString(line, "observation")) {
            trimmed = pb::Text::trim(*o);
            if (!trimmed.empty()) observation = trimmed;
        }
        std::string policy = anyString(line, "policy").value_or("");
        if (auto handover = anyString(line, "handover")) {
            say(tr("脚本停下，交给" + who(policy) + "接手", "Script stopped; " + who(policy) + " takes over"), *handover);
        } else if (policy == "script") {
            say(scripted(action));
        } else {
            auto* usage = member(line, "usage");
            say(trimmed.empty() ? describe(action) : trimmed,
                decidedBy(policy, usage && usage->is_object() ? usage : nullptr));
        }
    } else if (e == "policy_error") {
        policyError = anyString(line, "error");
    } else if (e == "finish") {
        language = anyString(line, "language");
    } else if (e == "verify") {
        if (auto* v = member(line, "verified"); v && v->is_object()) {
            auto* pass = member(*v, "pass");
            verifiedPass = pass && pass->is_boolean() ? std::optional<bool>(pass->get<bool>()) : std::nullopt;
        }
    }
}

bool RunState::isLive(double now) const {
    if (status) return false;
    auto ref = heartbeatAt ? heartbeatAt : lastEventAt;
    return ref && now - *ref < kLiveFor;
}

std::optional<double> RunState::knownSince() const {
    std::optional<double> t;
    for (auto v : {startedAt, phaseAt, heartbeatAt})
        if (v && (!t || *v < *t)) t = v;
    return t;
}

bool RunState::runnerStillKernel() const {
    if (!runnerPid || *runnerPid < 2) return false;
    auto info = pb::ProcessInfo::of(*runnerPid);
    if (!info) return false;
    if (!info->hasArgument(KernelPaths::packageDir() + "/src/cli.mjs")) return false;
    auto since = knownSince();
    // The start time has clock-tick resolution and the run's times come from the kernel's own clock.
    return since && info->startedAt <= *since + 1.0;
}

}  // namespace mv
