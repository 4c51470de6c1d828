#pragma once
// The glance the desktop widget shows: this Mac's state word, the requests that wait, today's counts and the
// first task's title. The application writes it as glance.json into the app group container it shares with
// the widget; the widget reads the same record from the same place.
#include <optional>
#include <string>
#include <string_view>

namespace mv {

struct VondGlance {
    struct Counts {
        int in_progress = 0;       // tasks agents work on
        int done_today = 0;        // finished since the start of today
        int needs_attention = 0;   // failed, or with an alert
        bool operator==(const Counts&) const = default;
    };

    std::string vond;                      // "off", or the away guard's word ("present", "covered", ...)
    std::optional<int> needs;              // absent when the board can't tell
    double at = 0;                         // seconds since 1970 in memory; the file counts from 2001
    std::optional<Counts> counts;          // absent when the board can't tell
    std::optional<std::string> askTitle;   // absent when the board lists no task

    bool operator==(const VondGlance&) const = default;

    // Seconds from 1970 to 2001-01-01 00:00:00 UTC, the reference date of "at" in the file.
    static constexpr double referenceDate = 978307200;

    // The app group: the bundle's MVGlanceGroup when it is text (empty included), else the default.
    static std::string group();   // worked out once per process
    static std::string groupFrom(const std::optional<std::string>& infoValue);
    // glance.json in the group's container; none when there is no container (an empty group names none).
    static std::optional<std::string> url();

    // One compact JSON object, keys in field order, absent values left out (never null).
    std::string encode() const;
    // Other keys are ignored; a missing "vond" or "at", or counts without all three keys, fail.
    static std::optional<VondGlance> decode(std::string_view text);

    // The glance the widget shows: none without a container, or when the file is missing, is not the
    // container's own regular file (a link, a FIFO), is larger than maxFileBytes or does not decode.
    static std::optional<VondGlance> read();
    static std::optional<VondGlance> readFrom(const std::string& path);
    // Far above any glance the application writes; a file this size still reads and decodes in milliseconds.
    static constexpr int64_t maxFileBytes = 256 << 10;
};

}  // namespace mv
