#pragma once
// The ordering rules of options, items and approval blocks that the cards and the Mac's question store share.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Question/QuestionItem.hpp"

namespace mv {

struct QuestionOrder {
    enum class ApprovalBlock { approve, reject };
    static const std::array<ApprovalBlock, 2> approval;

    // `recommended` when it names an option, else the first flagged option, else none.
    static std::optional<std::string> recommendedID(const std::vector<QuestionOption>& options,
                                                    const std::optional<std::string>& recommended);
    // The recommended option first; later options with the same id are left out.
    static std::vector<QuestionOption> options(const std::vector<QuestionOption>& options,
                                               const std::optional<std::string>& recommended);
    // Items needed now, then items that can wait, each in their given order.
    static std::vector<QuestionItem> items(const std::vector<QuestionItem>& items);
};

}  // namespace mv
