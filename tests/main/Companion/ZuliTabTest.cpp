#include <gtest/gtest.h>

#include "MirravelUI/Faces/MvFaces.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Companion/ZuliTab.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

#include <filesystem>

namespace ui = platform::ui;
namespace pb = platform::base;

namespace {
struct ZuliTabTest : ::testing::Test {
    mv::UILanguage::Override en{false};
    pb::Defaults& d = pb::Defaults::standard();
    ZuliTabTest() { clear(); }
    ~ZuliTabTest() override { clear(); }
    void clear() {
        for (auto k : {mv::ZuliTab::residentKey, mv::ZuliTab::chimeKey, mv::ZuliTab::scaleKey, mv::ZuliTab::progressKey}) d.remove(k);
    }
    ui::Host host{ui::view(mv::ZuliTab{})};
    ui::Host& laid() {
        host.layout({640, 0});
        return host;
    }
};
}  // namespace

TEST_F(ZuliTabTest, AFreshUserThenTheSizeThatStaysWhileSheIsOff) {
    auto& h = laid();
    EXPECT_EQ(h.find(ui::byId("zuli-resident")).value(), "0");
    EXPECT_FALSE(h.find(ui::byId("zuli-size"))) << "no size while she is off the desk";
    EXPECT_EQ(h.find(ui::byId("zuli-progress")).value(), "1");
    EXPECT_EQ(h.find(ui::byId("zuli-chime")).value(), "1");

    ASSERT_TRUE(h.tap(ui::byId("zuli-resident")));
    EXPECT_EQ(d.boolean(mv::ZuliTab::residentKey), std::optional<bool>(true));
    EXPECT_EQ(laid().find(ui::byId("zuli-size")).prop("selection"), "Medium");
    ASSERT_TRUE(h.tap(ui::byText("Large")));
    EXPECT_EQ(d.real(mv::ZuliTab::scaleKey), std::optional<double>(1.35));

    ASSERT_TRUE(h.tap(ui::byId("zuli-resident")));
    EXPECT_FALSE(laid().find(ui::byId("zuli-size")));
    EXPECT_EQ(d.real(mv::ZuliTab::scaleKey), std::optional<double>(1.35)) << "turning her off keeps the size";
    ASSERT_TRUE(h.tap(ui::byId("zuli-resident")));
    EXPECT_EQ(laid().find(ui::byId("zuli-size")).prop("selection"), "Large");

    ASSERT_TRUE(h.tap(ui::byId("zuli-chime")));
    EXPECT_EQ(d.boolean(mv::ZuliTab::chimeKey), std::optional<bool>(false));
    ASSERT_TRUE(h.tap(ui::byId("zuli-progress")));
    EXPECT_EQ(d.boolean(mv::ZuliTab::progressKey), std::optional<bool>(false));
}

TEST_F(ZuliTabTest, ASizeOutsideTheTableSelectsNothingAndTheAvatarModeIsStoredAtOnce) {
    d.setBool(mv::ZuliTab::residentKey, true);
    d.setDouble(mv::ZuliTab::scaleKey, 2.0);
    auto& h = laid();
    EXPECT_EQ(h.find(ui::byId("zuli-size")).prop("selection"), "");

    auto& faces = mv::MvFaces::shared();
    struct Reset {
        ~Reset() { mv::MvFaces::shared().setSessionMode(mv::MvSessionAvatarMode::harnessFirst); }
    } reset;
    faces.setSessionMode(mv::MvSessionAvatarMode::harnessFirst);
    ASSERT_TRUE(h.tap(ui::byText("Model first")));
    EXPECT_EQ(faces.sessionMode(), mv::MvSessionAvatarMode::modelFirst);
    EXPECT_EQ(d.string(mv::MvFaces::sessionModeKey), std::optional<std::string>("modelFirst"));
    EXPECT_TRUE(laid().find(ui::byId("zuli-avatars")).find(
        ui::byText(mv::MvSessionAvatarMode(mv::MvSessionAvatarMode::modelFirst).detail(mv::MvLanguage::en))))
        << "the detail follows the mode";
}

TEST_F(ZuliTabTest, EveryTextInChinese) {
    mv::UILanguage::Override zh{true};
    d.setBool(mv::ZuliTab::residentKey, true);
    ui::Host h(ui::view(mv::ZuliTab{}).environment(mv::mvLanguage, mv::MvLanguage(mv::MvLanguage::zh)));
    h.layout({640, 0});
    EXPECT_EQ(h.find(ui::byId("zuli-size")).label(), "大小");
    EXPECT_TRUE(h.find(ui::byText("大小")));
    for (auto t : {"在桌上显示 Zuli", "大", "中", "小", "说话", "提示音", "样子", "会话头像"})
        EXPECT_TRUE(h.find(ui::byText(t))) << t;
    EXPECT_FALSE(h.find(ui::byText("Sound")));
}

// Her face in the introduction is centred on the text beside it, and her cap, which rises a quarter of the face
// above its square, stays inside the section's card. The previews draw in both languages.
TEST_F(ZuliTabTest, TheIntroductionHoldsHerWholeFaceCentredOnItsText) {
    auto& h = laid();
    auto section = h.find(ui::byKind("Section"));
    ASSERT_TRUE(section);
    auto face = h.find(ui::byLabel("Zuli"));
    ASSERT_TRUE(face);
    auto text = h.find(ui::byText("She takes over when you head out and hands back when you return; she's beside Vond while it works your Mac."));
    ASSERT_TRUE(text);
    auto f = face.frame(), t = text.frame(), card = section.frame();
    EXPECT_EQ(f.height, 48);
    EXPECT_NEAR(f.midY(), t.midY(), 0.5) << "centred on its text";
    EXPECT_GE(f.minY() - f.height * 0.25, card.minY() + 1) << "her cap inside the card";

    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / "Companion";
    std::filesystem::create_directories(dir);
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    int drawn = 0;
    for (const auto& p : ui::Previews::sorted()) {
        if (p.name.rfind("ZuliTab/", 0) != 0) continue;
        for (auto [lang, tag] : {std::pair{ui::Language::en, "en"}, std::pair{ui::Language::zh, "zh"}}) {
            auto png = dir / (ui::previewFileName(p.name) + "." + tag + ".png");
            EXPECT_TRUE(ui::renderPreview(p, lang, png.string(), 1)) << p.name << " " << tag;
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, 4);
}
