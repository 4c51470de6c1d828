#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(Places, TheTemporaryFolderIsPrivateToThisUser) {
    testsupport::TempDir d;
    makeDirs(d / "run", 0700);
    makeDirs(d / "cache", 0755);
    Env::Override o({{"HOME", d.path}, {"MIRRAVEL_TMPDIR", std::nullopt}, {"XDG_RUNTIME_DIR", d / "run"},
                     {"XDG_CACHE_HOME", d / "cache"}});
    // The runtime folder first, made 0700.
    EXPECT_EQ(Places::userTemp(), d / "run/mirravel-tmp");
    EXPECT_EQ(stat(d / "run/mirravel-tmp").mode, 0700u);
    // A looser folder of our own is tightened.
    ::chmod((d / "run/mirravel-tmp").c_str(), 0777);
    EXPECT_EQ(Places::userTemp(), d / "run/mirravel-tmp");
    EXPECT_EQ(stat(d / "run/mirravel-tmp").mode, 0700u);
    // A link standing at the name (someone prepared it) is never used: a fresh folder of our own instead.
    removeTree(d / "run/mirravel-tmp");
    makeDirs(d / "elsewhere", 0777);
    ASSERT_EQ(::symlink((d / "elsewhere").c_str(), (d / "run/mirravel-tmp").c_str()), 0);
    std::string t = Places::userTemp();
    EXPECT_NE(t, d / "run/mirravel-tmp");
    EXPECT_EQ(t, d / "cache/mirravel/tmp");
    ASSERT_EQ(::symlink((d / "elsewhere").c_str(), (d / "cache/mirravel/tmp2").c_str()), 0);
    removeTree(d / "cache/mirravel/tmp");
    ASSERT_EQ(::rename((d / "cache/mirravel/tmp2").c_str(), (d / "cache/mirravel/tmp").c_str()), 0);
    t = Places::userTemp();
    EXPECT_EQ(t.rfind(d / "cache/mirravel-", 0), 0u) << t;
    EXPECT_EQ(stat(t).mode, 0700u);
    EXPECT_EQ(Places::userTemp(), t) << "one fresh folder per process";
    // Without a runtime folder, the caches.
    Env::Override noRun({{"XDG_RUNTIME_DIR", std::nullopt}});
    EXPECT_EQ(Places::userCaches(), d / "cache");
    EXPECT_EQ(stat(d / "cache").mode, 0700u);
}

TEST(Error, PosixErrors) {
    auto e = Error::posix(ENOENT, "open x");
    EXPECT_EQ(e.domain, "posix");
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(e.description, "open x: No such file or directory");
}
