#include "main/Pairing/VondMacRoster.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

VondMacRoster& VondMacRoster::shared() {
    static VondMacRoster* r = new VondMacRoster();
    return *r;
}

std::optional<int> VondMacRoster::currentIndex() const {
    const auto& list = devices.get();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].current) return static_cast<int>(i);
    return std::nullopt;
}

std::string VondMacRoster::name(int at) const {
    const auto& list = devices.get();
    if (at >= 0 && at < static_cast<int>(list.size()) && !list[at].name.empty()) return list[at].name;
    return UILanguage::pick("未命名 Mac", "Unnamed Mac");
}

void VondMacRoster::update(const std::optional<AccountState>& account) {
    std::vector<AccountState::Device> macs;
    if (account && account->state == "joined" && account->devices)
        for (auto& d : *account->devices)
            if (d.kind == "vond" || d.kind == "mac") macs.push_back(d);
    devices.setIfChanged(macs);
    refresh();
}

}  // namespace mv
