#include <gtest/gtest.h>

#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/Crypto.hpp"

namespace crypto = platform::services::Crypto;
namespace b = platform::base;

TEST(Crypto, Sha256MatchesKnownDigestsWholeAndInPieces) {
    EXPECT_EQ(crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    crypto::Sha256 h;
    h.update("a");
    h.update("");
    h.update("bc");
    EXPECT_EQ(h.hexDigest(), crypto::sha256Hex("abc"));
    std::string dir = b::Places::userTemp() + "/crypto-sha";
    b::makeDirs(dir, 0700);
    std::string big(3 * 65536 + 17, 'q');
    ASSERT_TRUE(b::writeAtomic(dir + "/big", big));
    EXPECT_EQ(crypto::sha256FileHex(dir + "/big"), crypto::sha256Hex(big));
    EXPECT_EQ(crypto::sha256FileHex(dir + "/big", 1000), std::nullopt) << "past the cap";
    EXPECT_EQ(crypto::sha256FileHex(dir), std::nullopt) << "a folder";
    ::symlink((dir + "/big").c_str(), (dir + "/link").c_str());
    EXPECT_EQ(crypto::sha256FileHex(dir + "/link"), std::nullopt) << "a link is not followed";
    ::mkfifo((dir + "/fifo").c_str(), 0600);
    EXPECT_EQ(crypto::sha256FileHex(dir + "/fifo"), std::nullopt) << "a FIFO is refused without blocking";
    b::removeTree(dir);
}

TEST(Crypto, GcmOpensWhatItSealedAndNothingAltered) {
    std::string key = crypto::randomBytes(32);
    std::string plain(200000, 'p');
    auto sealed = crypto::aesGcmSeal(key, plain, "aad-1.0");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), plain.size() + 28);
    EXPECT_EQ(crypto::aesGcmOpen(key, *sealed, "aad-1.0"), plain);
    EXPECT_EQ(crypto::aesGcmOpen(key, *sealed, "aad-1.1"), std::nullopt) << "other associated data";
    EXPECT_EQ(crypto::aesGcmOpen(crypto::randomBytes(32), *sealed, "aad-1.0"), std::nullopt) << "other key";
    EXPECT_EQ(crypto::aesGcmOpen(key.substr(0, 16), *sealed, "aad-1.0"), std::nullopt) << "short key";
    for (size_t at : {size_t{0}, size_t{12}, sealed->size() / 2, sealed->size() - 1}) {
        std::string bad = *sealed;
        bad[at] ^= 1;
        EXPECT_EQ(crypto::aesGcmOpen(key, bad, "aad-1.0"), std::nullopt) << "byte " << at;
    }
    EXPECT_EQ(crypto::aesGcmOpen(key, sealed->substr(0, 27), "aad-1.0"), std::nullopt) << "27 bytes";
    auto empty = crypto::aesGcmSeal(key, "", "x");
    ASSERT_TRUE(empty);
    EXPECT_EQ(crypto::aesGcmOpen(key, *empty, "x"), std::string());
}

TEST(Crypto, FileOpenStreamsAndLeavesNothingUnauthenticated) {
    std::string dir = b::Places::userTemp() + "/crypto-file";
    b::removeTree(dir);
    b::makeDirs(dir, 0700);
    std::string key = crypto::randomBytes(32);
    std::string plain(5 * 65536 + 3, 'z');
    ASSERT_TRUE(b::writeAtomic(dir + "/plain", plain));
    ASSERT_TRUE(crypto::aesGcmSealFile(key, dir + "/plain", dir + "/sealed", "v1"));
    EXPECT_EQ(crypto::aesGcmOpen(key, *b::readFile(dir + "/sealed", 1 << 24), "v1"), plain) << "one format";
    using R = crypto::OpenFileResult;
    EXPECT_EQ(crypto::aesGcmOpenFile(key, dir + "/sealed", dir + "/out", "v1"), R::ok);
    EXPECT_EQ(b::readFile(dir + "/out", 1 << 24), plain);
    EXPECT_EQ(b::mode(dir + "/out"), std::optional<mode_t>(0600));
    EXPECT_EQ(crypto::aesGcmOpenFile(key, dir + "/sealed", dir + "/out", "v1"), R::writeFailed) << "never overwrites";
    std::string sealed = *b::readFile(dir + "/sealed", 1 << 24);
    std::string tampered = sealed;
    tampered[tampered.size() - 3] ^= 0x40;
    ASSERT_TRUE(b::writeAtomic(dir + "/tampered", tampered));
    ASSERT_TRUE(b::writeAtomic(dir + "/short", sealed.substr(0, 27)));
    struct Case {
        const char* name;
        std::string key, from, aad;
        int64_t cap;
        R expected;
    } cases[] = {
        {"altered tag", key, dir + "/tampered", "v1", INT64_MAX, R::notAuthentic},
        {"other aad", key, dir + "/sealed", "v2", INT64_MAX, R::notAuthentic},
        {"wrong key", crypto::randomBytes(32), dir + "/sealed", "v1", INT64_MAX, R::notAuthentic},
        {"key of 16 bytes", key.substr(0, 16), dir + "/sealed", "v1", INT64_MAX, R::badKey},
        {"27 bytes", key, dir + "/short", "v1", INT64_MAX, R::tooShort},
        {"past the cap", key, dir + "/sealed", "v1", 1000, R::tooLarge},
        {"missing", key, dir + "/none", "v1", INT64_MAX, R::unreadable},
        {"a folder", key, dir, "v1", INT64_MAX, R::unreadable},
    };
    for (const auto& c : cases) {
        b::remove(dir + "/bad-out");
        EXPECT_EQ(crypto::aesGcmOpenFile(c.key, c.from, dir + "/bad-out", c.aad, c.cap), c.expected) << c.name;
        EXPECT_FALSE(b::exists(dir + "/bad-out")) << c.name << ": no plaintext is left";
    }
    b::removeTree(dir);
}
