#include "platform/base/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/Log.hpp"
#include "tests/platform/base/TempDir.hpp"

using namespace platform::base;
using testsupport::TempDir;

// The synced and the unsynced write alike.
TEST(Files, AtomicWriteSetsExactModeAndLeavesNoTemporary) {
    using Write = bool (*)(const std::string&, std::string_view, mode_t, Error*);
    const Write writes[] = {[](const std::string& p, std::string_view b, mode_t m, Error* e) { return writeAtomic(p, b, m, e); },
                            &writeAtomicUnsynced};
    for (Write write : writes) {
        TempDir d;
        mode_t old = ::umask(077);
        EXPECT_TRUE(write(d / "a.json", "{}", 0644, nullptr));
        ::umask(old);
        EXPECT_EQ(readFile(d / "a.json"), "{}");
        EXPECT_EQ(stat(d / "a.json").mode, 0644u);
        EXPECT_TRUE(write(d / "a.json", "second", 0600, nullptr));
        EXPECT_EQ(readFile(d / "a.json"), "second");
        EXPECT_EQ(stat(d / "a.json").mode, 0600u);
        EXPECT_EQ(listDir(d.path), std::vector<std::string>{"a.json"});
        Error e;
        EXPECT_FALSE(write(d / "no/such/folder/f", "x", 0600, &e));
        EXPECT_NE(e.code, 0);
    }
}

TEST(Files, AtomicWriteWithNamedTemporaryAndFailureCleansUp) {
    TempDir d;
    EXPECT_TRUE(writeAtomic(d / "cfg.json", "x", 0600, nullptr, ".cfg.ABC.tmp"));
    EXPECT_EQ(listDir(d.path), std::vector<std::string>{"cfg.json"});
    // A folder in the way makes the rename fail: the error is reported and the temporary removed.
    ASSERT_TRUE(makeDirs(d / "busy/inner"));
    Error e;
    EXPECT_FALSE(writeAtomic(d / "busy", "x", 0600, &e));
    EXPECT_EQ(e.domain, "posix");
    EXPECT_NE(e.code, 0);
    EXPECT_EQ(listDir(d.path), (std::vector<std::string>{"busy", "cfg.json"}));
    EXPECT_FALSE(writeAtomic(d / "no/such/folder/f", "x"));
}

TEST(Files, ReadersNeverSeeHalfAFile) {
    TempDir d;
    std::string small(10, 'a'), big(1 << 20, 'b');
    ASSERT_TRUE(writeAtomic(d / "f", small));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            auto r = readFile(d / "f");
            if (!r || (*r != small && *r != big)) ++bad;
        }
    });
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(writeAtomic(d / "f", i % 2 ? small : big));
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

TEST(Files, ModificationTimeToTheNanosecond) {
    TempDir d;
    ASSERT_TRUE(writeAtomic(d / "f", "x"));
    const int64_t t = 1797304615LL * 1000000000LL + 123456789;
    ASSERT_TRUE(setMTime(d / "f", t));
    auto info = stat(d / "f");
    EXPECT_EQ(info.mtimeNs, t);
    EXPECT_NEAR(info.mtime(), 1797304615.123456789, 1e-6);
    ASSERT_TRUE(setMTime(d / "f", 5.1));
    EXPECT_EQ(stat(d / "f").mtimeNs, 5100000000LL);
    EXPECT_NE(info.inode, 0u);
    if (info.birthNs) EXPECT_GT(*info.birthNs, 0);
}

TEST(Files, KindsLinksAndMissing) {
    TempDir d;
    ASSERT_TRUE(writeAtomic(d / "f", "abc", 0755));
    ASSERT_EQ(::symlink((d / "f").c_str(), (d / "link").c_str()), 0);
    ASSERT_EQ(::symlink((d / "gone").c_str(), (d / "dangling").c_str()), 0);
    auto f = stat(d / "f");
    EXPECT_TRUE(f.exists && f.isRegular && f.isExecutable && !f.isDir);
    EXPECT_EQ(f.size, 3);
    EXPECT_TRUE(stat(d / "link").isRegular);
    EXPECT_TRUE(lstat(d / "link").isSymlink);
    EXPECT_FALSE(exists(d / "dangling"));
    EXPECT_TRUE(lstat(d / "dangling").exists);
    EXPECT_TRUE(isExecutable(d / "f"));
    EXPECT_FALSE(isExecutable(d.path));
    EXPECT_FALSE(stat(d / "none").exists);
    EXPECT_FALSE(readFile(d / "none"));
    EXPECT_FALSE(readFile(d.path));
    EXPECT_TRUE(listDir(d / "none").empty());
}

// A FIFO where a file should be reads as none at once; a writer that never comes must not hang the reader.
TEST(Files, AFifoReadsAsNoneWithoutWaitingForAWriter) {
    struct Reader {
        const char* name;
        std::function<std::optional<std::string>(const std::string&)> read;
    };
    const Reader readers[] = {
        {"readFile", [](const std::string& p) { return readFile(p); }},
        {"readRange", [](const std::string& p) { return readRange(p, 0, 4096); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        TempDir d;
        const std::string fifo = d / "status.json";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Should the read block, a late writer ends it, so the test fails instead of hanging.
        std::atomic<bool> done{false};
        std::thread rescue([&] {
            for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done) return;
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) { (void)!::write(fd, "{}", 2); ::close(fd); }
        });
        auto started = std::chrono::steady_clock::now();
        auto text = r.read(fifo);
        auto took = std::chrono::steady_clock::now() - started;
        done = true;
        rescue.join();
        EXPECT_FALSE(text);
        EXPECT_LT(took, std::chrono::seconds(4)) << "the reader waited for a writer";
        EXPECT_FALSE(r.read("/dev/null")) << "a device is no file";
    }
}

TEST(Files, MakeDirsWithExactModes) {
    TempDir d;
    mode_t old = ::umask(022);
    EXPECT_TRUE(makeDirs(d / "a/b/c", 0700));
    ::umask(old);
    EXPECT_EQ(stat(d / "a").mode, 0700u);
    EXPECT_EQ(stat(d / "a/b/c").mode, 0700u);
    ASSERT_TRUE(setMode(d / "a/b/c", 0755));
    EXPECT_TRUE(makeDirs(d / "a/b/c", 0700));
    EXPECT_EQ(stat(d / "a/b/c").mode, 0755u);  // an existing folder keeps its mode...
    EXPECT_TRUE(makeDirs(d / "a/b/c", 0700, true));
    EXPECT_EQ(stat(d / "a/b/c").mode, 0700u);  // ...unless asked
    ASSERT_TRUE(writeAtomic(d / "file", "x"));
    EXPECT_FALSE(makeDirs(d / "file/sub"));
}

TEST(Files, ExclusiveAppendAndRanges) {
    TempDir d;
    EXPECT_TRUE(writeExclusive(d / "x", "one"));
    EXPECT_FALSE(writeExclusive(d / "x", "two"));
    EXPECT_EQ(readFile(d / "x"), "one");
    int fd = openAppend(d / "log", 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(::write(fd, "ab", 2), 2);
    ::close(fd);
    fd = openAppend(d / "log");
    ASSERT_EQ(::write(fd, "cd", 2), 2);
    ::close(fd);
    EXPECT_EQ(readFile(d / "log"), "abcd");
    EXPECT_EQ(stat(d / "log").mode, 0600u);
    EXPECT_EQ(readRange(d / "log", 1, 2), "bc");
    EXPECT_EQ(readRange(d / "log", 3, 10), "d");
    // The cap is a most, not a size: a reader allowing a large file does not pay for it on a small one.
    EXPECT_EQ(readRange(d / "log", 0, size_t(1) << 46), "abcd");
    EXPECT_EQ(readRange(d / "log", 9, size_t(1) << 46), "");
    // A file that tells no size (as those of /proc) is read to its end all the same.
    auto cmdline = readRange("/proc/self/cmdline", 0, size_t(1) << 46);
    ASSERT_TRUE(cmdline);
    EXPECT_FALSE(cmdline->empty());
}

TEST(Files, TreesCopyKeepingModesAndLinksThenSwapAndRemove) {
    TempDir d;
    ASSERT_TRUE(makeDirs(d / "src/sub", 0750));
    ASSERT_TRUE(writeAtomic(d / "src/sub/tool", "#!", 0755));
    ASSERT_TRUE(writeAtomic(d / "src/data", "d", 0600));
    ASSERT_EQ(::symlink("sub/tool", (d / "src/link").c_str()), 0);
    ASSERT_TRUE(copyTree(d / "src", d / "dst"));
    EXPECT_EQ(stat(d / "dst/sub").mode, 0750u);
    EXPECT_EQ(stat(d / "dst/sub/tool").mode, 0755u);
    EXPECT_EQ(stat(d / "dst/data").mode, 0600u);
    EXPECT_TRUE(lstat(d / "dst/link").isSymlink);
    EXPECT_EQ(readFile(d / "dst/link"), "#!");
    std::vector<std::string> names;
    for (auto& e : walkTree(d / "dst")) names.push_back(e.relativePath);
    EXPECT_EQ(names, (std::vector<std::string>{"data", "link", "sub", "sub/tool"}));

    ASSERT_TRUE(writeAtomic(d / "dst/marker", "new"));
    ASSERT_TRUE(exchange(d / "src", d / "dst"));
    EXPECT_EQ(readFile(d / "src/marker"), "new");
    EXPECT_FALSE(exists(d / "dst/marker"));
    EXPECT_TRUE(removeTree(d / "dst"));
    EXPECT_FALSE(lstat(d / "dst").exists);
    EXPECT_TRUE(exists(d / "src/sub/tool"));  // the link inside was not followed
    EXPECT_TRUE(removeTree(d / "nothing"));
}

TEST(Files, RenameNoReplaceLeavesAnEntryThatIsThere) {
    TempDir d;
    ASSERT_TRUE(writeAtomic(d / "a", "one"));
    ASSERT_TRUE(renameNoReplace(d / "a", d / "b"));
    EXPECT_FALSE(lstat(d / "a").exists);
    EXPECT_EQ(readFile(d / "b"), "one");
    ASSERT_TRUE(writeAtomic(d / "a", "two"));
    Error error;
    EXPECT_FALSE(renameNoReplace(d / "a", d / "b", &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(readFile(d / "a"), "two");
    EXPECT_EQ(readFile(d / "b"), "one");
}

TEST(Files, PathHelpers) {
    EXPECT_EQ(standardizePath("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(standardizePath("/../a"), "/a");
    EXPECT_EQ(standardizePath("a/../../b"), "../b");
    EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(dirName("/a/b.json"), "/a");
    EXPECT_EQ(dirName("b.json"), ".");
    EXPECT_EQ(baseName("/a/b.json/"), "b.json");
    EXPECT_EQ(extension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(extension("/a/.hidden"), "");
}

TEST(Files, ReadRegularRefusesFifosDevicesAndLargeFilesWithoutWaiting) {
    TempDir d;
    ASSERT_TRUE(writeAtomic(d / "ok.json", "{\"a\":1}"));
    EXPECT_EQ(readRegular(d / "ok.json", 100), "{\"a\":1}");
    EXPECT_EQ(readRegular(d / "ok.json", 7), "{\"a\":1}");
    EXPECT_EQ(readRegular(d / "ok.json", 6), std::nullopt);
    // A FIFO with no writer would hold a plain open for ever.
    ASSERT_EQ(::mkfifo((d / "pipe.json").c_str(), 0600), 0);
    EXPECT_EQ(readRegular(d / "pipe.json", 100), std::nullopt);
    EXPECT_EQ(readRegular("/dev/zero", 100), std::nullopt);
    EXPECT_EQ(readRegular(d.path, 100), std::nullopt);
    EXPECT_EQ(readRegular(d / "missing", 100), std::nullopt);
}

TEST(Files, ReadRegularNoFollowReadsOnlyTheFoldersOwnFile) {
    TempDir d, elsewhere;
    ASSERT_TRUE(writeAtomic(d / "own.json", "{}"));
    ASSERT_TRUE(writeAtomic(elsewhere / "secret", "{\"key\":1}"));
    ASSERT_EQ(::symlink((elsewhere / "secret").c_str(), (d / "link.json").c_str()), 0);
    ASSERT_EQ(::symlink("own.json", (d / "near.json").c_str()), 0);
    ASSERT_EQ(::mkfifo((d / "pipe.json").c_str(), 0600), 0);
    EXPECT_EQ(readRegularNoFollow(d / "own.json", 100), "{}");
    EXPECT_EQ(readRegularNoFollow(d / "own.json", 1), std::nullopt);
    EXPECT_EQ(readRegularNoFollow(d / "link.json", 100), std::nullopt);
    EXPECT_EQ(readRegularNoFollow(d / "near.json", 100), std::nullopt);   // even a link within the folder
    EXPECT_EQ(readRegularNoFollow(d / "pipe.json", 100), std::nullopt);
    EXPECT_EQ(readRegular(d / "link.json", 100), "{\"key\":1}");         // the following form still follows
}

// Something happens to the source after the first chunk of a copy: the copy is whole or there is none.
TEST(Files, ChunkedCopyOfAFileThatChangesMidCopy) {
    const int64_t mib = 1 << 20;
    struct Case {
        std::string name;
        std::function<void(const std::string& src)> change;
        bool copied;
        int64_t size;   // of the copy, when there is one
    };
    auto resize = [](int64_t n) { return [n](const std::string& src) { ASSERT_EQ(::truncate(src.c_str(), n), 0); }; };
    std::vector<Case> cases{
        {"untouched", [](const std::string&) {}, true, 3 * mib},
        {"vanishes", [](const std::string& src) { ASSERT_EQ(::unlink(src.c_str()), 0); }, false, 0},
        {"replaced by another file",
         [](const std::string& src) { ASSERT_TRUE(writeAtomic(src, "new")); }, false, 0},
        {"shrinks below what was read", resize(mib / 2), false, 0},
        {"shrinks to past what was read", resize(mib + mib / 2), false, 0},
        {"grows", resize(4 * mib), true, 4 * mib},
        {"grows past the limit", resize(6 * mib), false, 0},
    };
    for (const auto& k : cases) {
        TempDir d;
        std::string src = d / "src.bin", to = d / "copy.bin";
        ASSERT_TRUE(writeAtomic(src, std::string(size_t(3 * mib), 'x')));
        int chunks = 0;
        bool ok = copyRegularChunked(src, to, 5 * mib, 0600, [&](int64_t copied) {
            if (++chunks == 1) {
                EXPECT_EQ(copied, mib) << k.name;
                k.change(src);
            }
        });
        EXPECT_EQ(ok, k.copied) << k.name;
        if (k.copied) {
            struct ::stat st {};
            ASSERT_EQ(::stat(to.c_str(), &st), 0) << k.name;
            EXPECT_EQ(st.st_size, k.size) << k.name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << k.name;
        } else {
            EXPECT_FALSE(exists(to)) << k.name << ": no part copy is left";
        }
    }
}

// What a reader of another program's file meets, each told apart at once and without waiting: past the cap it
// is one log line for that version of the file, however often it is looked at.
TEST(Files, StampedReadsRefuseOddAndOverCapFilesAtOnce) {
    TempDir d;
    ASSERT_TRUE(writeAtomic(d / "small", "{}"));
    ASSERT_TRUE(writeAtomic(d / "big", std::string(1000, 'x')));
    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((d / "pipe").c_str(), (d / "to-pipe").c_str()), 0);
    ASSERT_EQ(::symlink((d / "big").c_str(), (d / "to-big").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (d / "to-zero").c_str()), 0);
    ASSERT_EQ(::symlink((d / "gone").c_str(), (d / "dangling").c_str()), 0);
    using S = FileRead::Status;
    const struct {
        const char* name;
        S status;
    } cases[] = {
        {"small", S::read},        {"big", S::tooLarge},        {"pipe", S::notRegular}, {"to-pipe", S::notRegular},
        {"to-big", S::tooLarge},   {"to-zero", S::notRegular},  {"dangling", S::missing}, {"missing", S::missing},
    };
    Log::Capture log;
    for (const auto& c : cases) {
        for (int look = 0; look < 3; ++look) {
            FileRead r = readStamped(d / c.name, 100);
            EXPECT_EQ(r.status, c.status) << c.name;
            EXPECT_EQ(r.bytes, c.status == S::read ? "{}" : "") << c.name;
            EXPECT_EQ(r.stamp.exists, c.status != S::missing) << c.name;
        }
    }
    EXPECT_EQ(log.lines().size(), 2u) << "one line for big, one for the link to it";
    EXPECT_TRUE(log.contains("larger than 100 bytes"));
    EXPECT_EQ(readFile(d / "to-big", 100), std::nullopt);
    EXPECT_EQ(readFile(d / "to-big", 1000)->size(), 1000u);
    EXPECT_EQ(log.lines().size(), 2u) << "the same versions again";
    ASSERT_TRUE(writeAtomic(d / "big", std::string(1001, 'x')));
    EXPECT_EQ(readStamped(d / "big", 100).status, S::tooLarge);
    EXPECT_EQ(log.lines().size(), 2u) << "another version within the minute";

    // With no cap named, a reader stops at the common one.
    std::string huge(static_cast<size_t>(kReadCap) + 1, 'x');
    ASSERT_TRUE(writeAtomic(d / "huge", huge));
    EXPECT_EQ(readFile(d / "huge"), std::nullopt);
    huge.pop_back();
    ASSERT_TRUE(writeAtomic(d / "huge", huge));
    EXPECT_EQ(readFile(d / "huge")->size(), huge.size());
}

// A stamp is trusted once a write after now would give another one. Times in whole seconds may be all a file
// system keeps: a rewrite within the next second, of the same size and in place, could keep the very stamp.
TEST(Files, AStampIsTrustedOnceTheFileSystemsStepHasPassed) {
    constexpr int64_t s = 1'000'000'000, ms = 1'000'000;
    const int64_t now = 1'797'292'800 * s + 500 * ms;
    auto stamp = [](int64_t mtime, int64_t ctime) { return FileStamp{true, 1, 2, 7, mtime, ctime}; };
    const struct {
        const char* what;
        FileStamp stamp;
        bool settled;
    } cases[] = {
        {"fine times, 10 ms ago", stamp(now - 10 * ms, now - 10 * ms), false},
        {"fine times, 100 ms ago", stamp(now - 100 * ms, now - 100 * ms), true},
        {"fine times, changed 10 ms ago", stamp(now - 100 * ms, now - 10 * ms), false},
        {"whole seconds, the second before", stamp(now - 500 * ms, now - 500 * ms), false},
        {"whole seconds, 1.5 s ago", stamp(now - 1500 * ms, now - 1500 * ms), false},
        {"whole seconds, 2.5 s ago", stamp(now - 2500 * ms, now - 2500 * ms), true},
        {"a whole second, the other fine", stamp(now - 500 * ms, now - 400 * ms), true},
        {"an hour ahead", stamp(now + 3600 * s, now + 3600 * s), true},
        {"none there", FileStamp{}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(stampSettled(c.stamp, now), c.settled) << c.what;
}

// A watched file is read again when it is another file, also one rewritten in place with its size kept and its
// modification time put back, and not otherwise.
TEST(Files, AWatchedFileIsReadAgainOnlyWhenItsStampMoves) {
    TempDir d;
    const std::string path = d / "status.json";
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(70)); };
    WatchedFile w(1 << 20);
    EXPECT_TRUE(w.changed(path));
    EXPECT_EQ(w.last().status, FileRead::Status::missing);
    EXPECT_FALSE(w.changed(path)) << "still missing";

    ASSERT_TRUE(writeAtomic(path, "{\"a\":1}"));
    EXPECT_TRUE(w.changed(path));
    EXPECT_EQ(w.take(), "{\"a\":1}");
    EXPECT_TRUE(w.changed(path)) << "written just now: its stamp may not have moved yet";
    settle();
    EXPECT_TRUE(w.changed(path));
    EXPECT_FALSE(w.changed(path));
    EXPECT_FALSE(w.changed(path));

    const int64_t mtime = stat(path).mtimeNs;
    {
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "2", 1, 5), 1);
        ::close(fd);
    }
    ASSERT_TRUE(setMTime(path, mtime));
    settle();
    EXPECT_EQ(stat(path).size, 7);
    EXPECT_TRUE(w.changed(path)) << "same size and time, rewritten in place";
    EXPECT_EQ(w.last().bytes, "{\"a\":2}");
    EXPECT_FALSE(w.changed(path));

    ASSERT_TRUE(writeAtomic(d / "other", "{\"a\":3}"));
    ASSERT_TRUE(setMTime(d / "other", mtime));
    ASSERT_TRUE(rename(d / "other", path));
    settle();
    EXPECT_TRUE(w.changed(path)) << "another file renamed in";
    EXPECT_EQ(w.last().bytes, "{\"a\":3}");

    // Stamped an hour ahead (or the clock stepped back): no write of just now, so trusted once its change time is.
    ASSERT_TRUE(setMTime(path, int64_t(stat(path).ctimeNs + 3600'000'000'000LL)));
    settle();
    EXPECT_TRUE(w.changed(path));
    EXPECT_FALSE(w.changed(path));

    ASSERT_TRUE(remove(path));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(w.changed(path));
    EXPECT_EQ(w.last().status, FileRead::Status::notRegular);
}
