#pragma once
// The briefing window: what happened to each task over one period, in the service's order. Times stay text.
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAsk.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondBriefing {
    struct Entry {
        std::string entry_id;
        std::optional<std::string> ask_id;
        std::string kind;
        std::optional<std::string> title;
        std::optional<std::string> summary;
        std::optional<std::string> text;
        std::string created_at;
        bool operator==(const Entry&) const = default;
    };
    struct Request {
        std::string request_id;
        std::optional<std::string> ask_id;
        std::string kind;    // "approval"; any other word is a question
        std::string state;   // "waiting", "expired", "withdrawn"; any other word counts as answered
        std::optional<std::string> question;
        bool operator==(const Request&) const = default;
    };
    struct Send {
        std::string send_id;
        std::optional<std::string> ask_id;
        std::string state;
        std::optional<std::string> subtask_id;
        bool operator==(const Send&) const = default;
    };
    struct Subtask {
        std::string subtask_id;
        std::optional<std::string> ask_id;
        std::optional<std::string> title;
        std::string state;
        std::optional<std::string> due_at;
        bool operator==(const Subtask&) const = default;
    };
    struct Session {
        std::string session_id;
        std::string host;
        std::optional<std::string> title;
        bool operator==(const Session&) const = default;
    };
    // One thing that happened. Nothing ties a payload to the kind; the words read the one that belongs to it.
    struct Event {
        std::string kind;   // "entry", "request", "send", "subtask", "turn"; other words are kept
        std::string id;
        std::string at;
        std::optional<Entry> entry;
        std::optional<Request> request;
        std::optional<Send> send;
        std::optional<Subtask> subtask;
        std::optional<Session> session;
        bool operator==(const Event&) const = default;
        static std::optional<Event> decode(platform::base::JsonView v);
        platform::base::Json encode() const;
    };
    // One task of the window: its full record, or the reduced member form when the full one is not available.
    struct Ask {
        struct Member {
            std::string ask_id;
            std::optional<std::string> title;
            std::optional<std::string> origin;
            std::optional<std::string> group;
            std::optional<std::string> turn;
            std::optional<std::string> outcome;
            std::optional<bool> quiet;
            bool operator==(const Member&) const = default;
        };
        std::optional<std::string> ask_id;
        std::optional<std::string> area_id;
        std::optional<VondAsk> ask;
        std::vector<Event> events;
        std::optional<Member> member;   // at most one of ask and member

        // Identity in lists: the task id, else "area:" and the area id; an entry with neither takes its place in
        // the window ("#" and the position), so two such entries never share one.
        std::string id(size_t position) const;

        bool operator==(const Ask&) const = default;
        static std::optional<Ask> decode(platform::base::JsonView v);
        // Always writes ask_id, area_id (null when absent) and events; ask is the full record, else the member,
        // else null.
        platform::base::Json encode() const;
    };

    std::string since;
    std::string until;
    std::vector<Ask> asks;
    std::optional<std::string> shape;   // carried, not read

    bool operator==(const VondBriefing&) const = default;
    static std::optional<VondBriefing> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
