#pragma once
// The Macs of the account this Mac has joined: their names, which one is this Mac, and this Mac's place among
// the account's Macs in order of creation (its colour in the Mac chips). Fed by the shell with every account
// block of the status and re-read on its 5 s tick, at most once a minute. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/Sync/AccountState.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondMacRoster final : public platform::observe::ObservableObject {
public:
    VondMacRoster();
    ~VondMacRoster() override;
    VondMacRoster(const VondMacRoster&) = delete;
    VondMacRoster& operator=(const VondMacRoster&) = delete;
    static VondMacRoster& shared();

    // The account's Macs in the block's order; empty unless this Mac has joined.
    platform::observe::Published<std::vector<AccountState::Device>> devices{this};
    // This Mac's position among the account's Macs by creation; none until known.
    platform::observe::Published<std::optional<int>> order{this};

    // The first device marked as this Mac; none when no device is.
    std::optional<int> currentIndex() const;
    // The trimmed name of the device at an index ("Unnamed Mac" when that leaves nothing); none outside the list.
    std::optional<std::string> name(int at) const;
    // A new account block: the Macs of a joined account; a changed list forgets the order and reads it anew.
    void update(const std::optional<AccountState>& account);
    // Re-reads this Mac's position: its id from identity.json, the account's devices from the command line.
    // Not while there are no Macs, and at most once a minute unless the list changed.
    void refresh();

    // This Mac's position among the "mac" devices of a devices reply, sorted by creation time (those without
    // a readable time after those with one, list order breaking ties); none when it is not among them.
    static std::optional<int> orderOf(const std::string& id, const platform::base::Json& relayDevices);

    static constexpr double kReadInterval = 60;
    static constexpr double kCallTimeLimit = 60;
    static constexpr int64_t kMaxIdentityBytes = 64 * 1024;

    int refreshes = 0;        // calls of refresh(), read or not
    int replies = 0;          // devices answers that arrived, used or dropped
    uint64_t readID = 0;      // the current device list; a reply read for an older one is dropped
    double attemptedAt = -1e300;

private:
    std::shared_ptr<VondMacRoster*> m_self;
};

}  // namespace mv
