#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Process.hpp"
#include "platform/services/Archive.hpp"
#include "platform/services/Crypto.hpp"

namespace arc = platform::services::Archive;
namespace b = platform::base;

namespace {

std::string archiveTestDir(const std::string& name) {
    std::string dir = b::Places::userTemp() + "/archive-" + name;
    b::removeTree(dir);
    b::makeDirs(dir + "/out", 0700);
    return dir;
}

// Builds an archive with the package producer of the tests.
bool makeTar(const std::string& dir, const nlohmann::json& members) {
    b::writeAtomic(dir + "/members.json", members.dump());
    platform::loop::ProcessOptions o;
    o.executable = "/usr/bin/node";
    o.args = {std::string(MV_PEERS_DIR) + "/package/make.mjs", "tar", dir + "/members.json", dir + "/a.tar"};
    o.timeLimit = 60;
    return platform::loop::Process::run(o).status == 0;
}

}  // namespace

TEST(Archive, UnpacksFilesAndFoldersHashedAsWritten) {
    auto dir = archiveTestDir("good");
    ASSERT_TRUE(makeTar(dir, nlohmann::json::array({
        {{"name", "./"}, {"type", "dir"}},
        {{"name", "manifest.json"}, {"data", "{}"}},
        {{"name", "clips"}, {"type", "dir"}},
        {{"name", "clips/a.mov"}, {"data", "aaaa"}},
        {{"name", "deep/er/b.bin"}, {"size", 70000}},
        {{"name", std::string(150, 'n')}, {"data", "long"}},
    })));
    arc::Options options;
    int64_t lastProgress = 0;
    options.progress = [&](int64_t bytes) { lastProgress = bytes; };
    auto r = arc::unpack(dir + "/a.tar", dir + "/out", options);
    ASSERT_TRUE(r.ok()) << arc::name(r.refusal) << " " << r.detail;
    ASSERT_EQ(r.members.size(), 5u);
    EXPECT_EQ(r.members[0].path, "manifest.json");
    EXPECT_TRUE(r.members[1].folder);
    EXPECT_EQ(r.members[2].sha256, platform::services::Crypto::sha256Hex("aaaa"));
    EXPECT_EQ(r.members[3].path, "deep/er/b.bin");
    EXPECT_EQ(r.members[3].size, 70000);
    EXPECT_EQ(r.bytes, 2 + 4 + 70000 + 4);
    EXPECT_EQ(lastProgress, r.bytes);
    EXPECT_EQ(b::readFile(dir + "/out/clips/a.mov"), "aaaa");
    EXPECT_EQ(b::mode(dir + "/out/clips/a.mov"), std::optional<mode_t>(0600));
    EXPECT_EQ(b::mode(dir + "/out/deep/er"), std::optional<mode_t>(0700));
    EXPECT_EQ(b::mode(dir + "/out"), std::optional<mode_t>(0700));
    b::removeTree(dir);
}

TEST(Archive, RefusesHostileArchivesAndWritesNothingOutside) {
    using R = arc::Refusal;
    std::string deepName;
    while (deepName.size() < 4088) deepName += "a/";
    deepName += "x";
    struct Case {
        const char* name;
        nlohmann::json members;
        R expected;
        arc::Limits limits{};
    } cases[] = {
        {"../x", nlohmann::json::array({{{"name", "ok"}, {"data", "1"}}, {{"name", "../x"}, {"data", "x"}}}), R::badName},
        {"a/../../x", nlohmann::json::array({{{"name", "a/../../x"}, {"data", "x"}}}), R::badName},
        {"/etc/x", nlohmann::json::array({{{"name", "/etc/x"}, {"data", "x"}}}), R::badName},
        {"symlink then a file through it",
         nlohmann::json::array({{{"name", "l"}, {"type", "symlink"}, {"link", ".."}}, {{"name", "l/x"}, {"data", "x"}}}),
         R::link},
        {"hard link", nlohmann::json::array({{{"name", "h"}, {"type", "hardlink"}, {"link", "/etc/passwd"}}}), R::link},
        {"device", nlohmann::json::array({{{"name", "d"}, {"type", "chardev"}}}), R::special},
        {"fifo", nlohmann::json::array({{{"name", "f"}, {"type", "fifo"}}}), R::special},
        {"10 GB sparse member", nlohmann::json::array({{{"name", "big"}, {"type", "sparse"}}}), R::tooLarge},
        {"10 GB declared, archive ends", nlohmann::json::array({{{"name", "big"}, {"declaredSize", 10737418240LL}}}),
         R::tooLarge},
        {"100,000 members", {{"many", 100000}, {"gzip", true}}, R::tooMany},
        {"100,000 of the archive's own top folder", {{"many", 100000}, {"name", "./"}, {"gzip", true}}, R::tooMany},
        {"past the byte cap", nlohmann::json::array({{{"name", "a"}, {"size", 600}}, {{"name", "b"}, {"size", 600}}}),
         R::tooLarge, arc::Limits{1000, 10}},
        {"the same name twice", nlohmann::json::array({{{"name", "a"}, {"data", "1"}}, {{"name", "a"}, {"data", "2"}}}),
         R::duplicate},
        {"a file where a folder is", nlohmann::json::array({{{"name", "a"}, {"data", "1"}}, {{"name", "a/b"}, {"data", "2"}}}),
         R::duplicate},
        // Written folder by folder it would fit, but its path would be past the system's limit: nothing could
        // list, check or remove it again.
        {"a name that runs past the path limit", nlohmann::json::array({{{"name", deepName}, {"data", "x"}}}), R::badName},
    };
    for (const auto& c : cases) {
        auto dir = archiveTestDir("bad");
        ASSERT_TRUE(makeTar(dir, c.members)) << c.name;
        arc::Options options;
        options.limits = c.limits;
        auto r = arc::unpack(dir + "/a.tar", dir + "/out", options);
        EXPECT_EQ(r.refusal, c.expected) << c.name << ": " << arc::name(r.refusal) << " " << r.detail;
        EXPECT_TRUE(r.members.empty()) << c.name;
        EXPECT_TRUE(b::listDir(dir + "/out").empty()) << c.name << ": the destination is left empty";
        auto beside = b::listDir(dir);
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, (std::vector<std::string>{"a.tar", "members.json", "out"})) << c.name;
        EXPECT_FALSE(b::exists(b::Places::userTemp() + "/x")) << c.name;
    }
    b::removeTree(archiveTestDir("bad"));
}

TEST(Archive, RefusesWhatIsNotAnArchiveOrNotOurFolder) {
    auto dir = archiveTestDir("odd");
    ASSERT_TRUE(makeTar(dir, nlohmann::json::array({{{"name", "a"}, {"size", 5000}}})));
    auto whole = *b::readFile(dir + "/a.tar");
    b::writeAtomic(dir + "/cut.tar", whole.substr(0, 1500));
    b::writeAtomic(dir + "/text.tar", "this is not an archive at all, not even close to one");
    EXPECT_EQ(arc::unpack(dir + "/cut.tar", dir + "/out").refusal, arc::Refusal::unreadable) << "truncated";
    EXPECT_EQ(arc::unpack(dir + "/text.tar", dir + "/out").refusal, arc::Refusal::unreadable);
    EXPECT_EQ(arc::unpack(dir + "/none.tar", dir + "/out").refusal, arc::Refusal::unreadable);
    ::mkfifo((dir + "/fifo.tar").c_str(), 0600);
    EXPECT_EQ(arc::unpack(dir + "/fifo.tar", dir + "/out").refusal, arc::Refusal::unreadable) << "never blocks";
    ::symlink((dir + "/out").c_str(), (dir + "/out-link").c_str());
    EXPECT_EQ(arc::unpack(dir + "/a.tar", dir + "/out-link").refusal, arc::Refusal::badDestination);
    EXPECT_EQ(arc::unpack(dir + "/a.tar", dir + "/missing").refusal, arc::Refusal::badDestination);
    std::atomic<bool> cancel{true};
    arc::Options options;
    options.cancel = &cancel;
    EXPECT_EQ(arc::unpack(dir + "/a.tar", dir + "/out", options).refusal, arc::Refusal::cancelled);
    EXPECT_TRUE(b::listDir(dir + "/out").empty());
    b::removeTree(dir);
}
