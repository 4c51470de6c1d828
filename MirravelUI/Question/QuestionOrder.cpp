#include "MirravelUI/Question/QuestionOrder.hpp"

namespace mv {

const std::array<QuestionOrder::ApprovalBlock, 2> QuestionOrder::approval{ApprovalBlock::approve,
                                                                          ApprovalBlock::reject};

std::optional<std::string> QuestionOrder::recommendedID(const std::vector<QuestionOption>& options,
                                                        const std::optional<std::string>& recommended) {
    if (recommended) {
        for (const auto& o : options)
            if (o.id == *recommended) return recommended;
    }
    for (const auto& o : options)
        if (o.recommended) return o.id;
    return std::nullopt;
}

std::vector<QuestionOption> QuestionOrder::options(const std::vector<QuestionOption>& options,
                                                   const std::optional<std::string>& recommended) {
    const auto lead = recommendedID(options, recommended);
    if (!lead) return options;
    const QuestionOption* first = nullptr;
    for (const auto& o : options)
        if (o.id == *lead) { first = &o; break; }
    if (!first) return options;
    std::vector<QuestionOption> out{*first};
    for (const auto& o : options)
        if (o.id != *lead) out.push_back(o);
    return out;
}

std::vector<QuestionItem> QuestionOrder::items(const std::vector<QuestionItem>& items) {
    std::vector<QuestionItem> out;
    out.reserve(items.size());
    for (const auto& i : items)
        if (i.needed == QuestionNeed::now) out.push_back(i);
    for (const auto& i : items)
        if (i.needed == QuestionNeed::later) out.push_back(i);
    return out;
}

}  // namespace mv
