#pragma once
// When the click-to-approve countdown started. A countdown approves only when the wait of its own start ends:
// the start is the countdown's identity, compared by exact equality.
#include <optional>

#include "MirravelUI/Question/QuestionItem.hpp"

namespace mv {

struct ApprovalCountdown {
    static constexpr double seconds = 3.0;

    std::optional<QuestionDate> startedAt;

    ApprovalCountdown() = default;
    explicit ApprovalCountdown(std::optional<QuestionDate> startedAt) : startedAt(startedAt) {}

    bool running() const { return startedAt.has_value(); }
    void start(QuestionDate at) { startedAt = at; }
    void cancel() { startedAt.reset(); }
    // Whole seconds left (never below 0, not capped above); none without a start.
    std::optional<int> remaining(QuestionDate at) const;
    // True, and the countdown cleared, only when `started` is the current start.
    bool fire(QuestionDate started);

    bool operator==(const ApprovalCountdown&) const = default;
};

}  // namespace mv
