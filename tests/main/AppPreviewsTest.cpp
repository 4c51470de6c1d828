// The previews of the question views and of the agent hosts' views draw in both languages, each picture in its
// own language, and the question panel has pictures of its own form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "main/Sync/Failure.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Places.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"
#include "tests/support/Wording.hpp"

namespace {

namespace ui = platform::ui;
namespace ak = platform::appkit;

// The texts of a preview as drawn in a language, after its actions; without `files`, not the files' own texts
// that code boxes show, which are the same in either language.
std::vector<std::string> previewTexts(const ui::Preview& p, ui::Language language, bool files = true) {
    ui::Host host(p.make());
    host.setEnvironment(host.environmentValue().with(ui::env::language, std::optional<ui::Language>(language)));
    host.layout(p.size);
    if (p.act) {
        p.act(host);
        host.update();
        host.layout(p.size);
    }
    std::vector<std::string> texts = host.texts();
    if (files) return texts;
    for (const auto& box : host.findAll(ui::byId("code-box")))
        for (const auto& t : box.texts())
            if (auto at = std::find(texts.begin(), texts.end(), t); at != texts.end()) texts.erase(at);
    return texts;
}

bool shows(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

class AppPreviews : public ::testing::TestWithParam<const char*> {};

TEST_P(AppPreviews, DrawInBothLanguagesEachInItsOwn) {
    ak::testing::Stage stage;
    const std::string folder = std::string("/main/") + GetParam() + "/";
    auto dir = std::filesystem::path(MV_BINARY_DIR) / "test-screens" / GetParam();
    std::filesystem::create_directories(dir);
    platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
    int drawn = 0;
    for (const auto& p : ui::Previews::sorted()) {
        if (p.file.find(folder) == std::string::npos) continue;
        for (auto [lang, tag] : {std::pair{ui::Language::en, "en"}, std::pair{ui::Language::zh, "zh"}}) {
            auto png = dir / (ui::previewFileName(p.name) + "." + tag + ".png");
            EXPECT_TRUE(ui::renderPreview(p, lang, png.string(), 1)) << p.name << " " << tag;
            EXPECT_GT(std::filesystem::file_size(png), 100u) << p.name;
            ++drawn;
        }
        // A Chinese picture holds no sentence of its English one: its samples and the product's words are
        // made in the picture's language.
        const auto en = previewTexts(p, ui::Language::en);
        for (const auto& text : previewTexts(p, ui::Language::zh, false))
            if (mvtest::readsAsEnglish(text)) EXPECT_FALSE(shows(en, text)) << p.name << ": " << text;
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(ui::Host::unknownSymbols(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Questions, AppPreviews, ::testing::Values("Questions"));
INSTANTIATE_TEST_SUITE_P(Hosts, AppPreviews, ::testing::Values("Hosts"));

// The question panel's own form has pictures: the approval's hint is the panel's Command-Return, and the
// question stands in the panel's scroll, where the main window's card shows neither.
TEST(AppPreviewForms, TheQuestionPanelHasPicturesOfItsForm) {
    ak::testing::Stage stage;
    struct Case {
        const char* preview;
        const char* mainWindow;
    };
    for (const Case& c : {Case{"QuestionView/approval in its panel", "QuestionView/approval"},
                          Case{"QuestionView/in its panel", "QuestionView/one question"}}) {
        SCOPED_TRACE(c.preview);
        const ui::Preview* panel = ui::Previews::find(c.preview);
        const ui::Preview* card = ui::Previews::find(c.mainWindow);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(card, nullptr);
        ui::Host inPanel(panel->make()), inCard(card->make());
        inPanel.layout(panel->size);
        inCard.layout(card->size);
        const auto scrollsOf = [](ui::Host& h) { return h.root().findAll(ui::byKind("ScrollView")).size(); };
        EXPECT_GT(scrollsOf(inPanel), scrollsOf(inCard)) << "the panel's scroll";
        if (std::string(c.preview).find("approval") != std::string::npos) {
            EXPECT_TRUE(inPanel.find(ui::byText("⌘⏎ allow")));
            EXPECT_FALSE(inCard.find(ui::byText("⌘⏎ allow")));
        }
    }
}

// The host section's error line is the one the approval hooks model words from the service's refusal, in each
// picture's language.
TEST(AppPreviewForms, TheHostSectionShowsTheModelsOwnErrorWording) {
    ak::testing::Stage stage;
    const ui::Preview* p = ui::Previews::find("HostSection/each piece");
    ASSERT_NE(p, nullptr);
    const std::string raw = "EACCES: permission denied, open '" + platform::base::Places::home() + "/.codex/hooks.json'";
    for (bool zh : {false, true}) {
        const auto texts = previewTexts(*p, zh ? ui::Language::zh : ui::Language::en);
        EXPECT_TRUE(shows(texts, mv::Failure::explainIn(zh, raw))) << zh << ": " << testing::PrintToString(texts);
    }
}

}  // namespace
