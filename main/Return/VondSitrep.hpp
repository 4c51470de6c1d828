#pragma once
// The sync service's report on one time away: its window, the person's own actions, the board tasks those touch,
// and the window's counts. Decoded strictly and never written: a missing required key or a value of the wrong
// JSON type fails the whole sitrep. Times stay text; the action order compares the text itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondBriefing.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

struct VondSitrep {
    struct Window {
        std::string from, to;
        std::optional<std::string> mode;
        bool operator==(const Window&) const = default;
    };
    struct Session {
        std::optional<std::string> mirror_key, host, title;
        bool operator==(const Session&) const = default;
    };
    struct Action {
        std::string kind;
        std::string at;
        std::optional<std::string> ask_id;
        std::optional<Session> session;
        std::optional<std::string> text;
        std::vector<std::string> after;
        std::optional<std::string> state;
        std::optional<bool> redacted;
        std::optional<std::string> option_id;
        std::optional<std::string> consequence;
        bool operator==(const Action&) const = default;
    };
    struct Away {
        std::optional<std::string> left_at, returned_at;
        bool operator==(const Away&) const = default;
    };
    struct Counts {
        int64_t done = 0, stopped = 0, needs_you = 0;
        bool operator==(const Counts&) const = default;
    };
    struct CountsDetail {
        struct Stopped {
            std::optional<std::string> reason, until;
            bool operator==(const Stopped&) const = default;
        };
        std::optional<std::vector<Stopped>> stopped;
        bool operator==(const CountsDetail&) const = default;
    };

    std::string id;
    std::string at;
    Window window;
    bool sleep = false;
    std::vector<Action> actions;
    int64_t untouched = 0;
    int64_t proposals = 0;
    std::optional<std::vector<VondBriefing::Ask>> asks;
    std::optional<Away> away;
    std::optional<Counts> counts;
    std::optional<CountsDetail> counts_detail;
    bool operator==(const VondSitrep&) const = default;

    // None when anything required is missing or of the wrong kind.
    static std::optional<VondSitrep> decode(const platform::base::Json& value);
    // The same, with why it failed.
    static std::optional<VondSitrep> decode(const platform::base::Json& value, std::string& why);

    // Display order: "earlier", then "left", then the rest; within a rank by `at` as text, then as received.
    std::vector<Action> orderedActions() const;
    // The first "left" action received, else the first in display order; none without actions.
    std::optional<Action> anchor() const;
    // The first "left" action's session key (normalised), or none.
    std::optional<std::string> leftSessionKey() const;
    // The title of the action's board task, or none.
    std::optional<std::string> askTitle(const Action& action) const;

    // Wording, in the interface language.
    std::string words(const Action& action) const;
    std::vector<std::string> after(const Action& action) const;
    std::string lead() const;
};

}  // namespace mv
