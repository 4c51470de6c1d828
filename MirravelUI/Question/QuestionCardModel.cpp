#include "MirravelUI/Question/QuestionCardModel.hpp"

#include <algorithm>

namespace mv {

bool QuestionCardModel::anyOpen() const {
    return std::any_of(items.begin(), items.end(), [](const QuestionItem& i) { return i.isOpen(); });
}

bool QuestionCardModel::anyWaiting() const {
    return std::any_of(items.begin(), items.end(), [](const QuestionItem& i) {
        return std::holds_alternative<QuestionItem::Open>(i.state) ||
               std::holds_alternative<QuestionItem::Holding>(i.state) ||
               std::holds_alternative<QuestionItem::Undelivered>(i.state);
    });
}

std::optional<RequestStatus> QuestionCardModel::status(MvLanguage lang) const {
    std::vector<RequestStatus> statuses;
    for (const auto& item : items)
        if (auto s = item.status()) statuses.push_back(*s);
    auto merged = RequestStatus::together(statuses);
    if (merged && !merged->agent) merged->agent = who.name(lang);
    return merged;
}

}  // namespace mv
