#include "main/Captures/VondPhoneReply.hpp"

#include "MirravelUI/Question/ReplyPreset.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

std::optional<VondDrop::Target> VondDrop::target(const FrontierSession& s) {
    if (s.agent == "claude" || s.agent == "claude-code") {
        if (s.surface == "desktop-code" && s.appId) return Target{"claude-code", *s.appId};
        return std::nullopt;
    }
    if (s.agent == "codex") {
        if (s.surface == "subagent" || s.surface == "cli" || s.surface == "exec") return std::nullopt;
        return Target{"codex", s.nativeId};
    }
    if (s.agent == "cursor" && (s.surface == "ide" || s.surface == "agents")) return Target{"cursor", s.nativeId};
    return std::nullopt;
}

std::vector<FrontierSession> VondPhoneReply::targets(const LocalSessionsModel& sessions) {
    std::vector<FrontierSession> out;
    for (auto& s : sessions.sessions())
        if (sessions.stateOf(s) == "running" && VondDrop::target(s)) out.push_back(s);
    return out;
}

namespace pb = platform::base;
namespace ui = platform::ui;

void VondPhoneReply::send(const std::vector<FrontierSession>& sessions) {
    for (auto& s : sessions) {
        if (!MacConfigModel::shared().agentUse.get()) continue;
        auto target = VondDrop::target(s);
        if (!target) continue;
        auto body = pb::Text::trim(ReplyPreset::text(UILanguage::isChinese() ? "zh" : "en"));
        if (body.empty() || pb::Text::utf16Length(body) > 8000) continue;
        std::string id = pb::Uuid::makeLower();
        pb::Json request = {{"kind", "send"},
                            {"name", "Vond message"},
                            {"target", {{"kind", target->kind}, {"sessionId", target->sessionId}}},
                            {"body", body},
                            {"delivery", "steer"},
                            {"origin", {{"from", "mac"}, {"id", id}, {"session_key", s.id}}}};
        auto dir = InboxRunner::inboxDir();
        if (!(pb::makeDirs(dir, 0700) && pb::writeAtomic(pb::joinPath(dir, id + ".json"), pb::dump(request), 0600)))
            pb::Log::line("VondPhoneReply", "the request for a session could not be written");
    }
}

ui::View VondPhoneReplyOffer::body(ui::Context& ctx) const {
    auto due = wild->phoneReplyOffer.get();
    auto mode = asks->mode.get();
    auto targets = VondPhoneReply::targets(*sessions);
    if (!due || !mode || mode->mode != "wild" || targets.empty()) return ui::EmptyView();
    bool zh = shellChinese(ctx);
    auto n = std::to_string(targets.size());
    std::string message = zh                   ? "给 " + n + " 个在跑的会话都发「做完发我手机」"
                          : targets.size() == 1 ? "Send “Send to my phone when done” to the running session"
                                                : "Send “Send to my phone when done” to all " + n + " running sessions";
    auto* w = wild;
    auto button = ui::Button(ui::Text(zh ? "发出" : "Send")
                                 .modifier(mvFont(MvTextStyle::note))
                                 .foregroundColor(MvColor::onInk())
                                 .padding(ui::Edge::horizontal, 12)
                                 .frame(ui::Frame().minHeight(26))
                                 .background(ui::Capsule().fill(MvColor::ink())),
                             [targets, w] {
                                 VondPhoneReply::send(targets);
                                 w->phoneReplyOffer.set(false);
                             })
                      .buttonStyle(ui::ButtonStyle::plain)
                      .help(ReplyPreset::text(zh ? "zh" : "en"))
                      .accessibilityIdentifier("phone-reply-send");
    auto strip = ui::HStack(ui::VAlign::center, 10,
                            {ui::Text(message)
                                 .modifier(mvFont(MvTextStyle::note))
                                 .foregroundColor(MvColor::ink())
                                 .fixedSize(false, true),
                             ui::Spacer(0), button})
                     .padding(10)
                     .background(MvColor::fill(), ui::RoundedRectangle(10))
                     .accessibilityIdentifier("phone-reply-offer");
    return ui::VStack(ui::HAlign::leading, 0, {strip});
}

}  // namespace mv
