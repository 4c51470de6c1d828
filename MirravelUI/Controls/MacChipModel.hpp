#pragma once
// A Mac of the account as a chip: its name, symbol, palette index and whether it is online or the primary Mac.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"

namespace mv {

struct MacChipModel {
    std::string name;
    std::string symbol = "laptopcomputer";
    int tint = 0;
    bool online = false;
    bool isPrimary = true;

    MacChipModel(std::string name, std::string symbol = "laptopcomputer", int tint = 0, bool online = false,
                 std::optional<bool> isPrimary = std::nullopt)
        : name(std::move(name)), symbol(std::move(symbol)), tint(tint), online(online),
          isPrimary(isPrimary.value_or(tint == 0)) {}

    bool isVisible(bool always) const { return always || !isPrimary; }
    // The name, and " · Offline" when the Mac is offline.
    std::string text(MvLanguage language) const;
    // "On <name>", and ", offline" when the Mac is offline.
    std::string accessibilityLabel(MvLanguage language) const;
    bool operator==(const MacChipModel&) const = default;
};

}  // namespace mv

template <>
struct std::hash<mv::MacChipModel> {
    std::size_t operator()(const mv::MacChipModel& m) const {
        std::size_t h = std::hash<std::string>{}(m.name);
        h = h * 31 + std::hash<std::string>{}(m.symbol);
        h = h * 31 + std::hash<int>{}(m.tint);
        h = h * 31 + (m.online ? 1 : 0);
        return h * 31 + (m.isPrimary ? 1 : 0);
    }
};
