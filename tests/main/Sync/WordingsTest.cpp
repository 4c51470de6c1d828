#include <gtest/gtest.h>

#include "main/Sync/AppNames.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondLossyBox.hpp"
#include "main/Sync/Wordings.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Json.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

TEST(UILanguage, ChoiceFromPreferredLanguages) {
    struct Case { std::vector<std::string> languages; bool chinese; };
    const std::vector<Case> cases = {
        {{"zh-Hans-CN", "en"}, true}, {{"zh-Hant-TW"}, true}, {{"ZH"}, true},  {{"zH_tw"}, true},
        {{"en-GB", "zh-Hans"}, false}, {{"ja-JP"}, false},     {{}, false},      {{"z"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UILanguage::isChineseFor(c.languages), c.chinese) << (c.languages.empty() ? "" : c.languages[0]);
    }
    EXPECT_EQ(UILanguage::localeFor(true, "US"), "zh-Hans_US");
    EXPECT_EQ(UILanguage::localeFor(true, std::nullopt), "zh-Hans");
    EXPECT_EQ(UILanguage::localeFor(false, "GB"), "en_GB");
    EXPECT_EQ(UILanguage::localeFor(false, std::nullopt), "en");
}

TEST(UILanguage, FixedForTheProcess) {
    const bool first = UILanguage::isChinese();
    const std::string locale = UILanguage::locale();
    platform::base::Env::Override lang({{"LANGUAGE", first ? "en" : "zh_CN"}, {"LANG", "ja_JP.UTF-8"}});
    EXPECT_EQ(UILanguage::isChinese(), first);
    EXPECT_EQ(UILanguage::locale(), locale);
}

TEST(ISO, ParsesWithAndWithoutFraction) {
    EXPECT_EQ(ISO::parse("2026-12-15T03:16:55Z"), 1797304615.0);
    ASSERT_TRUE(ISO::parse("2026-12-15T03:16:55.250Z"));
    EXPECT_DOUBLE_EQ(*ISO::parse("2026-12-15T03:16:55.250Z"), 1797304615.25);
    EXPECT_EQ(ISO::parse("2026-12-15T11:16:55+08:00"), 1797304615.0);
    EXPECT_EQ(ISO::parse("15 Dec 2026"), std::nullopt);
    EXPECT_EQ(ISO::parse(""), std::nullopt);
}

TEST(Wordings, StepsAndQueueInBothLanguages) {
    struct Case { std::function<std::string()> make; std::string en, zh; };
    const std::vector<Case> cases = {
        {[] { return stepsText(1, false); }, "1 step", "1 步"},
        {[] { return stepsText(3, false); }, "3 steps", "3 步"},
        {[] { return stepsText(0, false); }, "0 steps", "0 步"},
        {[] { return stepsText(2, true); }, "Step 2", "第 2 步"},
        {[] { return stepsText(12345, true); }, "Step 12345", "第 12345 步"},
        {[] { return queuedLine(1, true); }, "1 operation queued · starts once permissions are granted",
         "1 个操作在排队，授权后开始"},
        {[] { return queuedLine(4, false); }, "4 operations queued", "4 个操作在排队"},
    };
    for (const auto& c : cases) {
        {
            UILanguage::Override en(false);
            EXPECT_EQ(c.make(), c.en);
        }
        {
            UILanguage::Override zh(true);
            EXPECT_EQ(c.make(), c.zh);
        }
    }
}

TEST(Wordings, RelativeTime) {
    const double now = 1797304615.0;
    UILanguage::Override en(false, "US");
    EXPECT_EQ(relativeTime(now - 44, now), "just now");
    EXPECT_EQ(relativeTime(now + 600, now), "just now");  // the future counts as now
    EXPECT_EQ(relativeTime(now - 45, now), "45 sec. ago");
    EXPECT_EQ(relativeTime(now - 300, now), "5 min. ago");
    EXPECT_EQ(relativeTime(now - 3 * 86400, now), "3 days ago");
    UILanguage::Override zh(true, "CN");
    EXPECT_EQ(relativeTime(now - 10, now), "刚刚");
    EXPECT_EQ(relativeTime(now - 7200, now), "2小时前");
}

TEST(AppNames, NamesByBundleIdentifier) {
    testkit::PeerWorld world;  // a fresh name cache
    {
        UILanguage::Override en(false);
        EXPECT_EQ(AppNames::name(std::nullopt), "App");
        EXPECT_EQ(AppNames::name(""), "App");
    }
    {
        UILanguage::Override zh(true);
        EXPECT_EQ(AppNames::name(""), "应用");
    }
    EXPECT_EQ(AppNames::name("com.example.Notes"), "Notes");
    EXPECT_EQ(AppNames::name("..."), "...");
    EXPECT_EQ(AppNames::name("plain"), "plain");

    platform::appkit::Workspace::shared().installApplication("com.todesktop.cursor", "/Applications/Cursor.app");
    platform::appkit::Workspace::shared().installApplication("dev.zed.Zed", "/Applications/Zed Preview.app.app/");
    EXPECT_EQ(AppNames::name("com.todesktop.cursor"), "Cursor");
    EXPECT_EQ(AppNames::name("dev.zed.Zed"), "Zed Preview");
    EXPECT_EQ(AppNames::icon("com.todesktop.cursor"), "/Applications/Cursor.app");
    EXPECT_EQ(AppNames::icon("com.example.Notes"), std::nullopt);

    // A fallback stays cached after the application turns up.
    platform::appkit::Workspace::shared().installApplication("com.example.Notes", "/Applications/Notebook.app");
    EXPECT_EQ(AppNames::name("com.example.Notes"), "Notes");
    for (auto id : {"com.todesktop.cursor", "dev.zed.Zed", "com.example.Notes"})
        platform::appkit::Workspace::shared().uninstallApplication(id);
}

TEST(VondLossyBox, BadElementBecomesEmpty) {
    using platform::base::Json;
    auto decodeInt = [](const Json& j) { return j.at("n").get<int>(); };  // throws on a bad element
    auto details = Json::parse(R"({"a":{"n":1},"b":{"n":"x"},"c":{}})");
    std::map<std::string, int> kept;
    for (auto& [key, value] : details.items()) {
        auto box = VondLossyBox<int>::decode(value, decodeInt);
        if (box.value) kept[key] = *box.value;
    }
    EXPECT_EQ(kept, (std::map<std::string, int>{{"a", 1}}));
}

}  // namespace
}  // namespace mv
