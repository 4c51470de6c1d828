#include <gtest/gtest.h>

#include "main/Companion/ZuliKeyStore.hpp"
#include "main/Companion/ZuliVault.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/Keychain.hpp"

namespace b = platform::base;
namespace kc = platform::services::Keychain;

namespace {

class ZuliKeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = b::Places::userTemp() + "/keychain-test";
        b::removeTree(folder);
        kc::testing::setFolder(folder);
        kc::testing::setLocked(false);
    }
    void TearDown() override {
        kc::testing::setLocked(false);
        kc::testing::setFolder("");
        b::removeTree(folder);
    }
    const mv::ZuliKeyStore& keys = mv::ZuliKeyStore::keychain();
    std::string folder;
};

}  // namespace

TEST_F(ZuliKeyStoreTest, KeysOfExactlyThirtyTwoBytesReplacedAndPruned) {
    std::string k1(32, 'a'), k2(32, 'b');
    EXPECT_EQ(keys.read("1.4.2"), std::nullopt);
    EXPECT_TRUE(keys.write(k1, "1.4.2"));
    EXPECT_EQ(keys.read("1.4.2"), k1);
    EXPECT_TRUE(keys.write(k2, "1.4.2")) << "an item that exists is replaced";
    EXPECT_EQ(keys.read("1.4.2"), k2);
    EXPECT_EQ(b::mode(kc::folder()), std::optional<mode_t>(0700));
    for (const auto& n : b::listDir(kc::folder())) EXPECT_EQ(b::mode(kc::folder() + "/" + n), std::optional<mode_t>(0600));
    EXPECT_FALSE(kc::folder().starts_with(mv::KernelPaths::supportDir())) << "never beside the packages";

    for (size_t n : {31u, 33u}) {
        kc::testing::putRaw(mv::ZuliKeyStore::service, "zuli-odd", std::string(n, 'x'));
        EXPECT_EQ(keys.read("odd"), std::nullopt) << n << " bytes";
    }
    EXPECT_TRUE(keys.write(k1, "1.4.1"));
    kc::add("another.service", "zuli-1.4.1", "", k1);
    keys.prune("1.4.2");
    EXPECT_EQ(keys.read("1.4.1"), std::nullopt);
    EXPECT_EQ(keys.read("odd"), std::nullopt);
    EXPECT_EQ(keys.read("1.4.2"), k2);
    std::string other;
    EXPECT_EQ(kc::read("another.service", "zuli-1.4.1", &other), kc::Status::ok) << "other services are left alone";

    b::setMode(kc::folder() + "/" + b::listDir(kc::folder()).front(), 0644);
    bool refused = false;
    for (const auto& n : b::listDir(kc::folder())) {
        b::setMode(kc::folder() + "/" + n, 0644);
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(keys.read("1.4.2"), std::nullopt) << "an item others may read is never read";
}

TEST_F(ZuliKeyStoreTest, ALockedOrMissingStoreGivesNothingAndNeverFails) {
    keys.prune("1.0");   // nothing there: no error
    EXPECT_TRUE(keys.write(std::string(32, 'k'), "1.0"));
    kc::testing::setLocked(true);
    EXPECT_EQ(keys.read("1.0"), std::nullopt);
    EXPECT_FALSE(keys.write(std::string(32, 'k'), "1.1"));
    keys.prune("1.1");
    kc::testing::setLocked(false);
    EXPECT_EQ(keys.read("1.0"), std::string(32, 'k')) << "the locked prune removed nothing";
    b::removeTree(folder);
    b::writeAtomic(folder, "a file where the folder should be");
    EXPECT_FALSE(keys.write(std::string(32, 'k'), "1.2"));
    EXPECT_EQ(keys.read("1.2"), std::nullopt);
    EXPECT_EQ(mv::ZuliVault::keyStoreLine(), "zuli keys: file store (fallback)");
}

TEST_F(ZuliKeyStoreTest, PruneKeepsAnItemThatNamesNoAccount) {
    EXPECT_TRUE(keys.write(std::string(32, 'a'), "1.4.1"));
    EXPECT_TRUE(keys.write(std::string(32, 'b'), "1.4.2"));
    // An item of the service without an account, where an empty account's item would be.
    std::string bare = kc::folder() + "/" + b::hexEncode(mv::ZuliKeyStore::service) + "..item";
    b::writeAtomic(bare, R"({"label":"","sealed":"","service":"app.mirravel.vond.buddy"})", 0600);
    keys.prune("1.4.2");
    EXPECT_EQ(keys.read("1.4.1"), std::nullopt);
    EXPECT_EQ(keys.read("1.4.2"), std::string(32, 'b'));
    EXPECT_TRUE(b::exists(bare)) << "not one of ours to judge";
}
