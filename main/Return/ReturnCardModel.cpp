#include "main/Return/ReturnCardModel.hpp"

#include <algorithm>

#include "main/Board/VondAskHost.hpp"

namespace mv {

void ReturnCardModel::switchAutomatically(const std::string&, const VondMode&) { ++switches; }

std::vector<std::string> ReturnCardModel::sessions(const std::vector<VondAskWho>& who) {
    std::vector<std::string> keys;
    for (auto& w : who) {
        auto k = VondAskHost::mirrorKey(w.session.mirror_key);
        if (k.empty() || std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
        keys.push_back(k);
    }
    return keys;
}

}  // namespace mv
