#include "main/Captures/VondPhoneReply.hpp"

#include "MirravelUI/Question/ReplyPreset.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

namespace pb = platform::base;

std::vector<FrontierSession> VondPhoneReply::targets(const LocalSessionsModel& sessions) {
    std::vector<FrontierSession> out;
    for (auto& s : sessions.sessions())
        if (sessions.stateOf(s) == "running" && VondDrop::target(s)) out.push_back(s);
    return out;
}

bool VondPhoneReply::anyTarget(const LocalSessionsModel& sessions) {
    for (auto& s : sessions.sessions())
        if (sessions.stateOf(s) == "running" && VondDrop::target(s)) return true;
    return false;
}

void VondPhoneReply::send(const std::vector<FrontierSession>& sessions) {
    auto& drop = VondDrop::shared();
    for (const auto& s : sessions) {
        if (!MacConfigModel::shared().agentUse.get()) {
            drop.fail(s.id, UILanguage::pick("Agent Use 关着，Vond 不能替你打进会话。",
                                             "Agent Use is off, so Vond can't type into the session for you."));
            continue;
        }
        auto target = VondDrop::target(s);
        if (!target) continue;
        std::string text = pb::Text::trim(ReplyPreset::text(UILanguage::isChinese() ? "zh" : "en"));
        if (text.empty()) continue;
        if (pb::Text::utf16Length(text) > VondDrop::kMaxTextUnits) {
            drop.fail(s.id, VondDrop::tooLongText());
            continue;
        }
        drop.queueTask(pb::Uuid::makeLower(), text, {}, s, *target, "steer");
    }
}

}  // namespace mv
