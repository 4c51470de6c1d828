#include "main/Captures/VondPhoneReplyOffer.hpp"

#include "MirravelUI/Question/ReplyPreset.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondPhoneReply.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Sync/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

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

// ---- Previews

#include "main/Records/LocalSessionsModel.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct PhoneReplyOfferPreview {
    int running = 2;
    ui::View body(ui::Context&) const {
        static LocalSessionsModel one, two;
        static VondAsksModel asks(platform::base::Defaults::suite("mirravel.preview.phoneReply"));
        static WildOnThisMac wild;
        auto& sessions = running == 1 ? one : two;
        double now = platform::loop::Clock::current().now();
        if (!sessions.snapshot.peek()) {
            std::vector<FrontierSession> list;
            for (int i = 0; i < running; ++i) {
                FrontierSession s;
                s.id = "claude:p" + std::to_string(i);
                s.agent = "claude";
                s.surface = "desktop-code";
                s.appId = "app" + std::to_string(i);
                s.state = "running";
                s.title = "Session " + std::to_string(i);
                list.push_back(s);
            }
            sessions.snapshot.set(FrontierSnapshot{now * 1000, list});
        }
        sessions.now.set(now);
        if (!asks.mode.peek()) {
            VondMode m;
            m.mode = "wild";
            asks.mode.set(m);
        }
        if (!wild.phoneReplyOffer.peek()) wild.phoneReplyOffer.set(true);
        return ui::view(VondPhoneReplyOffer{&sessions, &asks, &wild}).padding(12).background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondPhoneReplyOffer/two sessions", ui::Size{340, 0}, [] { return ui::view(mv::PhoneReplyOfferPreview{2}); });
UI_PREVIEW("VondPhoneReplyOffer/one session", ui::Size{340, 0}, [] { return ui::view(mv::PhoneReplyOfferPreview{1}); });
