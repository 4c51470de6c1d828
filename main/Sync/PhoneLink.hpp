#pragma once
// A phone paired with this Mac, as the sync service lists it in its status, how far it got in joining the
// account, and the fixed wording built on it.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Controls/SettingsViews.hpp"   // StatusTone
#include "platform/base/JsonFwd.hpp"

namespace mv {

struct PhoneLink {
    struct Join {
        std::string id;
        std::string status;                 // "joining", "failed", or another text (then seenAt decides)
        std::optional<std::string> reason;  // "expired", "bad_request", "account_mismatch" or another code
        double at = 0;                      // seconds since 1970
        std::optional<double> seenAt;
        bool operator==(const Join&) const = default;
    };

    std::string id;
    std::optional<std::string> name;        // none when absent or empty
    std::optional<double> pairedAt;         // seconds since 1970
    std::optional<Join> join;

    bool operator==(const PhoneLink&) const = default;

    struct Stage {
        enum class Kind { failed, waitingForPhone, joining, confirming, ready };
        Kind kind = Kind::waitingForPhone;
        std::optional<std::string> reason;  // only for failed
        static Stage failed(std::optional<std::string> reason) { return {Kind::failed, std::move(reason)}; }
        bool is(Kind k) const { return kind == k; }
        bool operator==(const Stage&) const = default;
    };
    static constexpr Stage waitingForPhone{Stage::Kind::waitingForPhone, std::nullopt};
    Stage stage() const;

    // The status member "phones" (any value, or none): one link per object element with a text "id", in file
    // order; anything else is skipped. Times are milliseconds since 1970 in the file.
    static std::vector<PhoneLink> parse(const platform::base::Json* value);

    struct Words {
        std::string headline;
        std::optional<std::string> detail;
        StatusTone tone = StatusTone::neutral;
        bool operator==(const Words&) const = default;
    };
    // The status line of a phone; `lastSeen` its last contact, `newest` marks the most recent of several,
    // `macJoined` whether this Mac is in an account, `named` puts the phone's name first. At the clock's now.
    static Words words(const PhoneLink& link, std::optional<double> lastSeen, bool newest, bool macJoined, bool named);
    static Words words(const PhoneLink& link, std::optional<double> lastSeen, bool newest, bool macJoined, bool named,
                       double now);
    // The sentence for a failed join, with an optional next step.
    static std::string describe(const std::optional<std::string>& failure, const std::optional<std::string>& next);

    static constexpr double kStaleSeconds = 604800;   // a week without contact
    static constexpr double kJoinSlack = 5;           // a join this much older than the pairing still counts
};

}  // namespace mv
