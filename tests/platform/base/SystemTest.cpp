#include <gtest/gtest.h>

#include "platform/base/Env.hpp"
#include "platform/base/Error.hpp"
#include "platform/base/Identity.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/UniformType.hpp"
#include "tests/platform/base/TempDir.hpp"

using namespace platform::base;

TEST(UniformType, ExtensionsConformanceAndMime) {
    auto png = UniformType::fromExtension("PNG");
    EXPECT_EQ(png.identifier, "public.png");
    EXPECT_TRUE(png.isImage());
    EXPECT_TRUE(png.isData());
    EXPECT_EQ(png.preferredMIMEType(), "image/png");
    auto json = UniformType::fromPath("/x/a.json");
    EXPECT_FALSE(json.isImage());
    EXPECT_TRUE(json.conformsTo("public.text"));
    auto odd = UniformType::fromExtension("qqq");
    EXPECT_TRUE(odd.isData());
    EXPECT_FALSE(odd.isImage());
    EXPECT_EQ(odd.preferredMIMEType(), "application/octet-stream");
    EXPECT_EQ(UniformType::fromMIMEType("image/jpeg")->preferredExtension(), "jpg");
    EXPECT_TRUE(UniformType{kTypeUTF8PlainText}.conformsTo(kTypePlainText));
    EXPECT_EQ(UniformType::fromExtension("jpeg").iconSymbol(), "photo");
}

TEST(Identity, NamesAndGivenNameHeuristic) {
    EXPECT_FALSE(Identity::loginName().empty());
    EXPECT_FALSE(Identity::hostName().empty());
    EXPECT_EQ(Identity::givenName("Ada Lovelace"), "Ada");
    EXPECT_EQ(Identity::givenName("Lovelace, Ada"), "Ada");
    EXPECT_EQ(Identity::givenName("  "), std::nullopt);
    EXPECT_EQ(Identity::givenName("王小明"), "王小明");
    Env::Override o("MIRRAVEL_HOST_NAME", "Studio Mac");
    EXPECT_EQ(Identity::hostLocalizedName(), "Studio Mac");
}

TEST(OsVersion, SettingChosenByTests) {
    EXPECT_EQ(OsVersion::parse("14.2"), (OsVersion{14, 2, 0}));
    EXPECT_EQ(OsVersion::parse("15.1.1"), (OsVersion{15, 1, 1}));
    EXPECT_FALSE(OsVersion::parse("x"));
    EXPECT_FALSE(OsVersion::parse("1.2.3.4"));
    {
        Env::Override o("MIRRAVEL_OS_VERSION", "14.1");
        EXPECT_FALSE(OsVersion::current().atLeast(14, 2));
        EXPECT_TRUE(OsVersion::current().atLeast(14));
    }
    OsVersion::setForTesting(OsVersion{26, 0, 0});
    EXPECT_TRUE(OsVersion::current().atLeast(26));
    OsVersion::setForTesting(std::nullopt);
}

TEST(Places, FollowTheEnvironment) {
    testsupport::TempDir d;
    Env::Override o({{"HOME", d.path}, {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_DATA_HOME", "relative"},
                     {"MIRRAVEL_GROUPS_DIR", std::nullopt}, {"MIRRAVEL_TMPDIR", d / "tmp"},
                     {"MIRRAVEL_USER_APPLICATIONS_DIR", std::nullopt}});
    EXPECT_EQ(Places::home(), d.path);
    EXPECT_EQ(Places::configHome(), d / ".config");
    EXPECT_EQ(Places::groupContainer("G.app"), d / ".local/share/mirravel/groups/G.app");
    EXPECT_EQ(Places::userTemp(), d / "tmp");
    EXPECT_EQ(stat(d / "tmp").mode, 0700u);
    EXPECT_EQ(Places::userApplications(), d / "Applications");
}

TEST(Error, PosixErrors) {
    auto e = Error::posix(ENOENT, "open x");
    EXPECT_EQ(e.domain, "posix");
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(e.description, "open x: No such file or directory");
}
