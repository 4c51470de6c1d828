#include "main/Questions/NeedsYouChime.hpp"

namespace mv {

std::vector<std::string> NeedsYouChime::observe(const std::vector<std::string>& ids) {
    std::set<std::string> now(ids.begin(), ids.end());
    if (!seen) {
        seen = std::move(now);
        return {};
    }
    std::vector<std::string> fresh;
    for (const auto& id : ids)
        if (!seen->count(id)) fresh.push_back(id);
    seen = std::move(now);
    return fresh;
}

}  // namespace mv
