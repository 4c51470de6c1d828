#include "platform/base/Defaults.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "tests/platform/base/TempDir.hpp"

using namespace platform::base;
using testsupport::TempDir;

namespace {
struct DefaultsFolder {
    TempDir dir;
    Env::Override env{"MIRRAVEL_DEFAULTS_DIR", dir / "defaults"};
};

// Holds every domain's writer before its write until opened; counts the writes.
class HeldWrites {
public:
    HeldWrites() {
        Defaults::setBeforeWriteForTesting([s = m_state] {
            std::unique_lock g(s->mutex);
            ++s->writes;
            s->changed.notify_all();
            s->changed.wait_for(g, std::chrono::seconds(10), [&] { return s->open; });
        });
    }
    ~HeldWrites() {
        open();
        Defaults::setBeforeWriteForTesting(nullptr);
    }
    bool reached(int writes) {
        std::unique_lock g(m_state->mutex);
        return m_state->changed.wait_for(g, std::chrono::seconds(10), [&] { return m_state->writes >= writes; });
    }
    void open() {
        std::lock_guard g(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }
    int writes() {
        std::lock_guard g(m_state->mutex);
        return m_state->writes;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int writes = 0;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
}  // namespace

TEST(Defaults, KindsStayApart) {
    DefaultsFolder f;
    Defaults d("test.kinds");
    d.setBool("flag", true);
    d.setInt("count", 1);
    d.setDouble("ratio", 1.0);
    d.setString("name", "x");
    d.setData("blob", std::string("\0\xff", 2));
    d.setDate("when", 1797304615.5);
    d.setArray("pet", Json::array({12.5, 30}));
    d.setDictionary("seen", Json{{"a", "b"}});

    struct Case {
        const char* key;
        bool flag, number, integer, text;
    } cases[] = {
        {"flag", true, false, false, false},  {"count", false, true, true, false},
        {"ratio", false, true, false, false}, {"name", false, false, false, true},
        {"blob", false, false, false, false}, {"when", false, false, false, false},
        {"pet", false, false, false, false},  {"missing", false, false, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(d.holdsFlag(c.key), c.flag) << c.key;
        EXPECT_EQ(d.holdsNumber(c.key), c.number) << c.key;
        EXPECT_EQ(d.integer(c.key).has_value(), c.integer) << c.key;
        EXPECT_EQ(d.string(c.key).has_value(), c.text) << c.key;
    }
    EXPECT_EQ(d.real("ratio"), 1.0);
    EXPECT_EQ(d.real("count"), std::nullopt);
    EXPECT_EQ(d.data("blob"), std::string("\0\xff", 2));
    EXPECT_EQ(d.date("when"), 1797304615.5);
    EXPECT_EQ(d.date("ratio"), std::nullopt);  // a number is not a date
    EXPECT_EQ(dump(*d.array("pet")), "[12.5,30]");
    EXPECT_EQ(str(*d.dictionary("seen"), "a"), "b");
    EXPECT_FALSE(d.setArray("bad", Json::object()));
}

TEST(Defaults, PersistsAcrossInstancesWithPrivateModes) {
    DefaultsFolder f;
    {
        Defaults d("test.persist");
        d.setBool("autoCover", false);
        d.setInt("big", INT64_MAX);
        d.setData("blob", "bytes");
    }
    Defaults again("test.persist");
    EXPECT_EQ(again.boolean("autoCover"), false);
    EXPECT_EQ(again.integer("big"), INT64_MAX);
    EXPECT_EQ(again.data("blob"), "bytes");
    EXPECT_EQ(stat(again.filePath()).mode, 0600u);
    EXPECT_EQ(stat(f.dir / "defaults").mode, 0700u);
    again.remove("autoCover");
    EXPECT_FALSE(Defaults("test.persist").contains("autoCover"));
    EXPECT_EQ(Defaults("test.persist").keys(), (std::vector<std::string>{"big", "blob"}));
}

TEST(Defaults, FolderRedirectIsReadAfresh) {
    TempDir a, b;
    Defaults& d = Defaults::suite("test.redirect");
    {
        Env::Override env("MIRRAVEL_DEFAULTS_DIR", a.path);
        d.setString("where", "a");
    }
    {
        Env::Override env("MIRRAVEL_DEFAULTS_DIR", b.path);
        EXPECT_FALSE(d.contains("where"));
        d.setString("where", "b");
    }
    Env::Override env("MIRRAVEL_DEFAULTS_DIR", a.path);
    EXPECT_EQ(d.string("where"), "a");
}

TEST(Defaults, SeesWritesOfAnotherInstanceOrProcess) {
    DefaultsFolder f;
    Defaults reader("test.shared"), writer("test.shared");
    EXPECT_FALSE(reader.contains("k"));
    writer.setInt("k", 7);
    EXPECT_EQ(reader.integer("k"), 7);
    writer.setInt("k", 8);
    EXPECT_EQ(reader.integer("k"), 8);
}

TEST(Defaults, EveryWriteAnnouncesAChange) {
    DefaultsFolder f;
    Defaults d("test.notify");
    std::vector<std::string> keys;
    {
        auto sub = Defaults::onChange([&](Defaults& which, const std::string& key) {
            EXPECT_EQ(&which, &d);
            keys.push_back(key);
        });
        d.setBool("a", true);
        d.setBool("a", true);  // equal values announce too
        d.remove("a");
        d.remove("never");
    }
    d.setBool("b", true);  // after cancelling
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "a", "a", "never"}));
}

TEST(Defaults, RegisteredDefaultsAndUnreadableFiles) {
    DefaultsFolder f;
    Defaults d("test.registered");
    d.registerDefaults({{"coverOnWild", DefaultsValue::boolean(true)}});
    EXPECT_EQ(d.boolean("coverOnWild"), true);
    d.setBool("coverOnWild", false);
    EXPECT_EQ(d.boolean("coverOnWild"), false);
    d.remove("coverOnWild");
    EXPECT_EQ(d.boolean("coverOnWild"), true);

    makeDirs(f.dir / "defaults");
    writeAtomic(Defaults("test.garbage").filePath(), "not json");
    EXPECT_TRUE(Defaults("test.garbage").keys().empty());
    writeAtomic(Defaults("test.partial").filePath(),
                R"({"ok":{"type":"int","value":3},"bad":{"type":"int","value":1.5},"odd":{"type":"bool","value":1}})");
    Defaults partial("test.partial");
    EXPECT_EQ(partial.integer("ok"), 3);
    EXPECT_FALSE(partial.contains("bad"));
    EXPECT_FALSE(partial.contains("odd"));
}

// A record that reads as no value (a kind another version wrote, a broken one) hides none of the good ones, and a
// write of this process puts it back as it stood: the person's file loses nothing it was not told to lose.
TEST(Defaults, ARecordThatReadsAsNoValueIsWrittenBackAsItStood) {
    DefaultsFolder f;
    makeDirs(f.dir / "defaults", 0700);
    const Json future = Json::parse(R"({"type":"uuid","value":"6F1C"})"), broken = Json::parse(R"({"type":"int","value":1.5})");
    const Json file = {{"good", Json::parse(R"({"type":"int","value":1})")}, {"future", future}, {"broken", broken},
                       {"bare", 5}, {"gone", Json::parse(R"({"type":"bool"})")}};
    ASSERT_TRUE(writeAtomic(Defaults("test.unknown").filePath(), dump(file)));
    Defaults d("test.unknown");
    EXPECT_EQ(d.integer("good"), 1);
    EXPECT_EQ(d.keys(), std::vector<std::string>{"good"});
    ASSERT_TRUE(d.setInt("other", 2));
    ASSERT_TRUE(d.remove("gone"));    // removed here: it goes
    ASSERT_TRUE(d.setInt("bare", 3));   // set here: the new value stands
    ASSERT_TRUE(d.synchronize());
    auto written = parse(readFile(d.filePath()).value_or(""));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->value("future", Json()), future);
    EXPECT_EQ(written->value("broken", Json()), broken);
    EXPECT_FALSE(written->contains("gone"));
    EXPECT_EQ(Defaults("test.unknown").integer("bare"), 3);
    EXPECT_EQ(Defaults("test.unknown").integer("other"), 2);
    EXPECT_EQ(Defaults("test.unknown").integer("good"), 1);
}

TEST(Defaults, ForeignDomainsFallBackToTheGlobalDomain) {
    DefaultsFolder f;
    Defaults global(".GlobalPreferences");
    global.setArray("AppleLanguages", Json::array({"zh-Hans-CN", "en"}));
    Defaults saver("com.apple.screensaver");
    saver.setInt("idleTime", 300);
    EXPECT_EQ(Defaults::foreign("com.apple.screensaver", "idleTime")->value, Json(300));
    EXPECT_EQ(dump(Defaults::foreign("com.other", "AppleLanguages")->value), R"(["zh-Hans-CN","en"])");
    EXPECT_FALSE(Defaults::foreign("com.other", "nothing"));
}

TEST(Defaults, FolderIsNamedOrUnderTheConfigHome) {
    TempDir home;
    Env::Override env({{"MIRRAVEL_DEFAULTS_DIR", std::nullopt}, {"HOME", home.path}, {"XDG_CONFIG_HOME", std::nullopt}});
    EXPECT_EQ(Defaults::folder(), home / ".config/mirravel/defaults");
    Env::Override named("MIRRAVEL_DEFAULTS_DIR", home / "elsewhere");
    EXPECT_EQ(Defaults::folder(), home / "elsewhere");
}

// The test program's own entry moves every folder into a private tree before any test runs, so a test that
// forgets to name one still never reaches the person's files.
TEST(Defaults, TestProgramsRunInAPrivateTree) {
    const char* tree = std::getenv("MV_TEST_TREE");
    ASSERT_NE(tree, nullptr);
    const struct passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "MIRRAVEL_DEFAULTS_DIR", "MIRRAVEL_SUPPORT_DIR",
                          "MIRRAVEL_GROUPS_DIR"}) {
        const char* value = std::getenv(v);
        ASSERT_NE(value, nullptr) << v;
        EXPECT_EQ(std::string(value).rfind(tree, 0), 0u) << v << " = " << value;
    }
    EXPECT_EQ(Defaults::folder().rfind(tree, 0), 0u);
    EXPECT_NE(std::string(std::getenv("HOME")), std::string(me->pw_dir));
}

// A domain file that cannot be read is the person's settings all the same: it is moved aside whole and logged,
// the domain starts empty, and the next write makes a new file beside it.
TEST(Defaults, AnUnreadableFileIsMovedAsideNeverWrittenOver) {
    const std::string overCap = "{\"pad\":{\"type\":\"string\",\"value\":\"" +
                                std::string(static_cast<size_t>(kDefaultsFileCap), 'x') + "\"}}";
    const struct {
        const char* what;
        std::string bytes;   // empty: a FIFO
    } cases[] = {
        {"not JSON", "{\"flag\":{\"type\":\"bool\",\"value\":true"},
        {"not an object", "[1,2]"},
        {"past the cap", overCap},
        {"a FIFO", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultsFolder f;
        Defaults d("test.damaged");
        makeDirs(f.dir / "defaults");
        if (c.bytes.empty()) ASSERT_EQ(::mkfifo(d.filePath().c_str(), 0600), 0);
        else ASSERT_TRUE(writeAtomic(d.filePath(), c.bytes));
        Log::Capture log;
        EXPECT_TRUE(d.keys().empty());
        EXPECT_TRUE(d.foundUnreadable());
        EXPECT_TRUE(log.contains("moved aside"));
        EXPECT_TRUE(d.setBool("flag", false));
        EXPECT_TRUE(d.synchronize());
        std::vector<std::string> names = listDir(f.dir / "defaults");
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "test.damaged.json");
        EXPECT_TRUE(names[1].starts_with("test.damaged.json.bad-")) << names[1];
        if (!c.bytes.empty()) EXPECT_EQ(readFile(f.dir / "defaults/" + names[1], kDefaultsFileCap * 2), c.bytes);
        EXPECT_EQ(Defaults("test.damaged").boolean("flag"), false);
        EXPECT_FALSE(Defaults("test.damaged").foundUnreadable()) << "the new file reads";
    }
}

TEST(Defaults, NothingIsWrittenWhenNothingChanged) {
    DefaultsFolder f;
    Defaults d("test.unchanged");
    Json seen = Json::object();
    for (int i = 0; i < 1000; ++i) seen["task-" + std::to_string(i)] = "2026-12-16T08:00:00Z";
    ASSERT_TRUE(d.setDictionary("seen", seen));
    ASSERT_TRUE(d.setBool("flag", true));
    ASSERT_TRUE(d.synchronize());
    const FileStamp before = stampOf(stat(d.filePath()));
    EXPECT_TRUE(d.setDictionary("seen", seen));
    EXPECT_TRUE(d.setBool("flag", true));
    EXPECT_TRUE(d.remove("never"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(stampOf(stat(d.filePath())), before);
    seen["task-5"] = "later";
    EXPECT_TRUE(d.setDictionary("seen", seen));
    EXPECT_TRUE(d.synchronize());
    EXPECT_NE(stampOf(stat(d.filePath())), before);
    EXPECT_EQ(str(*Defaults("test.unchanged").dictionary("seen"), "task-5"), "later");
}

// A set holds in the process at once and goes to the file on the domain's writer: the sets made while a write is
// under way go out together in the next one, and the file is the whole domain, in the form files already hold.
TEST(Defaults, ASetHoldsAtOnceAndTheWritesMadeMeanwhileGoOutTogether) {
    DefaultsFolder f;
    HeldWrites held;
    Defaults d("test.later");
    ASSERT_TRUE(d.setInt("n", 1));
    ASSERT_TRUE(held.reached(1)) << "the write is made on the writer's thread";
    EXPECT_EQ(d.integer("n"), 1);
    EXPECT_FALSE(exists(d.filePath())) << "nothing is written while the writer is held";
    for (int i = 2; i <= 500; ++i) d.setInt("n", i);
    d.setString("s", "x");
    d.remove("never");
    held.open();
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(held.writes(), 2) << "the 501 changes made during the first write went out in one";
    EXPECT_EQ(readFile(d.filePath()), R"({
  "n": {
    "type": "int",
    "value": 500
  },
  "s": {
    "type": "string",
    "value": "x"
  }
}
)");
    EXPECT_EQ(stat(d.filePath()).mode, 0600u);
    for (const auto& name : listDir(f.dir / "defaults")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    d.setInt("n", 501);
    EXPECT_EQ(Defaults("test.later").integer("n"), 501) << "another instance waits for the write under way";
}

// What another process writes while a write is under way is read, this process's changes on top, and an
// unreadable file it puts there is moved aside, never written over.
TEST(Defaults, AFileChangedDuringAWriteIsReadAgainFirst) {
    const struct {
        const char* what;
        const char* theirs;
        bool readable;
    } cases[] = {
        {"their setting", R"({"theirs":{"type":"int","value":5},"n":{"type":"int","value":0}})", true},
        {"a broken file", "{\"theirs\":", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultsFolder f;
        HeldWrites held;
        Defaults d("test.during");
        ASSERT_TRUE(d.setInt("n", 1));
        ASSERT_TRUE(held.reached(1));
        makeDirs(f.dir / "defaults", 0700);
        ASSERT_TRUE(writeAtomic(d.filePath(), c.theirs, 0600));
        held.open();
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(d.integer("n"), 1) << "this process's change stays on top";
        EXPECT_EQ(d.integer("theirs"), c.readable ? std::optional<int64_t>(5) : std::nullopt);
        Defaults again("test.during");
        EXPECT_EQ(again.integer("n"), 1);
        EXPECT_EQ(again.integer("theirs"), d.integer("theirs"));
        std::vector<std::string> names = listDir(f.dir / "defaults");
        ASSERT_EQ(names.size(), c.readable ? 1u : 2u);
        if (!c.readable) {
            EXPECT_TRUE(d.foundUnreadable());
            EXPECT_EQ(readFile(f.dir / "defaults/" + names[1]), c.theirs) << names[1];
        }
    }
}

// A file written by earlier versions reads back the same, and a change is written in its very form.
TEST(Defaults, AnExistingFileReadsBackTheSameAndKeepsItsForm) {
    DefaultsFolder f;
    const std::string before = R"({
  "blob": {
    "type": "data",
    "value": "AP8="
  },
  "count": {
    "type": "int",
    "value": 3
  },
  "flag": {
    "type": "bool",
    "value": true
  },
  "list": {
    "type": "array",
    "value": [
      12.5,
      "x"
    ]
  },
  "ratio": {
    "type": "double",
    "value": 0.25
  },
  "seen": {
    "type": "dictionary",
    "value": {
      "a": "2026-12-15T09:00:00Z",
      "b": "2026-12-15T10:00:00Z"
    }
  },
  "when": {
    "type": "date",
    "value": 1797304615.5
  }
}
)";
    makeDirs(f.dir / "defaults", 0700);
    ASSERT_TRUE(writeAtomic(Defaults("test.earlier").filePath(), before, 0600));
    Defaults d("test.earlier");
    EXPECT_EQ(d.data("blob"), std::string("\0\xff", 2));
    EXPECT_EQ(d.integer("count"), 3);
    EXPECT_EQ(d.boolean("flag"), true);
    EXPECT_EQ(dump(*d.array("list")), R"([12.5,"x"])");
    EXPECT_EQ(d.real("ratio"), 0.25);
    EXPECT_EQ(dump(*d.dictionary("seen")), R"({"a":"2026-12-15T09:00:00Z","b":"2026-12-15T10:00:00Z"})");
    EXPECT_EQ(d.date("when"), 1797304615.5);
    // A dictionary set in another order is written sorted, as before.
    ASSERT_TRUE(d.setDictionary("seen", Json{{"b", "2026-12-15T10:00:00Z"}, {"a", "2026-12-15T09:00:00Z"}}));
    ASSERT_TRUE(d.setInt("count", 4));
    ASSERT_TRUE(d.synchronize());
    std::string after = before;
    after.replace(after.find("\"value\": 3"), 10, "\"value\": 4");
    EXPECT_EQ(readFile(d.filePath()), after);
}

// The defaults folder removed while the process runs (between two writes, or while one waits to be written):
// the settings stay, and the next write makes the folder again with every one of them.
TEST(Defaults, ARemovedFolderIsMadeAgainWithEverySetting) {
    for (const bool duringAWrite : {false, true}) {
        SCOPED_TRACE(duringAWrite ? "during a write" : "between writes");
        DefaultsFolder f;
        Defaults d("test.removed");
        ASSERT_TRUE(d.setInt("a", 1));
        ASSERT_TRUE(d.setString("b", "x"));
        ASSERT_TRUE(d.synchronize());
        Log::Capture log;
        if (duringAWrite) {
            HeldWrites held;
            ASSERT_TRUE(d.setInt("c", 3));
            ASSERT_TRUE(held.reached(1));
            ASSERT_TRUE(removeTree(f.dir / "defaults"));
            held.open();
            EXPECT_TRUE(d.synchronize());
        } else {
            ASSERT_TRUE(removeTree(f.dir / "defaults"));
            EXPECT_EQ(d.integer("a"), 1) << "a removed file is no empty one";
            ASSERT_TRUE(d.setInt("c", 3));
            EXPECT_TRUE(d.synchronize());
        }
        EXPECT_TRUE(log.contains("was removed")) << "said once in the log";
        EXPECT_EQ(stat(f.dir / "defaults").mode, 0700u);
        Defaults again("test.removed");
        EXPECT_EQ(again.integer("a"), 1);
        EXPECT_EQ(again.string("b"), "x");
        EXPECT_EQ(again.integer("c"), 3);
    }
}

// A reader that has read the same file many times still sees the next change made from outside at its very next
// read, whatever way the file or its folder changed.
TEST(Defaults, AnOutsideChangeIsSeenAtTheNextReadAfterManyReads) {
    const std::string one = R"({"n":{"type":"int","value":1}})", two = R"({"n":{"type":"int","value":2}})";
    const struct {
        const char* what;
        std::function<void(const std::string& file, const std::string& folder)> change;
    } cases[] = {
        {"put in place by a rename", [&](const std::string& file, const std::string&) { ASSERT_TRUE(writeAtomic(file, two)); }},
        {"written over in place",
         [&](const std::string& file, const std::string&) {
             FILE* out = std::fopen(file.c_str(), "w");
             ASSERT_TRUE(out);
             std::fputs((two + "   ").c_str(), out);
             std::fclose(out);
         }},
        {"its folder made again",
         [&](const std::string& file, const std::string& folder) {
             ASSERT_TRUE(removeTree(folder));
             makeDirs(folder);
             ASSERT_TRUE(writeAtomic(file, two));
         }},
        {"its folder moved away and another put in its place",
         [&](const std::string& file, const std::string& folder) {
             ASSERT_EQ(::rename(folder.c_str(), (folder + ".old").c_str()), 0);
             makeDirs(folder);
             ASSERT_TRUE(writeAtomic(file, two));
         }},
        {"a link put in its place",
         [&](const std::string& file, const std::string& folder) {
             ASSERT_TRUE(writeAtomic(folder + "/../elsewhere.json", two));
             ASSERT_EQ(::unlink(file.c_str()), 0);
             ASSERT_EQ(::symlink((folder + "/../elsewhere.json").c_str(), file.c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultsFolder f;
        const std::string folder = f.dir / "defaults";
        makeDirs(folder);
        Defaults d("test.outside");
        ASSERT_TRUE(writeAtomic(d.filePath(), one));
        for (int i = 0; i < 50; ++i) ASSERT_EQ(d.integer("n"), 1);
        c.change(d.filePath(), folder);
        EXPECT_EQ(d.integer("n"), 2);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(d.integer("n"), 2);
        EXPECT_TRUE(d.setInt("other", 0));   // the settings made here go on top of the changed file
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(Defaults("test.outside").integer("n"), 2);
    }
    // Through a link, a change of the file it leads to is seen too.
    DefaultsFolder f;
    const std::string folder = f.dir / "defaults";
    makeDirs(folder);
    Defaults d("test.linked");
    ASSERT_TRUE(writeAtomic(f.dir / "target.json", one));
    ASSERT_EQ(::symlink((f.dir / "target.json").c_str(), d.filePath().c_str()), 0);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(d.integer("n"), 1);
    ASSERT_TRUE(writeAtomic(f.dir / "target.json", two));
    EXPECT_EQ(d.integer("n"), 2);
}

// The folder's name may come to lead to another folder without any change in the folder itself: a link to it
// pointed elsewhere, or a folder above it moved away and another put in its place. The next read is of the file
// the name now leads to.
TEST(Defaults, AFolderWhoseNameLeadsElsewhereIsReadThere) {
    const std::string one = R"({"n":{"type":"int","value":1}})", two = R"({"n":{"type":"int","value":2}})";
    const struct {
        const char* what;
        const char* folder;   // under the test's tree
        std::function<void(const std::string& root)> before, change;
    } cases[] = {
        {"a link to it pointed elsewhere", "defaults",
         [&](const std::string& root) {
             makeDirs(root + "/a");
             ASSERT_EQ(::symlink((root + "/a").c_str(), (root + "/defaults").c_str()), 0);
         },
         [&](const std::string& root) {
             makeDirs(root + "/b");
             ASSERT_TRUE(writeAtomic(root + "/b/test.elsewhere.json", two));
             ASSERT_EQ(::symlink((root + "/b").c_str(), (root + "/link").c_str()), 0);
             ASSERT_EQ(::rename((root + "/link").c_str(), (root + "/defaults").c_str()), 0);
         }},
        {"a folder above it moved away and another put in its place", "top/defaults",
         [&](const std::string& root) { makeDirs(root + "/top/defaults"); },
         [&](const std::string& root) {
             ASSERT_EQ(::rename((root + "/top").c_str(), (root + "/top.old").c_str()), 0);
             makeDirs(root + "/top/defaults");
             ASSERT_TRUE(writeAtomic(root + "/top/defaults/test.elsewhere.json", two));
         }},
        {"a folder above it moved away", "top/defaults",
         [&](const std::string& root) { makeDirs(root + "/top/defaults"); },
         [&](const std::string& root) {
             ASSERT_EQ(::rename((root + "/top").c_str(), (root + "/top.old").c_str()), 0);
             ASSERT_TRUE(writeAtomic(root + "/top.old/defaults/test.elsewhere.json", two));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.path;
        c.before(root);
        Env::Override env{"MIRRAVEL_DEFAULTS_DIR", root + "/" + c.folder};
        Defaults d("test.elsewhere");
        ASSERT_TRUE(writeAtomic(d.filePath(), one));
        for (int i = 0; i < 50; ++i) ASSERT_EQ(d.integer("n"), 1);
        c.change(root);
        const bool gone = std::string(c.what) == "a folder above it moved away";
        // A folder gone with its file is no wish to forget the settings (as for a removed folder).
        EXPECT_EQ(d.integer("n"), gone ? 1 : 2);
        if (gone) {
            ASSERT_TRUE(makeDirs(root + "/" + c.folder));
            ASSERT_TRUE(writeAtomic(d.filePath(), two));
            EXPECT_EQ(d.integer("n"), 2) << "the folder made again under the name is watched";
        }
        for (int i = 0; i < 5; ++i) EXPECT_EQ(d.integer("n"), 2);
    }
}

namespace {
// Puts the process's own variable back (not an override) when the test ends.
struct SavedVariable {
    explicit SavedVariable(const char* name) : name(name) {
        if (const char* v = std::getenv(name)) value = v;
    }
    ~SavedVariable() {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    const char* name;
    std::optional<std::string> value;
};

// Runs each step on one thread of its own, so that what that thread keeps between calls is what is tested.
class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker() {
        run(nullptr);
        m_thread.join();
    }
    // Runs fn there and waits for it; nullptr ends the thread.
    void run(std::function<void()> fn) {
        std::unique_lock g(m_mutex);
        m_job = std::move(fn);
        m_has = true;
        m_changed.notify_all();
        m_changed.wait(g, [&] { return !m_has; });
    }

private:
    void loop() {
        for (;;) {
            std::unique_lock g(m_mutex);
            m_changed.wait(g, [&] { return m_has; });
            auto job = std::move(m_job);
            if (job) job();
            m_has = false;
            m_changed.notify_all();
            if (!job) return;
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_has = false;
    std::thread m_thread;
};
}  // namespace

// The folder is kept between reads, but follows every way the environment can name another: the process's own
// variables (set, removed, or a putenv'd text changed in place) and overrides, on every thread.
TEST(Defaults, TheFolderFollowsTheEnvironmentAtEveryRead) {
    SavedVariable named("MIRRAVEL_DEFAULTS_DIR"), config("XDG_CONFIG_HOME"), home("HOME");
    TempDir a, b;
    static char inPlace[4096];
    const struct {
        const char* what;
        std::function<void()> change;
        std::string folder;
    } steps[] = {
        {"named", [&] { ::setenv("MIRRAVEL_DEFAULTS_DIR", (a / "one").c_str(), 1); }, a / "one"},
        {"named again", [&] { ::setenv("MIRRAVEL_DEFAULTS_DIR", (b / "two").c_str(), 1); }, b / "two"},
        {"under the config home", [&] {
             ::unsetenv("MIRRAVEL_DEFAULTS_DIR");
             ::setenv("XDG_CONFIG_HOME", (a / "config").c_str(), 1);
         }, a / "config/mirravel/defaults"},
        {"a relative config home", [&] { ::setenv("XDG_CONFIG_HOME", "relative", 1); }, a / "home/.config/mirravel/defaults"},
        {"another home", [&] { ::setenv("HOME", (b / "home").c_str(), 1); }, b / "home/.config/mirravel/defaults"},
        {"named over the home", [&] { ::setenv("MIRRAVEL_DEFAULTS_DIR", (a / "five").c_str(), 1); }, a / "five"},
        {"an empty name", [&] { ::setenv("MIRRAVEL_DEFAULTS_DIR", "", 1); }, b / "home/.config/mirravel/defaults"},
        {"changed in place", [&] {
             std::snprintf(inPlace, sizeof inPlace, "MIRRAVEL_DEFAULTS_DIR=%s", (a / "three").c_str());
             ::putenv(inPlace);
         }, a / "three"},
        {"changed in place again", [&] {
             std::snprintf(inPlace, sizeof inPlace, "MIRRAVEL_DEFAULTS_DIR=%s", (b / "four").c_str());
         }, b / "four"},
    };
    ::setenv("HOME", (a / "home").c_str(), 1);
    Defaults& d = Defaults::suite("test.follows");
    Worker other;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Read on both threads before the change, so that each has a folder kept.
        EXPECT_NE(Defaults::folder(), s.folder);
        other.run([&] { EXPECT_NE(d.filePath(), s.folder + "/test.follows.json"); });
        s.change();
        EXPECT_EQ(Defaults::folder(), s.folder);
        EXPECT_EQ(d.filePath(), s.folder + "/test.follows.json");
        other.run([&] { EXPECT_EQ(d.filePath(), s.folder + "/test.follows.json"); });
        EXPECT_TRUE(d.setString("where", s.what));
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(parse(readFile(s.folder + "/test.follows.json").value_or("")).value_or(Json())["where"]["value"], s.what);
        // An override goes over the process's variables, and its end back to them.
        {
            Env::Override over("MIRRAVEL_DEFAULTS_DIR", a / "over");
            EXPECT_EQ(Defaults::folder(), a / "over");
            other.run([&] { EXPECT_EQ(d.filePath(), a / "over/test.follows.json"); });
        }
        EXPECT_EQ(Defaults::folder(), s.folder);
        other.run([&] { EXPECT_EQ(Defaults::folder(), s.folder); });
    }
    ::setenv("MIRRAVEL_DEFAULTS_DIR", (a / "last").c_str(), 1);   // the text in place is no longer the environment's
}

// The application's own domain is the main bundle's, on every thread, whenever the main bundle is another.
TEST(Defaults, TheStandardDomainFollowsTheMainBundle) {
    DefaultsFolder f;
    const std::string before = Defaults::standard().domain();
    auto bundle = [&](const std::string& name, const std::string& id) {
        const std::string path = f.dir / (name + ".app");
        makeDirs(path + "/Contents/MacOS");
        writeAtomic(path + "/Contents/Info.plist",
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" + id +
                        "</string></dict></plist>");
        return path;
    };
    const std::string one = bundle("One", "app.test.one"), two = bundle("Two", "app.test.two");
    Worker other;
    other.run([&] { EXPECT_EQ(Defaults::standard().domain(), before); });
    struct Step {
        std::optional<std::string> path;
        std::function<void()> first;
        std::string domain;
    };
    const Step steps[] = {
        {one, nullptr, "app.test.one"},
        {two, nullptr, "app.test.two"},
        {one, [&] { bundle("One", "app.test.renamed"); }, "app.test.renamed"},   // the same tree, read again
        {std::nullopt, nullptr, before},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.domain);
        if (s.first) s.first();
        Bundle::setMainPath(s.path);
        EXPECT_EQ(Defaults::standard().domain(), s.domain);
        EXPECT_EQ(&Defaults::standard(), &Defaults::suite(s.domain));
        other.run([&] { EXPECT_EQ(Defaults::standard().domain(), s.domain); });
    }
}

namespace {
// Writes fail until healed, in one of the ways a person's disk refuses them. The heal comes with a file another
// process wrote, standing before any write of this one can land.
struct RefusedWrites {
    const char* what;
    std::function<void(const std::string& folder)> refuse;
    std::function<void(const std::string& folder, const std::string& file, const std::string& bytes)> heal;
};
const RefusedWrites kRefusedWrites[] = {
    {"a full disk", [](const std::string&) { Defaults::failWritesForTesting(-1); },
     [](const std::string&, const std::string& file, const std::string& bytes) {
         ASSERT_TRUE(writeAtomic(file, bytes));
         Defaults::failWritesForTesting(0);
     }},
    {"a file where the folder goes",
     [](const std::string& folder) {
         ASSERT_TRUE(removeTree(folder));
         ASSERT_TRUE(writeAtomic(folder, "not a folder"));
     },
     [](const std::string& folder, const std::string& file, const std::string& bytes) {
         const std::string made = folder + ".made";
         ASSERT_TRUE(makeDirs(made, 0700));
         ASSERT_TRUE(writeAtomic(made + "/" + baseName(file), bytes));
         ASSERT_TRUE(remove(folder));
         ASSERT_TRUE(rename(made, folder));
     }},
};
struct NoFailedWrites {
    ~NoFailedWrites() { Defaults::failWritesForTesting(0); }
};
size_t linesWith(const Log::Capture& log, std::string_view fragment) {
    size_t n = 0;
    for (const auto& l : log.lines()) n += l.find(fragment) != std::string::npos;
    return n;
}
}  // namespace

// A change that cannot be written stays pending and reads as not saved; it is tried again by itself until it
// lands, on top of what another process wrote meanwhile.
TEST(Defaults, AChangeThatCouldNotBeWrittenIsTriedAgainUntilItLands) {
    for (const auto& way : kRefusedWrites) {
        SCOPED_TRACE(way.what);
        NoFailedWrites reset;
        DefaultsFolder f;
        const std::string folder = f.dir / "defaults";
        Defaults d("test.unsaved");
        ASSERT_TRUE(d.setBool("updatesBeta", true));
        ASSERT_TRUE(d.synchronize());
        Log::Capture log;
        way.refuse(folder);
        d.setBool("updatesBeta", false);
        EXPECT_FALSE(d.synchronize());
        EXPECT_FALSE(d.saved("updatesBeta"));
        EXPECT_TRUE(d.saved("never changed"));
        EXPECT_TRUE(d.unsaved());
        EXPECT_TRUE(Defaults::anyUnsaved());
        EXPECT_FALSE(d.setInt("count", 1)) << "known not to be in the file";
        EXPECT_FALSE(d.synchronize());
        EXPECT_EQ(d.boolean("updatesBeta"), false) << "held in the process meanwhile";
        EXPECT_EQ(linesWith(log, "could not save"), 1u) << "told once, not at every try";

        // Another process writes the file before the next try: its stamp moves, the change stays on top.
        way.heal(folder, d.filePath(), R"({"outside":{"type":"int","value":7}})");
        EXPECT_EQ(d.integer("outside"), 7);
        EXPECT_EQ(d.boolean("updatesBeta"), false);
        // Nothing else changes: the next try, after its pause, writes it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (d.unsaved() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(d.unsaved());
        EXPECT_TRUE(d.saved("updatesBeta"));
        Defaults again("test.unsaved");
        EXPECT_EQ(again.boolean("updatesBeta"), false);
        EXPECT_EQ(again.integer("count"), 1);
        EXPECT_EQ(again.integer("outside"), 7);
        EXPECT_TRUE(log.contains("after an earlier write failed"));
        EXPECT_TRUE(d.synchronize());
    }
}

// A change still pending when the process ends is tried once more then: written when it can be, logged as
// lost when it cannot, and the end never waits on it.
TEST(Defaults, AChangeThatCouldNotBeWrittenIsTriedAgainAtTheEnd) {
    NoFailedWrites reset;
    DefaultsFolder f;
    {
        Defaults d("test.quit");
        Defaults::failWritesForTesting(2);
        d.setBool("updatesBeta", false);
        while (!d.unsaved()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(d.synchronize());
        EXPECT_TRUE(Defaults::synchronizeAll()) << "the third try lands";
        EXPECT_TRUE(d.saved("updatesBeta"));
        Defaults::failWritesForTesting(1);
        d.setString("left", "at the end");
        while (!d.unsaved()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Defaults("test.quit").boolean("updatesBeta"), false);
    EXPECT_EQ(Defaults("test.quit").string("left"), "at the end") << "written as the instance ended";

    Log::Capture log;
    {
        Defaults d("test.quit");
        Defaults::failWritesForTesting(-1);
        d.setString("left", "never");
        EXPECT_FALSE(Defaults::synchronizeAll());
    }
    EXPECT_TRUE(log.contains("given up (the process is ending): left"));
    Defaults::failWritesForTesting(0);
    EXPECT_EQ(Defaults("test.quit").string("left"), "at the end");
}
