// Every preview of the library draws, in both languages, without unknown symbols. One suite per area, so the
// areas draw in parallel processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/base/Bundle.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace {

namespace ui = platform::ui;

const char* const kPreviewAreas[] = {"State", "Faces", "Controls", "Question", "TaskRow"};

std::string previewArea(const std::string& file) {
    auto at = file.find("/MirravelUI/");
    if (at == std::string::npos) return {};
    auto from = at + 12;
    auto slash = file.find('/', from);
    return slash == std::string::npos ? std::string() : file.substr(from, slash - from);
}

class MirravelUIPreviews : public ::testing::TestWithParam<const char*> {};

TEST_P(MirravelUIPreviews, EveryPreviewDrawsInBothLanguages) {
    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / "MirravelUI";
    std::filesystem::create_directories(dir);
    // The artwork comes from the assembled bundle, as it does in the application.
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    int drawn = 0;
    for (const auto& p : ui::Previews::sorted()) {
        if (previewArea(p.file) != GetParam()) continue;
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

INSTANTIATE_TEST_SUITE_P(State, MirravelUIPreviews, ::testing::Values("State"));
INSTANTIATE_TEST_SUITE_P(Faces, MirravelUIPreviews, ::testing::Values("Faces"));
INSTANTIATE_TEST_SUITE_P(Controls, MirravelUIPreviews, ::testing::Values("Controls"));
INSTANTIATE_TEST_SUITE_P(Question, MirravelUIPreviews, ::testing::Values("Question"));
INSTANTIATE_TEST_SUITE_P(TaskRow, MirravelUIPreviews, ::testing::Values("TaskRow"));

// A preview in a folder the list above does not name would never be drawn.
TEST(MirravelUIPreviewAreas, EveryPreviewIsInANamedArea) {
    for (const auto& p : ui::Previews::sorted()) {
        if (p.file.find("/MirravelUI/") == std::string::npos) continue;
        auto area = previewArea(p.file);
        EXPECT_TRUE(std::find(std::begin(kPreviewAreas), std::end(kPreviewAreas), area) != std::end(kPreviewAreas))
            << p.name << " in " << p.file;
    }
}

}  // namespace
