#pragma once
// The Settings window's Overview page: at most one problem banner, the three readiness steps of the first day
// (folded into "All set" once done), this Mac (server, session sync, permissions with their rows, open at
// login), the phones, the account and the version. Presents the pairing sheet while a pairing runs and serves
// the permissions request other parts raise through the navigator.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class HooksModel;
class InboxRunner;
class PermissionsModel;
class ScopeModel;
class SetupNavigator;
class SyncStatusModel;
class VondAsksModel;
class MacConfigModel;
class PairingModel;
class PhonesModel;
class AccountModel;
class VondUpdater;
struct SyncSnapshot;

struct OverviewTab {
    SetupNavigator* nav = nullptr;
    SyncStatusModel* sync = nullptr;
    HooksModel* hooks = nullptr;
    PermissionsModel* perms = nullptr;
    ScopeModel* scope = nullptr;
    PairingModel* pairing = nullptr;
    InboxRunner* inbox = nullptr;
    std::function<void()> onPaired;
    MacConfigModel* config = nullptr;
    VondAsksModel* asks = nullptr;
    VondUpdater* updater = nullptr;

    struct Banner {
        std::string title;
        std::optional<std::string> detail;
        std::optional<std::string> action;   // the button's title
        bool operator==(const Banner&) const = default;
    };
    // The first problem of the moment, in the interface language; none when nothing is wrong.
    std::optional<Banner> banner(bool zh) const;
    // The banner's action, for the rule that gave it.
    std::function<void()> bannerAction() const;
    // The phone step: a paired phone, this Mac in the account, and an account that stays.
    bool phoneDone() const;
    bool dayOneDone() const;
    std::string phoneDoneLine(bool zh) const;
    std::string relayValue(bool zh) const;
    struct MirrorValue {
        std::string value;
        std::optional<std::string> detail;
        bool operator==(const MirrorValue&) const = default;
    };
    MirrorValue mirrorValue(bool zh, double now) const;
    struct AccountRow {
        std::string value;
        std::optional<std::string> detail;
        StatusTone tone = StatusTone::neutral;
        bool operator==(const AccountRow&) const = default;
    };
    AccountRow accountRow(bool zh) const;
    std::optional<std::string> members(bool zh) const;

    static constexpr double kPermissionRefresh = 1.5, kScrollDelay = 0.1, kPhonesFresh = 30;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
