#pragma once
// The account block of the sync service's status: the account this Mac belongs to and its devices.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"

namespace mv {

struct AccountState {
    struct Device {
        std::string kind;   // "vond" for a Mac running this application
        std::string name;
        bool current = false;   // this Mac
        bool operator==(const Device&) const = default;
    };

    std::string state;                        // "joined", "deleting", or another text carried as is
    std::optional<std::string> purgeAfter;    // ISO-8601
    std::optional<std::vector<Device>> devices;

    bool operator==(const AccountState&) const = default;

    // Strict: "state" required; a present "devices" must be an array of complete devices. Null is absent.
    static std::optional<AccountState> decode(const platform::base::Json& value);
    // The snapshot's reading: no account without a text "state"; devices none unless an array; an element
    // that is no object or has no text "kind" is left out, a missing "name" is empty, a missing "current" false.
    static std::optional<AccountState> readLenient(const platform::base::Json* value);
    // When a deleting account is purged: purgeAfter read as ISO-8601, with or without fractional seconds.
    std::optional<double> purgeDeadline() const;
    // A deletion deadline (seconds since 1970) as abbreviated month, day and clock time in the interface
    // language's locale and the current time zone; no year, no seconds.
    static std::string deadline(double when);
};

}  // namespace mv
