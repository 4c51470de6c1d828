#pragma once
// How a run stands, in words: the state its glyph and colour follow, a one-line title and an optional detail,
// while it runs and after it ends.
#include <optional>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "main/Records/RunState.hpp"

namespace mv {

struct OperationResult {
    StateKind state = StateKind::run;
    std::string title;
    std::optional<std::string> detail;
    bool operator==(const OperationResult&) const = default;

    // An unfinished run heard from within 120 s is worded by its phase; one silent longer is "Status
    // unavailable"; a finished one by its status, kind and reason.
    static OperationResult of(const RunState& run, double now);

private:
    static OperationResult running(const RunState& run);
};

}  // namespace mv
