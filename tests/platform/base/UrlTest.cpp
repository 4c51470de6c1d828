#include "platform/base/Url.hpp"

#include <gtest/gtest.h>

using namespace platform::base;

TEST(Url, ComponentsAsWritten) {
    auto u = Url::parse("HTTPS://user:pw@Example.COM:8443/buddy/a%20b.pack?x=1#frag");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme, "HTTPS");
    EXPECT_EQ(u->user, "user");
    EXPECT_EQ(u->password, "pw");
    EXPECT_EQ(u->host, "Example.COM");
    EXPECT_EQ(u->port(), 8443);
    EXPECT_EQ(u->path, "/buddy/a%20b.pack");
    EXPECT_EQ(u->decodedPath(), "/buddy/a b.pack");
    EXPECT_EQ(u->query, "x=1");
    EXPECT_EQ(u->fragment, "frag");
    EXPECT_EQ(u->toString(), "HTTPS://user:pw@Example.COM:8443/buddy/a%20b.pack?x=1#frag");
}

TEST(Url, EmptyQueryAndFragmentArePresent) {
    auto a = *Url::parse("https://h/p?");
    EXPECT_EQ(a.query, "");
    EXPECT_FALSE(a.fragment);
    auto b = *Url::parse("https://h/p#");
    EXPECT_EQ(b.fragment, "");
    EXPECT_FALSE(b.query);
    auto c = *Url::parse("https://h/p");
    EXPECT_FALSE(c.query || c.fragment || c.portText || c.user);
    EXPECT_EQ(Url::parse("https://h:443/")->port(), 443);
    EXPECT_EQ(Url::parse("https://h:/")->portText, "");
    EXPECT_EQ(Url::parse("https://h/%2e%2e/x")->decodedPath(), "/../x");
}

TEST(Url, WhatFormsAUrl) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"codex://threads/0199-abc", true},
        {"claude://code/continue?session=abc_1", true},
        {"codex://threads/has space", false},
        {"https://h/%zz", false},
        {"https://h/100%", false},
        {"https://[::1]:80/x", true},
        {"https://[::1/x", false},
        {"https://h:8x/", false},
        {"1http://h", false},
        {"relative/path", true},
        {"/abs", true},
        {"", false},
        {"https://h/\xe4\xb8\xad", false},  // raw non-ASCII must be escaped
        {"mailto:a@b.c", true},
    };
    for (auto& c : cases) EXPECT_EQ(Url::isValid(c.text), c.ok) << c.text;
    EXPECT_EQ(percentEncode("a b/中", "/"), "a%20b/%E4%B8%AD");
}
