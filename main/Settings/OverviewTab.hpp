#pragma once
// The Settings window's Overview page in its least form: at most one problem banner and the three readiness
// steps of the first day, and the pairing sheet while pairing runs. The This Mac, phones, account and version
// sections are not built yet.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

class HooksModel;
class InboxRunner;
class PermissionsModel;
class SetupNavigator;
class SyncStatusModel;
class VondAsksModel;
class MacConfigModel;

struct OverviewTab {
    SetupNavigator* nav = nullptr;
    SyncStatusModel* sync = nullptr;
    HooksModel* hooks = nullptr;
    PermissionsModel* perms = nullptr;
    InboxRunner* inbox = nullptr;
    std::function<void()> onPaired;
    MacConfigModel* config = nullptr;
    VondAsksModel* asks = nullptr;

    struct Banner {
        std::string title;
        std::optional<std::string> detail;
        std::optional<std::string> action;   // the button's title
        bool operator==(const Banner&) const = default;
    };
    // The first problem of the moment, in the interface language; none when nothing is wrong.
    std::optional<Banner> banner(bool zh) const;
    // The phone step: a paired phone, this Mac in the account, and an account that stays.
    bool phoneDone() const;
    bool dayOneDone() const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
