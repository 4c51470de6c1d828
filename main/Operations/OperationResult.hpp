#pragma once
// How a run stands, in words: the glyph's state, a title and an optional detail.
#include <optional>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "main/Operations/RunState.hpp"

namespace mv {

struct OperationResult {
    StateKind kind = StateKind::run;
    std::string title;
    std::optional<std::string> detail;
    bool operator==(const OperationResult&) const = default;

    // A run without a final status is under way; one whose heartbeat is over 120 s old has gone quiet.
    static OperationResult of(const RunState& run, double now);
};

}  // namespace mv
