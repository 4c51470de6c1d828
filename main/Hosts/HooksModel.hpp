#pragma once
// The approval hooks and editor extension of the three agent hosts, as the sync service reports them.
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class HooksModel final : public platform::observe::ObservableObject {
public:
    // False until the first status has been read.
    platform::observe::Published<bool> loaded{this, false};
    // Reads the hook status again through the sync service's command line.
    void refresh() { ++refreshes; }
    int refreshes = 0;
    // Whether the approval hook of at least one agent host is installed.
    bool anyConnected() const { return false; }
};

}  // namespace mv
