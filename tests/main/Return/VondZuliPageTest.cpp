#include <gtest/gtest.h>

#include "main/Return/VondZuliPage.hpp"
#include "main/Sessions/VondNavigation.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;

TEST(VondZuliPage, BeforeTheFirstTimeAwayItInvitesThePersonToLeaveAndCoversOnRequest) {
    int covers = 0;
    auto saved = mv::VondNavigation::coverNow;
    mv::VondNavigation::coverNow = [&] { ++covers; };
    for (bool zh : {false, true}) {
        mv::UILanguage::Override language(zh);
        ui::Host host(ui::view(mv::VondZuliPage{}));
        host.layout({900, 600});
        auto empty = host.find(ui::byId("sitreps-empty"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty.find(ui::byText(zh ? "还没有离开过。切到 Wild 或遮住屏幕，回来时这里会有第一张卡。"
                                             : "You haven't been away yet. Switch to Wild or cover the screen; your first card will be here when you're back.")));
        EXPECT_LE(empty.frame().width, 760 - 48 + 0.5) << "the column keeps to 760 points, less its margins";
        EXPECT_EQ(empty.frame().x, (900 - 760) / 2 + 24) << "centred in the page";
        EXPECT_TRUE(host.tap(ui::byText(zh ? "遮住屏幕" : "Cover the screen")));
    }
    EXPECT_EQ(covers, 2);
    mv::VondNavigation::coverNow = saved;
}
