#include "MirravelUI/State/MvLanguage.hpp"

#include <gtest/gtest.h>

#include "platform/base/Locale.hpp"

namespace mv {
namespace {

// Puts back whatever resolver was installed, so tests do not leak their language into each other.
struct ResolverGuard {
    MvLanguage::Resolver saved = MvLanguage::resolver();
    ~ResolverGuard() { MvLanguage::setResolver(saved); }
};

TEST(MvLanguage, PicksTheTextOfItsLanguageWithoutFallback) {
    EXPECT_EQ(MvLanguage(MvLanguage::en).pick("完成", "Done"), "Done");
    EXPECT_EQ(MvLanguage(MvLanguage::zh).pick("完成", "Done"), "完成");
    EXPECT_EQ(MvLanguage(MvLanguage::en).pick("完成", ""), "");
    EXPECT_EQ(MvLanguage(MvLanguage::zh).pick("", "Done"), "");
}

TEST(MvLanguage, LanguageCodeZhAloneGivesChinese) {
    EXPECT_EQ(MvLanguage::fromLanguageCode("zh"), MvLanguage::zh);
    for (const char* code : {"en", "ja", "ZH", "zh-Hans", ""})
        EXPECT_EQ(MvLanguage::fromLanguageCode(code), MvLanguage::en) << code;
    EXPECT_EQ(MvLanguage::fromLanguageCode(std::nullopt), MvLanguage::en);
}

TEST(MvLanguage, DefaultResolverFollowsTheProcessLocale) {
    using platform::base::Locale;
    const std::pair<std::vector<std::string>, MvLanguage::Value> cases[] = {
        {{"zh-Hans-CN"}, MvLanguage::zh}, {{"zh-Hant-TW"}, MvLanguage::zh}, {{"zh"}, MvLanguage::zh},
        {{"en-GB"}, MvLanguage::en},      {{"ja-JP"}, MvLanguage::en},      {{}, MvLanguage::en},
        {{"en-US", "zh-Hans"}, MvLanguage::en},
    };
    for (const auto& [languages, expected] : cases) {
        Locale::Override locale(languages);
        EXPECT_EQ(MvLanguage::defaultResolver(), expected) << (languages.empty() ? "none" : languages[0]);
    }
}

TEST(MvLanguage, CurrentAsksTheInstalledResolverEveryTime) {
    ResolverGuard guard;
    MvLanguage answer = MvLanguage::zh;
    int calls = 0;
    MvLanguage::setResolver([&] {
        ++calls;
        return answer;
    });
    EXPECT_EQ(MvLanguage::current(), MvLanguage::zh);
    answer = MvLanguage::en;
    EXPECT_EQ(MvLanguage::current(), MvLanguage::en);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace mv
