// Settings files that cannot be used: each gives Agent Use off, says so, and stays as it was until the person
// changes a setting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;

struct SettingsBadInputTest : ::testing::Test {
    UILanguage::Override english{false};
    testkit::PeerWorld world;
    platform::loop::ManualClock clock{1.8e9};
};

TEST_F(SettingsBadInputTest, UnusableSettingsFilesAsATable) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool replacedBySwitch;   // the person's own change writes a readable file in its place
    };
    const std::string target = world.path("elsewhere.json");
    const std::vector<Case> cases = {
        {"another version", [](const std::string& p) { pb::writeAtomic(p, R"({"version":2,"agent_use":true,"revision":9})"); }, false},
        {"truncated", [](const std::string& p) { pb::writeAtomic(p, R"({"version":1,"agent_use":tr)"); }, true},
        {"not an object", [](const std::string& p) { pb::writeAtomic(p, "[1,2]"); }, true},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"a symlink", [&](const std::string& p) {
             pb::writeAtomic(target, R"({"version":1,"agent_use":true,"revision":3})");
             ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0);
         }, true},
        {"4 MB of spaces", [](const std::string& p) { pb::writeAtomic(p, std::string(5 << 20, ' ')); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MacConfigStore::filePath();
        pb::makeDirs(world.runDir());
        pb::remove(path);
        c.make(path);
        const auto before = pb::lstat(path);
        auto reading = MacConfigStore::read(pb::Defaults::standard());
        EXPECT_TRUE(reading.unusable);
        EXPECT_FALSE(reading.values.agentUse) << "fails closed";
        // Nothing but the person's own change writes over it: the scope's save of the mirror days does not.
        EXPECT_FALSE(MacConfigStore::update(pb::Defaults::standard(), "vond", [](MacConfigStore::Values& v) { v.mirrorDays = 30; }));
        EXPECT_EQ(pb::lstat(path).isRegular, before.isRegular);
        EXPECT_EQ(pb::lstat(path).size, before.size);
        auto model = MacConfigModel::makeForTesting();
        EXPECT_TRUE(model->unreadable.peek());
        EXPECT_FALSE(model->agentUse.peek());
        model->setAutoCover(false);
        auto after = MacConfigStore::read(pb::Defaults::standard());
        EXPECT_EQ(!after.unusable, c.replacedBySwitch);
        if (c.replacedBySwitch) {
            EXPECT_FALSE(after.values.agentUse) << "written closed";
            EXPECT_FALSE(after.values.autoCover);
            EXPECT_TRUE(pb::lstat(path).isRegular);
        }
        if (c.make && std::string(c.name) == "a symlink")
            EXPECT_EQ(pb::readFile(target), std::optional<std::string>(R"({"version":1,"agent_use":true,"revision":3})")) << "the link's target untouched";
        pb::remove(path);
    }
}

TEST_F(SettingsBadInputTest, TheLockFileBesideTheSettingsHoldsOffTheOtherWriter) {
    // The sync service's stand-in rewrites the file under the same lock: while we hold it, it waits.
    pb::makeDirs(world.runDir());
    MacConfigStore::current(pb::Defaults::standard());
    auto held = pb::FileLock::acquire(MacConfigStore::lockPath(), 0);
    ASSERT_TRUE(held);
    EXPECT_FALSE(pb::FileLock::acquire(MacConfigStore::lockPath(), 0.01)) << "one holder at a time";
    held.reset();
    EXPECT_TRUE(pb::FileLock::acquire(MacConfigStore::lockPath(), 0.01));
    ASSERT_EQ(::mkfifo((world.runDir() + "/fifo.lock").c_str(), 0600), 0);
    EXPECT_FALSE(pb::FileLock::acquire(world.runDir() + "/fifo.lock", 0)) << "a FIFO is no lock file, and is not waited on";
}

}  // namespace
}  // namespace mv
