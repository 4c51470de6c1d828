#pragma once
// The Settings window's Privacy page in its least form: the automatic screen cover, Agent Use with its failure
// reports, and what the service can see. Each switch writes the Mac settings file at once and shows what the
// file then holds. The sync scope row, the cover-delay picker, the consent line and the diagnostics row wait
// for their owners.
#include "platform/ui/View.hpp"

namespace mv {

class MacConfigModel;
class SetupNavigator;

struct PrivacyTab {
    SetupNavigator* nav = nullptr;
    MacConfigModel* config = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
