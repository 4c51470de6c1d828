#pragma once
// The sync service's report on one time away: its window, the person's own actions, the board tasks those touch,
// and the window's counts. Decoded strictly and never written: a missing required key or a value of the wrong
// JSON type fails the whole sitrep. Times stay text; the action order compares the text itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondBriefing.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Queue.hpp"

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

    // A reply past this many bytes (counted as written) is never read: unreadable, with one log line.
    static constexpr size_t kReplyCap = 4u << 20;
    // Replies up to this size are read on the main thread at once; larger ones on a worker.
    static constexpr size_t kReadOnMainMax = 64u << 10;
    // The bytes of `v` written out, counting stops once past `stop`.
    static size_t writtenSize(const platform::base::Json& v, size_t stop);

    // Reads a reply with `work` and hands the result to `apply` on the main thread: a small reply at once, a
    // larger one on `worker`, so outside data never holds the main thread. One past kReplyCap is not read:
    // `apply` gets `tooLarge`. `what` names the reply in the log line.
    template <class R>
    static void read(const platform::loop::Queue& worker, platform::base::Json data, const char* what,
                     std::function<R(const platform::base::Json&)> work, std::function<void(R)> apply, R tooLarge) {
        size_t size = writtenSize(data, kReadOnMainMax);
        if (size <= kReadOnMainMax) return apply(work(data));
        auto shared = std::make_shared<platform::base::Json>(std::move(data));
        worker.async([shared, what, work = std::move(work), apply = std::move(apply), tooLarge = std::move(tooLarge)]() mutable {
            auto result = std::make_shared<R>(writtenSize(*shared, kReplyCap) > kReplyCap ? (logTooLarge(what), std::move(tooLarge))
                                                                                          : work(*shared));
            shared.reset();   // the tree is freed here, not on the main thread
            platform::loop::Queue::main().async([apply = std::move(apply), result] { apply(std::move(*result)); });
        });
    }
    static void logTooLarge(const char* what);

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
