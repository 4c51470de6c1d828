// Every preview of the library draws, in both languages, without unknown symbols. One suite per area, so the
// areas draw in parallel processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/Bundle.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"
#include "tests/support/Wording.hpp"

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
            // One pixel a point: the same views, layout and drawing as at the screens tool's density, a quarter of the
            // pixels to fill and encode.
            EXPECT_TRUE(ui::renderPreview(p, lang, png.string(), 1)) << p.name << " " << tag;
            EXPECT_GT(std::filesystem::file_size(png), 100u) << p.name;
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(ui::Host::unknownSymbols(), std::vector<std::string>{});
}

// The texts of a preview as drawn in a language, after its actions.
std::vector<std::string> previewTexts(const ui::Preview& p, ui::Language language) {
    ui::Host host(p.make());
    host.setEnvironment(host.environmentValue().with(ui::env::language, std::optional<ui::Language>(language)));
    host.layout(p.size);
    if (p.act) {
        p.act(host);
        host.update();
        host.layout(p.size);
    }
    return host.texts();
}

// A Chinese picture shows its sample records and the library's words in Chinese: no sentence of it is the
// English one its English picture shows.
TEST_P(MirravelUIPreviews, ChinesePicturesHoldNoEnglishSentence) {
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    for (const auto& p : ui::Previews::sorted()) {
        if (previewArea(p.file) != GetParam()) continue;
        const auto en = previewTexts(p, ui::Language::en);
        for (const auto& text : previewTexts(p, ui::Language::zh))
            if (mvtest::readsAsEnglish(text)) EXPECT_EQ(std::find(en.begin(), en.end(), text), en.end()) << p.name << ": " << text;
    }
}

// Previews once worded in English whatever their picture, with words too short to read as sentences.
TEST(MirravelUIPreviewWords, EachPictureInItsLanguage) {
    struct Case {
        const char* preview;
        const char* chinese;
        const char* english;
    };
    const Case cases[] = {
        {"QuestionDisclosure/closed and open", "完整请求", "Full request"},
        {"VondErrorLine/with and without retry", "状态待更新。", "Status unavailable."},
    };
    for (const auto& c : cases) {
        const ui::Preview* p = ui::Previews::find(c.preview);
        ASSERT_NE(p, nullptr) << c.preview;
        const auto zh = previewTexts(*p, ui::Language::zh), en = previewTexts(*p, ui::Language::en);
        auto shows = [](const std::vector<std::string>& texts, const char* t) {
            return std::find(texts.begin(), texts.end(), t) != texts.end();
        };
        EXPECT_TRUE(shows(zh, c.chinese) && !shows(zh, c.english)) << c.preview << ": " << testing::PrintToString(zh);
        EXPECT_TRUE(shows(en, c.english) && !shows(en, c.chinese)) << c.preview << ": " << testing::PrintToString(en);
    }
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

