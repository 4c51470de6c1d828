// Every preview of the library draws, in both languages, without unknown symbols.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Bundle.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace {

namespace ui = platform::ui;

TEST(MirravelUIPreviews, EveryPreviewDrawsInBothLanguages) {
    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / "MirravelUI";
    std::filesystem::create_directories(dir);
    // The artwork comes from the assembled bundle, as it does in the application.
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    int drawn = 0;
    for (const auto& p : ui::Previews::sorted()) {
        if (p.file.find("/MirravelUI/") == std::string::npos) continue;
        for (auto [lang, tag] : {std::pair{ui::Language::en, "en"}, std::pair{ui::Language::zh, "zh"}}) {
            auto png = dir / (ui::previewFileName(p.name) + "." + tag + ".png");
            EXPECT_TRUE(ui::renderPreview(p, lang, png.string())) << p.name << " " << tag;
            EXPECT_GT(std::filesystem::file_size(png), 100u) << p.name;
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(ui::Host::unknownSymbols(), std::vector<std::string>{});
}

}  // namespace
