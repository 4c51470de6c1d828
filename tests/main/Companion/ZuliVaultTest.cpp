#include <gtest/gtest.h>
#include <unistd.h>

#include "main/Companion/ZuliPackage.hpp"
#include "main/Companion/ZuliVault.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/Crypto.hpp"
#include "tests/main/Companion/ZuliFixtures.hpp"

namespace b = platform::base;
namespace V = mv::ZuliVault;
using nlohmann::json;

namespace {

struct VaultPlaces {
    std::string top, work, dir, root;
    explicit VaultPlaces(const std::string& name) {
        top = b::Places::userTemp() + "/vault-" + name;
        b::removeTree(top);
        work = top + "/work";
        dir = top + "/support/buddy/zuli";
        root = top + "/caches/zuli-open/" + std::to_string(::getpid());
        b::makeDirs(work, 0700);
    }
    ~VaultPlaces() { b::removeTree(top); }
    // Every file below the tree, except in the producer's own folder.
    std::vector<std::string> outsideWork() const {
        std::vector<std::string> out;
        for (const auto& e : b::walkTree(top))
            if (e.relativePath.rfind("work", 0) != 0 && !e.info.isDir) out.push_back(e.relativePath);
        return out;
    }
};

std::string codeOf(const V::Outcome<std::string>& o) {
    if (auto* f = std::get_if<V::Failure>(&o)) return f->code.empty() ? "(file system)" : f->code;
    return "ok";
}

}  // namespace

TEST(ZuliVault, PackURLTable) {
    std::set<std::string> hosts{"packages.mirravel.test"};
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://PACKAGES.Mirravel.TEST/buddy/zuli-1.pack", true},
        {"https://packages.mirravel.test/buddy/a/b.pack", true},
        {"HTTPS://packages.mirravel.test/buddy/zuli-1.pack", false},
        {"http://packages.mirravel.test/buddy/zuli-1.pack", false},
        {"https://packages.mirravel.test:443/buddy/zuli-1.pack", false},
        {"https://packages.mirravel.test/buddy/zuli-1.pack?", false},
        {"https://packages.mirravel.test/buddy/zuli-1.pack#", false},
        {"https://packages.mirravel.test/buddy/zuli-1.pack?a=1", false},
        {"https://me@packages.mirravel.test/buddy/zuli-1.pack", false},
        {"https://me:pw@packages.mirravel.test/buddy/zuli-1.pack", false},
        {"https://packages.mirravel.test/other/zuli-1.pack", false},
        {"https://packages.mirravel.test/buddy/../etc/passwd", false},
        {"https://packages.mirravel.test/buddy/%2e%2e/etc/passwd", false},
        {"https://packages.mirravel.test/buddy/zuli..pack", false},
        {"https://packages.mirravel.test/%62uddy/zuli-1.pack", true},
        {"https://evil.test/buddy/zuli-1.pack", false},
        {"https://packages.mirravel.test.evil.test/buddy/zuli-1.pack", false},
        {"https://packages.mirravel.test/buddy/a b.pack", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(V::packURL(c.url, hosts).has_value(), c.ok) << c.url;
}

TEST(ZuliVault, VersionsAndDescriptors) {
    EXPECT_TRUE(V::validVersion("a"));
    EXPECT_TRUE(V::validVersion(std::string(32, '7')));
    for (std::string bad : {std::string(33, '7'), std::string(".1"), std::string("-1"), std::string("1_2"),
                            std::string("1/2"), std::string("")})
        EXPECT_FALSE(V::validVersion(bad)) << bad;
    EXPECT_FALSE(V::Descriptor::decode(*b::parse(R"({"version":"1","url":"u","sha256":"s"})")));
    EXPECT_FALSE(V::Descriptor::decode(*b::parse(R"({"version":1,"url":"u","sha256":"s","key":"k"})")));
    EXPECT_TRUE(V::Descriptor::decode(*b::parse(R"({"version":"1","url":"u","sha256":"s","key":"k"})")));
}

TEST(ZuliVault, InstallsAGoodPackageAndKeepsOnePack) {
    VaultPlaces p("good");
    auto first = mv::testkit::makePose(p.work + "/one", {{"version", "1.4.1"}});
    auto second = mv::testkit::makePose(p.work + "/two", {{"version", "1.4.2"}});
    ASSERT_TRUE(first.ok && second.ok);
    auto upper = first.descriptor;
    for (auto& c : upper.sha256) c = static_cast<char>(std::toupper(c));
    auto one = V::install(first.pack, upper, p.dir, p.root);
    ASSERT_EQ(codeOf(one), "ok") << "an upper-case digest installs";
    auto folder = std::get<std::string>(one);
    EXPECT_TRUE(V::intact(folder));
    auto package = mv::ZuliPackage::load(folder, true);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->hubs.size(), 3u);
    EXPECT_EQ(package->url("rest", "build"), folder + "/clips/rest.mov");
    EXPECT_EQ(b::mode(folder), std::optional<mode_t>(0700));
    EXPECT_EQ(b::mode(p.dir), std::optional<mode_t>(0700));
    EXPECT_EQ(V::installedSHA256("1.4.1", p.dir), first.descriptor.sha256);
    EXPECT_FALSE(b::exists(first.pack)) << "the download was moved into place";
    // What verification loaded on its worker is kept for the main thread, which never parses the manifest (or
    // decodes the rest pose) again: a manifest changed afterwards is not read.
    b::writeAtomic(folder + "/manifest.json", "{}");
    EXPECT_EQ(V::verifiedPackage(folder), package);
    EXPECT_TRUE(V::intact(folder));
    V::removeOpened(folder);
    EXPECT_FALSE(V::verifiedPackage(folder)) << "forgotten with its folder";

    auto two = V::install(second.pack, second.descriptor, p.dir, p.root);
    ASSERT_EQ(codeOf(two), "ok");
    auto names = b::listDir(p.dir);
    EXPECT_EQ(names, std::vector<std::string>{"1.4.2.pack"});
    for (const auto& n : b::listDir(p.root)) EXPECT_EQ(n.size(), 36u) << "only opened folders, no archive left: " << n;

    b::remove(std::get<std::string>(two) + "/clips/work.mov");
    EXPECT_FALSE(V::intact(std::get<std::string>(two)));
}

TEST(ZuliVault, RefusesEveryBadPackageWithItsCodeAndLeavesNothingBehind) {
    VaultPlaces p("bad");
    auto otherKey = b::base64Encode(platform::services::Crypto::randomBytes(32));
    auto shortKey = b::base64Encode(platform::services::Crypto::randomBytes(16));
    struct Case {
        const char* name;
        json recipe;
        std::string expected;
        std::function<void(V::Descriptor&)> alter = {};
    } cases[] = {
        {"truncated", {{"truncate", 20}}, "decrypt_failed"},
        {"27 bytes", {{"truncate", 27}}, "decrypt_failed"},
        {"a wrong tag", {{"flipLast", true}}, "decrypt_failed"},
        {"a wrong key", json::object(), "decrypt_failed", [&](V::Descriptor& d) { d.key = otherKey; }},
        {"a key of 16 bytes", json::object(), "bad_key", [&](V::Descriptor& d) { d.key = shortKey; }},
        {"a key that is not base64", json::object(), "bad_descriptor", [](V::Descriptor& d) { d.key += "\n"; }},
        {"a bad version", json::object(), "bad_descriptor", [](V::Descriptor& d) { d.version = "-1"; }},
        {"another digest", json::object(), "sha256_mismatch", [](V::Descriptor& d) { d.sha256 = std::string(64, 'a'); }},
        {"another version in the associated data", {{"aadVersion", "9.9.9"}}, "decrypt_failed"},
        {"a manifest of wrong types", {{"manifest", {{"clips", json::array()}}}}, "verify_failed"},
        {"a manifest that is not JSON", {{"manifestText", "{\"clips\":"}}, "verify_failed"},
        {"a manifest that is an array", {{"manifestText", "[]"}}, "verify_failed"},
        {"a clip that is text", {{"manifest", {{"clips", {{"rest", "clips/rest.mov"}}}}}}, "verify_failed"},
        {"a hub named by a number", {{"manifest", {{"semantics", {{"hub", {{"rest", 1}}}}}}}}, "verify_failed"},
        {"a digest that is a number", {{"manifest", {{"files", {{"clips/rest.mov", 5}}}}}}, "verify_failed"},
        {"no file list", {{"manifest", {{"files", nullptr}}}}, "verify_failed"},
        {"a clip that is missing", {{"omit", {"clips/rest.mov"}}}, "verify_failed"},
        {"a hub movie outside the package",
         {{"manifest", {{"clips", {{"rest", {{"video", {{"mov", "../../../etc/hostname"}}}}}}}}}}, "verify_failed"},
        {"a hub movie by an absolute name",
         {{"manifest", {{"clips", {{"rest", {{"video", {{"mov", "/etc/hostname"}}}}}}}}}}, "verify_failed"},
        {"a digest made wrong", {{"tamperDigest", {"clips/doze.mov"}}}, "verify_failed"},
        {"upper-case digests", {{"manifest", {{"files", {{"clips/rest.mov",
            "ABCDEF0000000000000000000000000000000000000000000000000000000000"}}}}}}, "verify_failed"},
        {"files lists the manifest", {{"listExtra", {{"manifest.json", std::string(64, '0')}}}}, "verify_failed"},
        {"a file the list does not hold", {{"extraMembers", {{{"name", "stray.bin"}, {"data", "x"}}}}}, "verify_failed"},
        {"a symbolic link", {{"extraMembers", {{{"name", "l"}, {"type", "symlink"}, {"link", "/etc"}}}}}, "verify_failed"},
        {"a symlink then a file through it",
         {{"extraMembers", {{{"name", "l"}, {"type", "symlink"}, {"link", "../../.."}}, {{"name", "l/x"}, {"data", "x"}}}}},
         "verify_failed"},
        {"a hard link", {{"extraMembers", {{{"name", "h"}, {"type", "hardlink"}, {"link", "/etc/passwd"}}}}}, "verify_failed"},
        {"a device", {{"extraMembers", {{{"name", "d"}, {"type", "chardev"}}}}}, "verify_failed"},
        {"../x", {{"extraMembers", {{{"name", "../x"}, {"data", "x"}}}}}, "unpack_failed"},
        {"/etc/x", {{"extraMembers", {{{"name", "/etc/x"}, {"data", "x"}}}}}, "unpack_failed"},
        {"a 10 GB sparse member", {{"extraMembers", {{{"name", "big"}, {"type", "sparse"}}}}}, "unpack_failed"},
        {"100,000 members", {{"extraMembers", {{{"name", "m"}, {"type", "many"}, {"count", 100000}}}}, {"gzip", true}},
         "unpack_failed"},
    };
    int n = 0;
    for (auto& c : cases) {
        auto fixture = mv::testkit::makePose(p.work + "/" + std::to_string(n++), c.recipe);
        ASSERT_TRUE(fixture.ok) << c.name;
        if (c.alter) c.alter(fixture.descriptor);
        auto out = V::install(fixture.pack, fixture.descriptor, p.dir, p.root);
        EXPECT_EQ(codeOf(out), c.expected) << c.name;
        EXPECT_TRUE(b::listDir(p.dir).empty()) << c.name << ": nothing installed";
        EXPECT_TRUE(b::listDir(p.root).empty()) << c.name << ": no opened folder or archive left";
        auto outside = p.outsideWork();
        EXPECT_TRUE(outside.empty()) << c.name << ": " << (outside.empty() ? "" : outside.front());
    }
    EXPECT_FALSE(b::exists(b::Places::userTemp() + "/x"));
}

TEST(ZuliVault, StateFileSweepAndDiagnosticsLine) {
    VaultPlaces p("state");
    V::setOpened(std::nullopt);
    EXPECT_EQ(V::diagnosticsLine(p.dir), "zuli package: none installed, stills; never checked");
    V::State s;
    s.version = "1.4.2";
    s.installedAt = 1797292800;
    s.checkedAt = 1797296400;
    s.result = "ok";
    V::writeState(s, p.dir);
    EXPECT_EQ(b::readFile(p.dir + "/state.json"),
              R"({"checkedAt":"2026-12-15T01:00:00Z","installedAt":"2026-12-15T00:00:00Z","result":"ok","version":"1.4.2"})");
    EXPECT_EQ(V::readState(p.dir), s);
    V::setOpened(p.root + "/x");
    EXPECT_EQ(V::diagnosticsLine(p.dir),
              "zuli package: 1.4.2 installed 2026-12-15T00:00:00Z, moving; last check 2026-12-15T01:00:00Z ok");
    V::setOpened(std::nullopt);
    b::writeAtomic(p.dir + "/state.json", R"({"version": 3})");
    EXPECT_EQ(V::readState(p.dir), std::nullopt) << "a wrong type";

    std::string base = p.top + "/open";
    // Leading zeros read as the same number, however many; past 32 bits is no process.
    for (const char* name : {"100", "+100", "00000000100", "+0000000000000100", "200", "0", "-5", "-100", "12ab",
                             "99999999999", "2147483648", "000002147483648", "-2147483648", "other", "+", ""})
        if (*name) b::makeDirs(base + "/" + name, 0700);
    V::sweep(base, [](int pid) { return pid == 100; });
    auto left = b::listDir(base);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"+0000000000000100", "+100", "00000000100", "100"}))
        << "only positive ids of live processes stay";
    b::makeDirs(base + "/1", 0700);
    V::sweep(base);
    EXPECT_TRUE(b::exists(base + "/1")) << "init belongs to another user: kept";
    // With the real test of a process: 0 and negative numbers name process groups (signal 0 to them
    // succeeds), so they are no process's folder and go.
    b::removeTree(base);
    std::string mine = "+" + std::to_string(::getpid());
    for (std::string name : {std::string("0"), std::string("+0"), std::string("-1"), "-" + std::to_string(::getpgrp()), mine})
        b::makeDirs(base + "/" + name, 0700);
    V::sweep(base);
    EXPECT_EQ(b::listDir(base), std::vector<std::string>{mine}) << "a running process's id with a plus sign stays";
}

TEST(ZuliVault, WhatKilledDownloadsAndInstallsLeftIsSweptWhatIsHeldStays) {
    VaultPlaces p("leftovers");
    std::string in = V::incomingFolder(p.dir);
    b::makeDirs(in, 0700);
    for (const char* name : {".package-a.part-0011aa", "package-b", ".package-held.part-22bb", "package-held", "package"})
        b::writeAtomic(in + "/" + name, "bytes");
    b::writeAtomic(p.dir + "/.1.0.0.pack-5d3c0e1a-8d52-4f4e-9a43-2a9b1f0c7e11", "staged");
    b::writeAtomic(p.dir + "/1.0.0.pack", "sealed");
    V::writeState(V::State{"1.0.0", 1.0, 1.0, "ok"}, p.dir);
    V::holdIncoming("package-held");
    V::sweepLeftovers(p.dir);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(b::listDir(in)), (std::vector<std::string>{".package-held.part-22bb", "package-held"}))
        << "a download this process is using stays, with its part file";
    EXPECT_EQ(sorted(b::listDir(p.dir)), (std::vector<std::string>{".incoming", "1.0.0.pack", "state.json"}));
    V::releaseIncoming("package-held");
    V::sweepLeftovers(p.dir);
    EXPECT_TRUE(b::listDir(in).empty());
    V::sweepLeftovers(p.top + "/nowhere");   // nothing there: nothing to do
}
