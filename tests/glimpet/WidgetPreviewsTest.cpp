// Every picture of the widget draws in both languages, at the small family's size, and the Chinese ones
// carry no English sentence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace ui = platform::ui;

TEST(WidgetPreviews, EveryPreviewDrawsInBothLanguages) {
    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / "glimpet";
    std::filesystem::create_directories(dir);
    int drawn = 0;
    for (const auto& p : ui::Previews::sorted()) {
        if (p.file.find("/glimpet/") == std::string::npos) continue;
        std::vector<std::string> english;
        for (auto [lang, tag] : {std::pair{ui::Language::en, "en"}, std::pair{ui::Language::zh, "zh"}}) {
            auto png = dir / (ui::previewFileName(p.name) + "." + tag + ".png");
            // One pixel a point: the same views, layout and drawing as at the screens tool's density, a quarter of the
            // pixels to fill and encode.
            EXPECT_TRUE(ui::renderPreview(p, lang, png.string(), 1)) << p.name << " " << tag;
            ui::Host host(p.make());
            host.environment(ui::env::language, std::optional<ui::Language>(lang));
            auto size = host.layout(p.size);
            EXPECT_EQ(size.width, 170) << p.name;
            EXPECT_EQ(size.height, 170) << p.name;
            auto texts = host.texts();
            if (lang == ui::Language::en) english = texts;
            else
                for (const auto& t : texts)
                    if (t.find(' ') != std::string::npos && t != "Mirravel Vond")
                        EXPECT_EQ(std::find(english.begin(), english.end(), t), english.end()) << p.name << ": " << t;
            ++drawn;
        }
    }
    EXPECT_GE(drawn, 2);
    EXPECT_EQ(ui::Host::unknownSymbols(), std::vector<std::string>{});
}
