#include <gtest/gtest.h>

#include "MirravelUI/Question/ReplyPreset.hpp"

using namespace mv;

TEST(ReplyPreset, ChineseOnlyForZhCodes) {
    for (const char* code : {"zh", "zh-Hans", "ZH-hant-TW", "Zh_CN"}) EXPECT_EQ(ReplyPreset::text(code), ReplyPreset::zh) << code;
    for (const char* code : {"", "en", "z", "fr-zh", " zh"}) EXPECT_EQ(ReplyPreset::text(code), ReplyPreset::en) << code;
    EXPECT_EQ(ReplyPreset::en, "When you're done, send me the result on my phone with Mirravel's reply_to_phone.");
}
