#include "main/Modes/WildOnThisMac.hpp"

#include "main/Modes/AwayGuard.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"

namespace mv {

namespace ak = platform::appkit;

WildOnThisMac& WildOnThisMac::shared() {
    static WildOnThisMac* w = new WildOnThisMac();
    return *w;
}

std::string WildOnThisMac::coverMessage(const std::string& text) {
    const std::string prefix = UILanguage::isChinese() ? "详情：" : "details: ";
    if (text.rfind(prefix, 0) != 0) return text;
    return UILanguage::pick("没能遮住屏幕。", "Couldn't cover the screen. ") + text;
}

void WildOnThisMac::registerShortcut() {
    if (m_hotKey) return;
    ak::HotKeyID id{ak::HotKeyID::fourCC("MVCL"), 1};
    m_hotKey = ak::HotKey::registerHotKey(kKeyCode, kModifiers, id, [this](ak::HotKeyID pressed) { return hotKeyPressed(pressed); });
}

int32_t WildOnThisMac::hotKeyPressed(ak::HotKeyID pressed) {
    if (pressed.signature != ak::HotKeyID::fourCC("MVCL")) return ak::eventNotHandledErr;
    if (auto* guard = AwayGuard::running) {
        auto failed = guard->coverNow(true, 0);
        coverError.set(failed ? std::optional(coverMessage(*failed)) : std::nullopt);
    }
    return 0;
}

void WildOnThisMac::coverStep() {
    if (!MacConfigStore::current(platform::base::Defaults::standard()).autoCover) return;
    std::optional<std::string> failed = AwayGuard::running ? AwayGuard::running->coverNow(false, 5) : cover();
    coverError.set(failed ? std::optional(coverMessage(*failed)) : std::nullopt);
}

void WildOnThisMac::switchToWild(std::function<void(bool)> done) {
    if (request.sending.get()) {
        if (done) done(false);
        return;
    }
    coverError.set(std::nullopt);
    phoneReplyOffer.set(true);
    request.send("wild", std::nullopt, std::nullopt, platform::base::Json::object(), [this] { coverStep(); },
                 [this, done = std::move(done)](bool ok) {
                     if (!ok) phoneReplyOffer.set(false);
                     if (done) done(ok);
                 });
}

void WildOnThisMac::returnFromGrace() {
    coverError.set(std::nullopt);
    m_graceWait = platform::loop::Task::soon([this] { sendBuildWhenFree(); });
}

void WildOnThisMac::sendBuildWhenFree() {
    if (request.sending.get()) {
        m_graceWait = platform::loop::Task::after(0.1, [this] { sendBuildWhenFree(); });
        return;
    }
    request.send("build", [](bool) {});
}

}  // namespace mv
