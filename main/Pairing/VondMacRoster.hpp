#pragma once
// The account's Macs, as the Mac chip shows them.
#include <optional>
#include <string>
#include <vector>

#include "main/Pairing/AccountState.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondMacRoster final : public platform::observe::ObservableObject {
public:
    static VondMacRoster& shared();
    platform::observe::Published<std::vector<AccountState::Device>> devices{this};
    platform::observe::Published<std::optional<int>> order{this};
    // The first device marked as this Mac; none when no device is.
    std::optional<int> currentIndex() const;
    // The display name of the Mac at an index ("Unnamed Mac" for an empty name, or an index out of range).
    std::string name(int at) const;
    // Keeps the account's Mac devices while the state is joined, then refreshes the order.
    void update(const std::optional<AccountState>& account);
    // Re-reads this Mac's device id and the account's devices.
    void refresh() { ++refreshes; }
    int refreshes = 0;
};

}  // namespace mv
