#pragma once
// The mode record that the sync service publishes (Build, Wild or Sleep, with its times and the pending
// automatic return), and the person's own user mode. Times stay text; they are parsed where used.
#include <optional>
#include <string>

#include "platform/base/JsonFwd.hpp"

namespace mv {

struct VondMode {
    struct Next {
        std::string mode;
        std::string at;
        std::optional<std::string> wake_at;
        bool operator==(const Next&) const = default;
    };
    struct AutoReturn {
        std::string id;
        std::string revision;
        std::string previous_mode;
        bool operator==(const AutoReturn&) const = default;
    };

    std::string mode;   // "build", "wild", "sleep"; another text is kept and worded as Build
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<std::string> wakeAt;
    std::optional<std::string> by;
    std::optional<std::string> byHost;
    std::optional<Next> next;
    std::optional<std::string> revision;
    std::optional<AutoReturn> autoReturn;

    bool operator==(const VondMode&) const = default;

    // Keys "mode", "since", "until", "wake_at", "by", "by_host", "next", "revision", "auto_return".
    // A missing required text, a wrong type or an incomplete nested object fails; null is absent.
    static std::optional<VondMode> decode(const platform::base::Json& value);

    // The strip's one line: the mode word (or the agent host that switched, and the word), then " · " and
    // "until" with the end time (the wake-up time of a Sleep) when it reads as a time.
    std::string line() const;
    std::string line(bool zh) const;   // in the language of the view that shows it
    // Hour and minute of a time in the application's locale and the current time zone.
    static std::string clock(double unixSeconds);
    static std::string clock(double unixSeconds, bool zh);

    // Writes run/mode-request.json for the sync service (id, mode, "at" in ms, the caller's fields, then
    // wake_at and start_in_minutes when given) and returns whether it was written; never waits.
    static bool request(const std::string& mode, const std::string& id, std::optional<double> wakeAt = std::nullopt,
                        std::optional<int> startInMinutes = std::nullopt,
                        const platform::base::Json* fields = nullptr);
};

struct UserMode {
    enum class Mode { cover };
    Mode mode = Mode::cover;
    double at = 0;                  // milliseconds since 1970, as written
    std::optional<double> until;

    double atTime() const { return at / 1000.0; }   // seconds since 1970
    bool operator==(const UserMode&) const = default;

    // Keys "mode" (only "cover"), "at", "until".
    static std::optional<UserMode> decode(const platform::base::Json& value);
};

}  // namespace mv
