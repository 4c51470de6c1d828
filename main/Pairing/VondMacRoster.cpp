#include "main/Pairing/VondMacRoster.hpp"

namespace mv {

VondMacRoster& VondMacRoster::shared() {
    static VondMacRoster* r = new VondMacRoster();
    return *r;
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
