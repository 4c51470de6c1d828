#include "main/Return/VondZuliPage.hpp"

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/Faces/ZuliFace.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Sessions/VondNavigation.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondZuliPage::empty(bool zh) {
    return ui::VStack(ui::HAlign::center, 14,
                      {ui::view(ZuliFace(56, "build")),
                       ui::Text(zh ? "还没有离开过。切到 Wild 或遮住屏幕，回来时这里会有第一张卡。"
                                   : "You haven't been away yet. Switch to Wild or cover the screen; your first card will be here when you're back.")
                           .modifier(mvFont(MvTextStyle::body))
                           .foregroundColor(MvColor::ink2())
                           .multilineTextAlignment(ui::TextAlignment::center)
                           .fixedSize(false, true),
                       ui::Button(zh ? "遮住屏幕" : "Cover the screen", [] {
                           if (VondNavigation::coverNow) VondNavigation::coverNow();
                       })
                           .buttonStyle(InkButtonStyle(false))
                           .accessibilityIdentifier("sitreps-cover-now")})
        .padding(32)
        .frame(ui::Frame().maxWidth(ui::infinity))
        .modifier(mvCard())
        .accessibilityIdentifier("sitreps-empty");
}

ui::View VondZuliPage::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    // The cards of the shift log and the account's sitreps join this column with their loaders; until a
    // time away is recorded the page holds its invitation.
    auto column = ui::VStack(ui::HAlign::leading, 20, {empty(zh)})
                      .padding(ui::EdgeInsets{20, 24, 24, 24})
                      .frame(ui::Frame().maxWidth(760).alignment(ui::Alignment::leading()))
                      .frame(ui::Frame().maxWidth(ui::infinity));
    return ui::ScrollView(column, ui::Axis::vertical, true)
        .background(ui::ColorView(MvColor::paper()).ignoresSafeArea())
        .accessibilityIdentifier("sitreps-page");
}

}  // namespace mv

UI_PREVIEW("VondZuliPage/before the first time away", ui::Size{900, 600}, [] { return ui::view(mv::VondZuliPage{}); });
