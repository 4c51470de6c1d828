#pragma once
// Leaving this Mac: the global hot key control-option-command-L that covers the screen at once, the switch to
// Wild (which also covers the screen once the request is on its way), the return to Build when the person
// dismisses the cover within its grace, and what views show of them: the last cover failure, worded, and
// whether the float may offer "Send to my phone when done".
#include <functional>
#include <optional>
#include <string>

#include "main/Modes/ModeRequest.hpp"
#include "platform/appkit/HotKey.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class WildOnThisMac final : public platform::observe::ObservableObject {
public:
    WildOnThisMac() = default;
    static WildOnThisMac& shared();

    ModeRequest request;
    platform::observe::Published<std::optional<std::string>> coverError{this};
    platform::observe::Published<bool> phoneReplyOffer{this, false};
    // Covers the screen when no away guard runs; the shell points it at its guard.
    std::function<std::optional<std::string>()> cover = [] { return std::optional<std::string>(); };

    // Installs the hot key once; a failed registration is silent and not retried.
    void registerShortcut();
    bool hasShortcut() const { return m_hotKey.has_value(); }
    // The hot key's handler: covers through the running guard for our signature, else not handled.
    int32_t hotKeyPressed(platform::appkit::HotKeyID pressed);

    // Asks for Wild and, with automatic cover on, covers with a 5 s grace once the request is written.
    // done(true) when the service confirmed; false at once while a request is under way.
    void switchToWild(std::function<void(bool)> done = {});
    // Asks for Build once the requester is free (looking again every 100 ms).
    void returnFromGrace();

    // "Couldn't cover the screen. " before a raw failure ("details: ..."); any other text unchanged.
    static std::string coverMessage(const std::string& text);

    // Tests: forgets the registration (the stand-in's hot keys were reset) and any wait.
    void resetForTesting() {
        m_hotKey.reset();
        m_graceWait.cancel();
        request.cancel();
        coverError.set(std::nullopt);
        phoneReplyOffer.set(false);
    }

    static constexpr uint32_t kKeyCode = 37;   // L
    static constexpr uint32_t kModifiers = 0x1900;

private:
    void coverStep();
    void sendBuildWhenFree();
    std::optional<platform::appkit::HotKey> m_hotKey;
    platform::loop::Task m_graceWait;
};

}  // namespace mv
