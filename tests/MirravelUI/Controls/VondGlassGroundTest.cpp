#include <gtest/gtest.h>

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/Controls/VondGlassGround.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
using platform::base::OsVersion;

namespace {
struct VondGlassGroundTestOs {
    explicit VondGlassGroundTestOs(int major) { OsVersion::setForTesting(OsVersion{major, 0, 0}); }
    ~VondGlassGroundTestOs() { OsVersion::setForTesting(std::nullopt); }
};
}  // namespace

TEST(VondGlassGround, ChoosesGlassOpaqueOrTheEarlierLook) {
    std::vector<bool> reduceSeen;
    auto make = [&] {
        return ui::Text("card").modifier(mv::VondGlass{ui::RoundedRectangle(16), mv::MvColor::paper(),
                                                       [&](const ui::View& c, bool reduce) {
                                                           reduceSeen.push_back(reduce);
                                                           return c.accessibilityIdentifier("before-26");
                                                       }});
    };
    struct Case {
        int os;
        bool reduce;
        bool glass, before26;
    } cases[] = {{26, false, true, false}, {26, true, false, false}, {15, false, false, true}, {15, true, false, true}};
    for (auto& c : cases) {
        VondGlassGroundTestOs os(c.os);
        reduceSeen.clear();
        ui::Host host(make());
        host.environment(ui::env::reduceTransparency, c.reduce);
        host.layout({200, 0});
        EXPECT_EQ(bool(host.find(ui::byKind("GlassEffect"))), c.glass) << c.os << c.reduce;
        EXPECT_EQ(bool(host.find(ui::byId("before-26"))), c.before26) << c.os << c.reduce;
        if (c.before26) EXPECT_EQ(reduceSeen, std::vector<bool>{c.reduce});
        EXPECT_TRUE(host.find(ui::byText("card")));
    }
}

TEST(VondGlassGround, SurfaceStandsOnGlassFromMacOS26) {
    VondGlassGroundTestOs os(26);
    ui::Host host(ui::Text("bubble").padding(10).modifier(mv::Surface{14}));
    host.layout({200, 0});
    EXPECT_TRUE(host.find(ui::byKind("GlassEffect")));
    host.environment(ui::env::reduceTransparency, true);
    host.layout({200, 0});
    EXPECT_FALSE(host.find(ui::byKind("GlassEffect"))) << "opaque card fill instead";
    EXPECT_FALSE(host.pngBytes().empty());
}
