#include "MirravelUI/MvLanguage.hpp"

#include <gtest/gtest.h>

#include "platform/base/Env.hpp"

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
    using platform::base::Env;
    struct Case {
        const char* lcAll;
        const char* lang;
        MvLanguage::Value expected;
    };
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", MvLanguage::zh},
        {nullptr, "zh_TW.UTF-8", MvLanguage::zh},
        {nullptr, "zh", MvLanguage::zh},
        {nullptr, "en_GB.UTF-8", MvLanguage::en},
        {nullptr, "ja_JP.UTF-8", MvLanguage::en},
        {nullptr, "C", MvLanguage::en},
        {nullptr, nullptr, MvLanguage::en},
        {"en_US.UTF-8", "zh_CN.UTF-8", MvLanguage::en},  // LC_ALL wins
        {"zh_HK.UTF-8", "en_US.UTF-8", MvLanguage::zh},
    };
    for (const auto& c : cases) {
        Env::Override env({{"LC_ALL", c.lcAll ? std::optional<std::string>(c.lcAll) : std::nullopt},
                           {"LC_MESSAGES", std::nullopt},
                           {"LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt}});
        EXPECT_EQ(MvLanguage::defaultResolver(), c.expected) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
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
