#pragma once
// The sheet through which the person adds this Mac to their account from their phone: three steps, a picture
// of where pairing stands (the code, the phone's match digits, a spinner or a state symbol), one caption, the
// phone app's store line while the code shows, and the buttons that fit. A pure view over one PairingModel;
// its presenter ends pairing from both ways out. When the phone has joined it announces it and moves on by
// itself after a short pause (not while VoiceOver runs).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Pairing/PairingModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct PairingSheet {
    PairingModel* pairing = nullptr;
    std::function<void()> onContinue;
    std::function<void()> onClose;

    struct Button {
        enum class Action { close, newCode, yes, no, proceed };
        std::string title;
        Action action = Action::close;
        std::optional<platform::ui::ShortcutRole> shortcut;
        std::string id;
        bool operator==(const Button&) const = default;
    };

    // What the sheet derives from the model, in the interface language given.
    int stepIndex() const;                       // 0 to 3
    bool failedJoin() const;                     // the claimed phone's join failed
    std::optional<double> timeInStage() const;   // seconds, while claimed
    std::string stepLabel(bool zh) const;
    std::string caption(bool zh) const;
    std::vector<Button> buttons(bool zh) const;
    std::string readyTitle(bool zh) const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    static constexpr double kStuckSeconds = 20;
    static constexpr double kAdvanceSeconds = 1.2;
    // The phone app's page in the App Store (the Info key MVPhoneAppStoreURL); none when the build has none.
    static std::optional<std::string> storeLink();
};

}  // namespace mv
