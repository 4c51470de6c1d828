#pragma once
// The task board as the sync service publishes it in run/asks.json: the task list with its findings and counts,
// per-task details, the briefing window, quiet rules, sends and the needs-you summary. Only `version`, `at`
// and `status` are required; a bad value under a lenient key costs only that value.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/Board/VondAsk.hpp"
#include "main/Board/VondAskDetail.hpp"
#include "main/Board/VondAskFinding.hpp"
#include "main/Board/VondAskFocus.hpp"
#include "main/Board/VondAskSend.hpp"
#include "main/Board/VondAskWaiting.hpp"
#include "main/Board/VondBriefing.hpp"
#include "main/Board/VondQuiet.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

// Under `asks`: nothing in it is lenient.
struct VondAsksList {
    struct Counts {
        int64_t all = 0;
        std::map<std::string, int64_t> areas;   // area id to tasks
        int64_t other = 0;                       // tasks without an area
        bool operator==(const Counts&) const = default;
    };

    std::vector<VondAsk> asks;   // in the service's order
    std::vector<VondAskFinding> findings;
    Counts counts;
    std::optional<std::string> next_cursor;
    std::optional<VondAskFocus> focus;
    std::optional<VondAskFocus> left;

    bool operator==(const VondAsksList&) const = default;
    static std::optional<VondAsksList> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

struct VondAsksSnapshot {
    struct ErrorInfo {
        std::string code;   // "bad_token" reads as signed out
        std::string message;
        std::optional<bool> retryable;
        bool operator==(const ErrorInfo&) const = default;
    };
    struct NeedsYou {
        struct ByAsk {
            std::optional<std::string> ask_id;
            int64_t total = 0;
            bool operator==(const ByAsk&) const = default;
        };
        int64_t total = 0;
        std::vector<ByAsk> by_ask;
        std::vector<VondAskWaiting> requests;
        std::optional<double> at;   // milliseconds since 1970
        bool operator==(const NeedsYou&) const = default;
    };

    int64_t version = 1;   // only version 1 is read by the board model
    double at = 0;         // milliseconds since 1970
    std::string status;    // "ok" when the service considers the board current
    std::optional<VondAsksList> asks;
    std::map<std::string, VondAskDetail> details;   // never absent; a bad entry is left out
    std::optional<VondBriefing> briefing;
    std::optional<VondQuiet> quiet;
    std::optional<ErrorInfo> error;
    std::optional<std::string> account_revision;
    std::optional<std::string> account_scope;
    std::optional<std::vector<VondAskSend>> sends;   // one bad element loses them all
    std::optional<NeedsYou> needs_you;               // strict inside

    bool operator==(const VondAsksSnapshot&) const = default;
    static std::optional<VondAsksSnapshot> decode(platform::base::JsonView v);
    // Parses and decodes the bytes of the board file; none when either fails.
    static std::optional<VondAsksSnapshot> decode(std::string_view bytes);
    platform::base::Json encode() const;
};

}  // namespace mv
