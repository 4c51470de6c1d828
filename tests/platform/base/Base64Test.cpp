#include "platform/base/Base64.hpp"

#include <gtest/gtest.h>

using namespace platform::base;

TEST(Base64, RoundTripsAndDecodesStrictly) {
    for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)})
        EXPECT_EQ(base64Decode(base64Encode(s)), s);
    EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"Zm8=", true},      {"Zg==", true},        {"Zm8", false},     {"Zg=", false},  {"Zm9v\nYmFy", false},
        {"Zm9v YmFy", false}, {"Zm9vYmFy\n", false}, {"Zm-_", false},    {"Z===", false}, {"Zg==Zg==", false},
        {"=Zg=", false},     {"", true},
    };
    for (auto& c : cases) EXPECT_EQ(base64Decode(c.text).has_value(), c.ok) << c.text;
}

TEST(Base64, Hex) {
    EXPECT_EQ(hexEncode(std::string("\x01\xab", 2)), "01ab");
    EXPECT_EQ(hexDecode("01AB"), std::string("\x01\xab", 2));
    EXPECT_FALSE(hexDecode("0"));
    EXPECT_FALSE(hexDecode("0g"));
}
