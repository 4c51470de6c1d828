#pragma once
// A phone paired with this Mac, as the sync service lists it in its status, and how far it got in joining.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"

namespace mv {

struct PhoneLink {
    struct Join {
        std::string id;
        std::string status;                 // "joining", "failed", or another text
        std::optional<std::string> reason;
        double at = 0;                      // seconds since 1970
        std::optional<double> seenAt;
        bool operator==(const Join&) const = default;
    };

    std::string id;
    std::optional<std::string> name;        // none when absent or empty
    std::optional<double> pairedAt;         // seconds since 1970
    std::optional<Join> join;

    bool operator==(const PhoneLink&) const = default;

    // How far the phone got: its join's status ("failed", "joining", "confirming", "ready"), waiting for the
    // phone while there is no join.
    enum class Stage { failed, waitingForPhone, joining, confirming, ready };
    Stage stage() const;

    // The status member "phones" (any value, or none): one link per element with a text "id", in order;
    // nothing unless it is an array of objects. Times are milliseconds since 1970 in the file.
    static std::vector<PhoneLink> parse(const platform::base::Json* value);
};

}  // namespace mv
