#include "main/Records/VondSessionWords.hpp"

#include "MirravelUI/State/MvTime.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv::VondSessionWords {

std::string clockText(double seconds) { return MvTime::clock(seconds); }

std::optional<std::string> tail(const std::optional<FrontierEvidence>& evidence) {
    return tail(evidence, UILanguage::isChinese());
}

std::optional<std::string> tail(const std::optional<FrontierEvidence>& evidence, bool zh) {
    auto pick = [zh](const std::string& c, const std::string& e) { return zh ? c : e; };
    if (!evidence) return std::nullopt;
    const std::string sep = " \u00B7 ";
    std::string out;
    if (evidence->tests == "passed") out += sep + pick("跑了测试", "ran the tests");
    else if (evidence->tests == "failed") out += sep + pick("测试没过", "tests failed");
    else if (evidence->tests == "not_run") out += sep + pick("没跑测试", "didn't run the tests");
    if (evidence->files && *evidence->files >= 1) {
        std::string n = std::to_string(*evidence->files);
        out += sep + pick("改了 " + n + " 个文件",
                                      *evidence->files == 1 ? std::string("Changed 1 file") : "Changed " + n + " files");
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> done(const std::optional<FrontierEvidence>& evidence) {
    return done(evidence, UILanguage::isChinese());
}

std::optional<std::string> done(const std::optional<FrontierEvidence>& evidence, bool zh) {
    if (!evidence) return std::nullopt;
    return std::string(zh ? "做完了" : "Finished") + tail(evidence, zh).value_or("");
}

std::optional<std::string> knownStop(const std::optional<FrontierStop>& stop, const TimeText& time) {
    return knownStop(stop, time, UILanguage::isChinese());
}

std::optional<std::string> knownStop(const std::optional<FrontierStop>& stop, const TimeText& time, bool zh) {
    std::optional<HandoverWords::HandoverStop> handover;
    if (stop) {
        handover = HandoverWords::HandoverStop{};
        handover->reason = stop->reason;
        if (stop->until) handover->until = *stop->until / 1000.0;
    }
    auto phrase = HandoverWords::stopReason(handover, time, zh);
    if (!phrase) return std::nullopt;
    return platform::base::Text::capitalizeFirst(*phrase);
}

std::string stop(const std::optional<FrontierStop>& s, const TimeText& time) {
    return stop(s, time, UILanguage::isChinese());
}

std::string stop(const std::optional<FrontierStop>& s, const TimeText& time, bool zh) {
    if (auto k = knownStop(s, time, zh)) return *k;
    return zh ? "停下了" : "Stopped";
}

}  // namespace mv::VondSessionWords
