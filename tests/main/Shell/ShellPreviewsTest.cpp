// The shell's previews draw in both languages; the whole-screen ones leave no window or status item behind,
// so one picture never shows another's windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace ui = platform::ui;
namespace ak = platform::appkit;

TEST(ShellPreviews, EveryPreviewDrawsInBothLanguagesAndTheScreensTidyUp) {
    ak::testing::Stage stage;
    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / "Shell";
    std::filesystem::create_directories(dir);
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    int drawn = 0, screens = 0;
    for (const auto& p : ui::Previews::sorted()) {
        if (p.file.find("/main/Shell/") == std::string::npos) continue;
        bool screen = p.name.find("on the screen") != std::string::npos;
        screens += screen;
        for (auto [lang, tag] : {std::pair{ui::Language::en, "en"}, std::pair{ui::Language::zh, "zh"}}) {
            auto png = dir / (ui::previewFileName(p.name) + "." + tag + ".png");
            // One pixel a point: the same views, layout and drawing as at the screens tool's density, a quarter of the
            // pixels to fill and encode.
            EXPECT_TRUE(ui::renderPreview(p, lang, png.string(), 1)) << p.name << " " << tag;
            EXPECT_GT(std::filesystem::file_size(png), 100u) << p.name;
            EXPECT_TRUE(ak::Application::shared().windows().empty()) << p.name << " left a window";
            EXPECT_TRUE(ak::StatusBar::system().items().empty()) << p.name << " left a status item";
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(screens, 5) << "the float, the main window, Settings on two pages and the companion panel";
}
