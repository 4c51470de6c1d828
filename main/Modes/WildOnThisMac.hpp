#pragma once
// The Wild mode on this Mac: its hot key's cover, the cover's error and the phone-reply offer.
#include <functional>
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class WildOnThisMac final : public platform::observe::ObservableObject {
public:
    static WildOnThisMac& shared();
    // Covers the screen at once; an error text when it could not. The shell fills it.
    std::function<std::optional<std::string>()> cover = [] { return std::optional<std::string>(); };
    platform::observe::Published<std::optional<std::string>> coverError{this};
    platform::observe::Published<bool> phoneReplyOffer{this, false};
    // "Couldn't cover the screen. " followed by the details.
    static std::string coverMessage(const std::string& details);
};

}  // namespace mv
