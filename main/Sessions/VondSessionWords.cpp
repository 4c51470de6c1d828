#include "main/Sessions/VondSessionWords.hpp"

#include "MirravelUI/State/MvTime.hpp"
#include "main/Return/HandoverWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv::VondSessionWords {

std::string clockText(double seconds) { return MvTime::clock(seconds); }

std::optional<std::string> tail(const std::optional<FrontierEvidence>& evidence) {
    if (!evidence) return std::nullopt;
    const std::string sep = " \u00B7 ";
    std::string out;
    if (evidence->tests == "passed") out += sep + UILanguage::pick("跑了测试", "ran the tests");
    else if (evidence->tests == "failed") out += sep + UILanguage::pick("测试没过", "tests failed");
    else if (evidence->tests == "not_run") out += sep + UILanguage::pick("没跑测试", "didn't run the tests");
    if (evidence->files && *evidence->files >= 1) {
        std::string n = std::to_string(*evidence->files);
        out += sep + UILanguage::pick("改了 " + n + " 个文件",
                                      *evidence->files == 1 ? std::string("Changed 1 file") : "Changed " + n + " files");
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> done(const std::optional<FrontierEvidence>& evidence) {
    if (!evidence) return std::nullopt;
    return UILanguage::pick("做完了", "Finished") + tail(evidence).value_or("");
}

std::optional<std::string> knownStop(const std::optional<FrontierStop>& stop, const TimeText& time) {
    std::optional<HandoverWords::HandoverStop> handover;
    if (stop) {
        handover = HandoverWords::HandoverStop{};
        handover->reason = stop->reason;
        if (stop->until) handover->until = *stop->until / 1000.0;
    }
    auto phrase = HandoverWords::stopReason(handover, time);
    if (!phrase) return std::nullopt;
    return platform::base::Text::capitalizeFirst(*phrase);
}

std::string stop(const std::optional<FrontierStop>& s, const TimeText& time) {
    if (auto k = knownStop(s, time)) return *k;
    return UILanguage::pick("停下了", "Stopped");
}

}  // namespace mv::VondSessionWords
