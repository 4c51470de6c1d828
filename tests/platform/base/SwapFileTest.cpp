#include "platform/base/SwapFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.hpp"
#include "tests/platform/base/TempDir.hpp"

using namespace platform::base;
using testsupport::TempDir;

namespace {

int64_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_ino) : -1;
}

}  // namespace

TEST(SwapFile, RewritesByTradingPlacesWithTheSpare) {
    TempDir d;
    const std::string path = d / "vond.json", spare = d / ".vond.json.spare";
    mode_t old = ::umask(077);
    ASSERT_TRUE(writeBySwap(path, "first version", ".vond.json.spare", 0644));
    ::umask(old);
    EXPECT_EQ(readFile(path), "first version");
    EXPECT_EQ(stat(path).mode, 0644u);
    const int64_t first = inodeOf(path);

    // A reader that opened the file before a write reads the whole file it opened.
    int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writeBySwap(path, "second, a longer version", ".vond.json.spare", 0644));
    char buf[64] = {};
    EXPECT_EQ(std::string(buf, static_cast<size_t>(::pread(reader, buf, sizeof buf, 0))), "first version");
    ::close(reader);
    EXPECT_EQ(readFile(path), "second, a longer version");
    EXPECT_EQ(readFile(spare), "first version") << "the spare holds the version before";
    const int64_t second = inodeOf(path);

    // Later writes take the two files in turn, each cut to its own length: no file is made or removed.
    ASSERT_TRUE(writeBySwap(path, "3rd", ".vond.json.spare", 0644));
    EXPECT_EQ(readFile(path), "3rd");
    EXPECT_EQ(inodeOf(path), first);
    ASSERT_TRUE(writeBySwap(path, "4", ".vond.json.spare", 0600));
    EXPECT_EQ(readFile(path), "4");
    EXPECT_EQ(inodeOf(path), second);
    EXPECT_EQ(stat(path).mode, 0600u);
    EXPECT_EQ(listDir(d.path), (std::vector<std::string>{".vond.json.spare", "vond.json"}));

    Error e;
    EXPECT_FALSE(writeBySwap(d / "no/such/folder/f", "x", ".f.spare", 0600, &e));
    EXPECT_NE(e.code, 0);
}

TEST(SwapFile, AReaderHoldingAVersionPastTheNextWritesKeepsItWhole) {
    TempDir d;
    const std::string path = d / "vond.json";
    ASSERT_TRUE(writeBySwap(path, "first version", ".vond.json.spare", 0600));
    ASSERT_TRUE(writeBySwap(path, "second", ".vond.json.spare", 0600));
    // Opened now, held while the next two writes come: the second of them would reuse this very file.
    int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const int64_t held = inodeOf(path);
    ASSERT_TRUE(writeBySwap(path, "third, the longest of them all", ".vond.json.spare", 0600));
    ASSERT_TRUE(writeBySwap(path, "4th", ".vond.json.spare", 0600));
    char buf[64] = {};
    EXPECT_EQ(std::string(buf, static_cast<size_t>(::pread(reader, buf, sizeof buf, 0))), "second");
    ::close(reader);
    EXPECT_EQ(readFile(path), "4th");
    EXPECT_NE(inodeOf(path), held);
    // Once no one holds them, the two files trade places again.
    const int64_t now = inodeOf(path), spare = inodeOf(d / ".vond.json.spare");
    ASSERT_TRUE(writeBySwap(path, "5th", ".vond.json.spare", 0600));
    EXPECT_EQ(inodeOf(path), spare);
    EXPECT_EQ(inodeOf(d / ".vond.json.spare"), now);
    EXPECT_EQ(listDir(d.path), (std::vector<std::string>{".vond.json.spare", "vond.json"}));
}

TEST(SwapFile, NeverWritesThroughASpareThatIsNotItsOwn) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> place;   // puts something in the spare's place
    };
    const std::vector<Case> cases = {
        {"a link to another file", [](const TempDir& d) { ASSERT_EQ(::symlink((d / "other").c_str(), (d / ".f.spare").c_str()), 0); }},
        {"a second name of another file", [](const TempDir& d) { ASSERT_EQ(::link((d / "other").c_str(), (d / ".f.spare").c_str()), 0); }},
        {"a pipe", [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / ".f.spare").c_str(), 0600), 0); }},
        {"a folder with an entry", [](const TempDir& d) {
             ASSERT_TRUE(makeDirs(d / ".f.spare"));
             ASSERT_TRUE(writeAtomic(d / ".f.spare/kept", "kept"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        ASSERT_TRUE(writeAtomic(d / "other", "someone else's"));
        ASSERT_TRUE(writeAtomic(d / "f", "old"));
        c.place(d);
        ASSERT_TRUE(writeBySwap(d / "f", "new", ".f.spare", 0600));
        EXPECT_EQ(readFile(d / "f"), "new");
        ASSERT_TRUE(writeBySwap(d / "f", "newer", ".f.spare", 0600));
        EXPECT_EQ(readFile(d / "f"), "newer");
        EXPECT_EQ(readFile(d / "other"), "someone else's");
        if (isDir(d / ".f.spare")) EXPECT_EQ(readFile(d / ".f.spare/kept"), "kept");
    }
}

TEST(SwapFile, TakesNoFolderOrLinkAtThePathInAsTheSpare) {
    TempDir d;
    ASSERT_TRUE(makeDirs(d / "busy/inner"));
    Error e;
    EXPECT_FALSE(writeBySwap(d / "busy", "x", ".busy.spare", 0600, &e));
    EXPECT_NE(e.code, 0);
    EXPECT_TRUE(isDir(d / "busy/inner"));
    EXPECT_FALSE(exists(d / ".busy.spare"));

    // A link at the path is replaced, as a rename over it would: what it points to stays as it was.
    ASSERT_TRUE(writeAtomic(d / "target", "target"));
    ASSERT_EQ(::symlink((d / "target").c_str(), (d / "f").c_str()), 0);
    ASSERT_TRUE(writeBySwap(d / "f", "mine", ".f.spare", 0600));
    EXPECT_FALSE(lstat(d / "f").isSymlink);
    EXPECT_EQ(readFile(d / "f"), "mine");
    EXPECT_EQ(readFile(d / "target"), "target");
    ASSERT_TRUE(writeBySwap(d / "f", "mine again", ".f.spare", 0600));
    EXPECT_EQ(readFile(d / "target"), "target");
}
