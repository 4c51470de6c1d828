#include <gtest/gtest.h>

#include <set>

#include "platform/base/Env.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Uuid.hpp"

using namespace platform::base;

TEST(Env, ReadsAfreshAndOverrides) {
    ::setenv("MV_BASE_TEST_VAR", "one", 1);
    EXPECT_EQ(Env::get("MV_BASE_TEST_VAR"), "one");
    ::setenv("MV_BASE_TEST_VAR", "two", 1);
    EXPECT_EQ(Env::get("MV_BASE_TEST_VAR"), "two");  // never cached
    {
        Env::Override o("MV_BASE_TEST_VAR", "three");
        EXPECT_EQ(Env::get("MV_BASE_TEST_VAR"), "three");
        EXPECT_EQ(Env::all().at("MV_BASE_TEST_VAR"), "three");
        {
            Env::Override hide("MV_BASE_TEST_VAR", std::nullopt);
            EXPECT_EQ(Env::get("MV_BASE_TEST_VAR"), std::nullopt);
            EXPECT_EQ(Env::all().count("MV_BASE_TEST_VAR"), 0u);
        }
        EXPECT_EQ(Env::get("MV_BASE_TEST_VAR"), "three");
    }
    EXPECT_EQ(Env::get("MV_BASE_TEST_VAR"), "two");
    ::unsetenv("MV_BASE_TEST_VAR");
    EXPECT_EQ(Env::get("MV_BASE_TEST_VAR", "fallback"), "fallback");
}

TEST(Env, IsolatedEnvironmentAndPrefixes) {
    Env::Override o({{"MIRRAVEL_A", "1"}, {"TOVASK_B", "2"}, {"PATH", "/bin::/usr/bin"}, {"EMPTY", ""}}, true);
    EXPECT_EQ(Env::get("HOME"), std::nullopt);
    EXPECT_EQ(Env::all().size(), 4u);
    EXPECT_EQ(Env::withPrefix("MIRRAVEL_"), (std::map<std::string, std::string>{{"MIRRAVEL_A", "1"}}));
    EXPECT_EQ(Env::path(), (std::vector<std::string>{"/bin", "/usr/bin"}));
    EXPECT_EQ(Env::get("EMPTY"), "");
    EXPECT_EQ(Env::nonEmpty("EMPTY"), std::nullopt);
    o.set("MIRRAVEL_A", "changed");
    EXPECT_EQ(Env::get("MIRRAVEL_A"), "changed");
    EXPECT_FALSE(Env::launch().empty());
}

TEST(Uuid, UpperCaseVersion4AndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto u = Uuid::make();
        ASSERT_TRUE(Uuid::isValid(u)) << u;
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos);
        for (char c : u) EXPECT_FALSE(c >= 'a' && c <= 'z');
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(Uuid::isValid(Uuid::makeLower()));
    EXPECT_FALSE(Uuid::isValid("1B4E28BA-2FA1-41D2-883F-0016D3CCA42"));
    EXPECT_FALSE(Uuid::isValid("1B4E28BA_2FA1-41D2-883F-0016D3CCA427"));
}

TEST(Log, OneLinePerCall) {
    Log::Capture capture;
    Log::line("login", "could not register\nsecond line");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"login: could not register second line"});
    EXPECT_TRUE(capture.contains("register"));
}
