#include "tests/main/Board/BoardSamples.hpp"

namespace mv::boardsamples {

Json task(const std::string& id, const std::string& turn, const std::string& changedAt) {
    Json t = {{"ask_id", id}, {"title", "Task " + id}, {"origin", "human"}};
    if (!turn.empty()) t["turn"] = turn;
    t["group"] = "agents";
    t["alerts"] = Json::array();
    t["changed_at"] = changedAt;
    t["subtasks"] = {{"done", 0}, {"total", 0}};
    t["needs_you"] = Json::array();
    t["who"] = Json::array();
    t["quiet"] = false;
    t["followed_by"] = Json::array();
    t["ideas"] = {{"open", 0}, {"findings", 0}};
    return t;
}

Json who(const std::string& host, const std::string& session, bool verified) {
    return {{"session", {{"mirror_key", host + ":" + session}, {"title", "Session " + session}, {"host", host},
                         {"verified", verified}}},
            {"running", true},
            {"doing", "Editing " + session},
            {"child", false}};
}

Json fullTask(const std::string& id) {
    Json owner = {{"kind", "agent"}, {"session", who("codex", "o")["session"]}, {"external", "Ops"}};
    Json trigger = {{"kind", "time"}, {"label", "Tomorrow 9:00"}, {"at", "2026-12-16T09:00:00Z"}, {"event", "push"},
                    {"ref", "main"}, {"repo", "app"}, {"directory", "/src"}, {"text", "when green"},
                    {"checked", {{"by", {{"host", "codex"}}}, {"at", "2026-12-15T08:00:00Z"}, {"why", "not yet"}}}};
    Json next = {{"subtask_id", "s-" + id}, {"ask_id", id}, {"title", "Write tests"}, {"notes", "all of them"},
                 {"owner", owner}, {"state", "open"}, {"taken_by", who("claude", "t")["session"]},
                 {"taken_at", "2026-12-15T08:30:00Z"}, {"when", "today"}, {"due", true}, {"trigger", trigger},
                 {"later", trigger}, {"frontier", {{"n", 2}, {"letter", "b"}}}, {"closed_entry_id", "e9"},
                 {"changed_at", "2026-12-15T08:40:00Z"}};
    return {
        {"ask_id", id},
        {"title", "Fix the login form"},
        {"said", "please fix login"},
        {"origin", "human"},
        {"said_from", {{"surface", "phone"}, {"host", "claude"}}},
        {"said_at", "2026-12-15T07:00:00.5Z"},
        {"area", {{"area_id", "web"}, {"name", "Web"}}},
        {"turn", "agents"},
        {"turn_since", "2026-12-15T08:00:00Z"},
        {"outcome", "enough"},
        {"group", "ended"},
        {"waiting_for", "review"},
        {"alerts", {"lost", "other"}},
        {"now_event", {{"kind", "entry"}, {"id", "e1"}}},
        {"changed_at", "2026-12-15T09:00:00Z"},
        {"subtasks", {{"done", 1}, {"total", 3}, {"next", next}}},
        {"needs_you", Json::array({waiting("r1", id), Json{{"kind", "question"}}})},
        {"enough", {{"entry_id", "e2"}, {"by", {{"host", "claude"}}}, {"why", "good enough"},
                    {"keep", Json::array({Json{{"subtask_id", "s2"}, {"title", "Later"}, {"owner", owner}, {"trigger", trigger}}})}}},
        {"who", Json::array({who("claude", "1"), who("codex", "2", false)})},
        {"quiet", false},
        {"follows", {{"ask_id", "p"}, {"title", "Parent"}, {"turn", "you"}, {"outcome", "done"}, {"merged_into", "q"}}},
        {"followed_by", Json::array({Json{{"ask_id", "c"}}})},
        {"you", {{"last_acted_at", "2026-12-15T06:00:00Z"}, {"last_acted", {{"kind", "answer"}, {"what", "allowed"}}}}},
        {"ideas", {{"open", 2}, {"findings", 1}}},
        {"merged_into", "m"},
        {"done_when", Json::array({Json{{"text", "tests pass"}, {"by", "CI"}}, Json{{"text", "reviewed"}}})},
        {"checks", {{"state", "partial"}, {"items", Json::array({Json{{"item", 0}, {"met", true}}, Json{{"item", 1}, {"met", false}}})}}},
    };
}

Json event(const std::string& kind, const std::string& id, const Json& payload) {
    Json e = {{"kind", kind}, {"id", id}, {"at", "2026-12-15T08:00:00Z"}};
    for (auto it = payload.begin(); it != payload.end(); ++it) e[it.key()] = it.value();
    return e;
}

Json detail(const std::string& id) {
    return {{"ask", task(id)},
            {"subtasks", Json::array()},
            {"entries", Json::array({Json{{"entry_id", "e"}, {"kind", "outcome"}, {"title", "Done"},
                                          {"created_at", "2026-12-15T08:00:00Z"}, {"status", "active"}}})},
            {"children", Json::array()},
            {"ideas", Json::array()},
            {"bookmarks", Json::array()}};
}

Json waiting(const std::string& requestId, const std::string& askId, const std::string& kind) {
    return {{"kind", kind}, {"request_id", requestId}, {"ask_id", askId}, {"state", "waiting"},
            {"question", "Run the migration?"}, {"can_dismiss", true}};
}

Json snapshot(const std::vector<Json>& tasks, double atMillis) {
    Json list = Json::array();
    for (const auto& t : tasks) list.push_back(t);
    return {{"version", 1},
            {"at", atMillis},
            {"status", "ok"},
            {"asks", {{"asks", list}, {"findings", Json::array()},
                      {"counts", {{"all", tasks.size()}, {"areas", Json::object()}, {"other", tasks.size()}}}}},
            {"details", Json::object()},
            {"briefing", {{"since", "2026-12-14T00:00:00Z"}, {"until", "2026-12-15T00:00:00Z"}, {"asks", Json::array()}}},
            {"quiet", {{"asks", Json::array()}, {"rules", Json::array()}}},
            {"account_revision", "rev-1"},
            {"account_scope", "scope-a"},
            {"sends", Json::array({Json{{"send_id", "s1"}, {"ask_id", "a"}, {"state", "sent"}}})},
            {"needs_you", {{"total", 1}, {"by_ask", Json::array({Json{{"ask_id", "a"}, {"total", 1}}})},
                           {"requests", Json::array({waiting("r1", "a")})}, {"at", atMillis}}}};
}

Json fullSnapshot() {
    Json idea = {{"entry_id", "i1"}, {"kind", "idea"}, {"text", "cache it"}, {"about", {{"ask_id", "f"}}},
                 {"met_at", {{"surface", "mac"}, {"host", "claude"}, {"session", "s"}, {"deliverable", "d"}, {"device", "x"}}},
                 {"at", "2026-12-15T08:00:00Z"}, {"by", {{"host", "claude"}}},
                 {"resolution", {{"action", "later"}, {"ask_id", "f"}, {"at", "2026-12-15T09:00:00Z"}}}};
    Json bookmark = {{"entry_id", "b1"}, {"ask_id", "f"}, {"text", "note"}, {"excerpt_cipher", "c2VjcmV0"},
                     {"met_at", {{"surface", "phone"}}}, {"at", "2026-12-15T08:00:00Z"}};
    Json entry = {{"entry_id", "e1"}, {"kind", "decision"}, {"title", "Use tokens"}, {"summary", "s"},
                  {"created_at", "2026-12-15T08:00:00Z"}, {"by", {{"host", "codex"}, {"session", who("codex", "2")["session"]}}},
                  {"decided_by", "user"}, {"status", "active"}, {"body", "long text"}, {"truncated", true}};
    Json child = {{"ask_id", "c"}, {"title", "Child"}, {"turn", "you"}, {"outcome", "done"}, {"alerts", {"lost"}},
                  {"group", "you"}, {"who", Json::array({who("claude", "3")})}, {"subtasks", {{"done", 0}, {"total", 1}}}};
    Json fullDetail = {{"ask", fullTask("f")},
                       {"subtasks", Json::array({fullTask("f")["subtasks"]["next"]})},
                       {"entries", Json::array({entry})},
                       {"handoff", {{"summary", "over to you"}, {"at", "2026-12-15T09:00:00Z"}, {"by", {{"host", "claude"}}}}},
                       {"children", Json::array({child})},
                       {"ideas", Json::array({idea})},
                       {"bookmarks", Json::array({bookmark})}};
    Json events = Json::array({
        event("entry", "v1", {{"entry", {{"entry_id", "e"}, {"ask_id", "f"}, {"kind", "risk"}, {"title", "t"}, {"summary", "s"},
                                         {"text", "x"}, {"created_at", "2026-12-15T08:00:00Z"}}}}),
        event("request", "v2", {{"request", {{"request_id", "r"}, {"ask_id", "f"}, {"kind", "approval"}, {"state", "waiting"},
                                             {"question", "q"}}}}),
        event("send", "v3", {{"send", {{"send_id", "s"}, {"ask_id", "f"}, {"state", "sent"}, {"subtask_id", "st"}}}}),
        event("subtask", "v4", {{"subtask", {{"subtask_id", "st"}, {"ask_id", "f"}, {"title", "t"}, {"state", "due"},
                                             {"due_at", "2026-12-15T10:00:00Z"}}}}),
        event("turn", "v5", {{"session", {{"session_id", "s"}, {"host", "codex"}, {"title", "T"}}}}),
    });
    return {
        {"version", 1},
        {"at", 1797292800000.25},
        {"status", "ok"},
        {"asks", {{"asks", Json::array({fullTask("f"), task("a", "you")})},
                  {"findings", Json::array({Json{{"entry_id", "fi"}, {"title", "t"}, {"summary", "s"}, {"suggestion", "g"},
                                                 {"by", {{"host", "codex"}}}, {"at", "2026-12-15T08:00:00Z"}}})},
                  {"counts", {{"all", 2}, {"areas", {{"web", 1}}}, {"other", 1}}},
                  {"next_cursor", "c2"},
                  {"focus", {{"ask_id", "f"}, {"title", "Focus"}, {"said_at", "2026-12-15T08:00:00Z"},
                             {"session", {{"mirror_key", "claude:1"}, {"title", "S"}, {"host", "claude"}}}, {"by", "you"},
                             {"at", "2026-12-15T08:00:00Z"}}},
                  {"left", {{"ask_id", "a"}, {"at", "2026-12-15T07:00:00Z"}}}}},
        {"details", {{"a", detail("a")}, {"f", fullDetail}}},
        {"briefing", {{"since", "s"}, {"until", "u"},
                      {"asks", Json::array({Json{{"ask_id", "f"}, {"area_id", "web"}, {"ask", fullTask("f")}, {"events", events}},
                                            Json{{"ask_id", "m"}, {"area_id", nullptr},
                                                 {"ask", {{"ask_id", "m"}, {"title", "M"}, {"origin", "human"}, {"group", "you"},
                                                          {"turn", "you"}, {"outcome", "done"}, {"quiet", true}}},
                                                 {"events", Json::array()}}})},
                      {"shape", "day"}}},
        {"quiet", {{"asks", Json::array({Json{{"ask_id", "q"}, {"title", "Q"}, {"origin", "agent"}, {"area", {{"area_id", "web"}, {"name", "Web"}}}}})},
                   {"rules", Json::array({Json{{"rule_id", "r"}, {"match", {{"origin", "agent"}, {"cwd", "/tmp"}}}, {"created_at", "x"}}})}}},
        {"error", {{"code", "bad_token"}, {"message", "Sign in again"}, {"retryable", false}}},
        {"account_revision", "rev-1"},
        {"account_scope", "scope-a"},
        {"sends", Json::array({Json{{"send_id", "s1"}, {"ask_id", "f"}, {"state", "failed"}, {"reason", "offline"},
                                    {"updated_at", "2026-12-15T08:00:00Z"}}})},
        {"needs_you", {{"total", 2}, {"by_ask", Json::array({Json{{"ask_id", "f"}, {"total", 1}}, Json{{"total", 1}}})},
                       {"requests", Json::array({waiting("r1", "f"), Json{{"kind", "question"}}})}, {"at", 1797292800000.0}}},
    };
}

}  // namespace mv::boardsamples
