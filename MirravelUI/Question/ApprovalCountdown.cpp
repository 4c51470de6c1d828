#include "MirravelUI/Question/ApprovalCountdown.hpp"

#include <algorithm>
#include <cmath>

namespace mv {

std::optional<int> ApprovalCountdown::remaining(QuestionDate at) const {
    if (!startedAt) return std::nullopt;
    const double left = std::ceil(seconds - (at - *startedAt));
    return static_cast<int>(std::max(0.0, left));
}

bool ApprovalCountdown::fire(QuestionDate started) {
    if (!startedAt || *startedAt != started) return false;
    startedAt.reset();
    return true;
}

}  // namespace mv
