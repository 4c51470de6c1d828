#include "main/Return/HandoverWords.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/base/Date.hpp"

namespace mv::HandoverWords {

std::string takeover(int running, std::optional<double> wake) {
    bool zh = UILanguage::isChinese();
    if (wake) {
        std::string t = VondUI::time(platform::base::isoUTC(*wake));
        return zh ? "我来值班。" + t + " 叫你。" : "I've got it. I'll wake you at " + t + ".";
    }
    if (running < 1) return zh ? "我来值班，有事叫你。" : "I've got it. I'll call you if anything comes up.";
    std::string n = std::to_string(running);
    return zh ? "我来值班。" + n + " 个在跑，有事叫你。" : "I've got it. " + n + " running; I'll call you if anything comes up.";
}

std::string head(const ShiftRecord& shift) {
    bool zh = UILanguage::isChinese();
    int total = shift.done + shift.stopped + shift.needsYou;
    if (total == 0) return zh ? "你不在时一切安静。" : "All quiet while you were away.";
    std::string n = std::to_string(total);
    return zh ? "你不在时有 " + n + " 件事。" : n + " things happened while you were away.";
}

std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop,
                                      const std::function<std::string(double)>& time) {
    return stopReason(stop, time, UILanguage::isChinese());
}

std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop,
                                      const std::function<std::string(double)>& time, bool zh) {
    auto pick = [zh](std::string c, std::string e) { return zh ? c : e; };
    if (!stop || !stop->reason) return std::nullopt;
    const std::string& r = *stop->reason;
    if (r == "usage_limit") {
        if (stop->until) {
            std::string t = time(*stop->until);
            return pick("额度用完，" + t + " 恢复", "usage limit reached, back at " + t);
        }
        return pick("额度用完", "usage limit reached");
    }
    if (r == "auth") return pick("登录失效", "signed out");
    if (r == "network") return pick("断网了", "the network dropped");
    if (r == "host_crashed") return pick("宿主 App 退出了", "the app quit");
    return std::nullopt;
}

}  // namespace mv::HandoverWords
