#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/base/Base64.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/UpdateFeed.hpp"
#include "platform/services/UpdateSignature.hpp"
#include "tests/support/UpdateTestKey.hpp"

namespace up = platform::services::update;
namespace b = platform::base;

namespace {

const std::string kSig = b::base64Encode(std::string(64, 's'));

std::string feedOf(const std::string& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:mv=\"https://mirravel.app/xml/updates\"><channel>" + items + "</channel></rss>";
}
std::string itemOf(const std::string& build, const std::string& url = "https://u.test/a.tar", const std::string& extra = "",
                   const std::string& length = "100", const std::string& sig = kSig) {
    return "<item><mv:version>" + build + "</mv:version>" + extra + "<enclosure url=\"" + url + "\" length=\"" + length +
           "\" mv:edSignature=\"" + sig + "\"/></item>";
}

}  // namespace

TEST(UpdateFeed, WholeFeedsThatAreRefused) {
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "<item/>";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"not XML", "this is not a feed {", "The update feed is not readable XML."},
        {"XML, not a feed", "<?xml version=\"1.0\"?><html><body/></html>", "The update feed is not a feed."},
        {"50 MB", feedOf(std::string(50u << 20, ' ')), "The update feed is larger than a feed can be."},
        {"10,000 items", feedOf(many), "The update feed lists more items than a feed can."},
        {"an entity bomb", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><rss><channel>&b;</channel></rss>",
         ""},
    };
    for (auto& c : cases) {
        b::Error e;
        auto feed = up::parseFeed(c.text, &e);
        if (c.error.empty()) {
            ASSERT_TRUE(feed) << c.name << ": entities are never expanded into items";
            EXPECT_TRUE(feed->items.empty()) << c.name;
            continue;
        }
        EXPECT_FALSE(feed) << c.name;
        EXPECT_EQ(e.description, c.error) << c.name;
        EXPECT_EQ(e.domain, up::kDomain) << c.name;
    }
}

TEST(UpdateFeed, BadItemsAreLeftOutWithTheirReasonAndTheGoodOnesStay) {
    struct Case {
        const char* name;
        std::string item;
        std::string reason;   // empty: read
    } cases[] = {
        {"a good item", itemOf("300"), ""},
        {"five pieces", itemOf("1.2.3.4.5"), "Item 1: its version \"1.2.3.4.5\" is not a version."},
        {"negative", itemOf("-1"), "Item 1: its version \"-1\" is not a version."},
        {"an exponent", itemOf("1e9"), "Item 1: its version \"1e9\" is not a version."},
        {"empty", itemOf(""), "Item 1: its version \"\" is not a version."},
        {"a piece of ten digits", itemOf("1234567890"), "Item 1: its version \"1234567890\" is not a version."},
        {"an http enclosure", itemOf("300", "http://u.test/a.tar"), "Item 1: its download address is not a secure (https) address."},
        {"a file enclosure", itemOf("300", "file:///etc/passwd"), "Item 1: its download address is not a secure (https) address."},
        {"credentials in the address", itemOf("300", "https://me:pw@u.test/a.tar"), "Item 1: its download address is not a secure (https) address."},
        {"a control character", itemOf("300", "https://u.test/a\x01.tar"), "Item 1: its download address is not a secure (https) address."},
        {"no length", itemOf("300", "https://u.test/a.tar", "", ""), "Item 1: its download has no usable length."},
        {"a length of 1e9", itemOf("300", "https://u.test/a.tar", "", "1e9"), "Item 1: its download has no usable length."},
        {"a length past the cap", itemOf("300", "https://u.test/a.tar", "", "99999999999"), "Item 1: its download has no usable length."},
        {"no signature", itemOf("300", "https://u.test/a.tar", "", "100", ""), "Item 1: its download is not signed."},
        {"a short signature", itemOf("300", "https://u.test/a.tar", "", "100", b::base64Encode("short")), "Item 1: its download is not signed."},
        {"no enclosure", "<item><mv:version>300</mv:version></item>", "Item 1: it has no download."},
        {"a bad minimum system", itemOf("300", "https://u.test/a.tar", "<mv:minimumSystemVersion>new</mv:minimumSystemVersion>"),
         "Item 1: its minimum system is not a version."},
    };
    for (auto& c : cases) {
        b::Error e;
        auto feed = up::parseFeed(feedOf(c.item + itemOf("250")), &e);
        ASSERT_TRUE(feed) << c.name;
        if (c.reason.empty()) {
            EXPECT_EQ(feed->items.size(), 2u) << c.name;
            EXPECT_TRUE(feed->refused.empty()) << c.name;
        } else {
            ASSERT_EQ(feed->items.size(), 1u) << c.name << ": the good one stays";
            EXPECT_EQ(feed->items[0].build, "250") << c.name;
            EXPECT_EQ(feed->refused, std::vector<std::string>{c.reason}) << c.name;
        }
    }
}

TEST(UpdateFeed, TheBestItemIsTheNewestThisBuildMayTake) {
    std::string notes = "<mv:releaseNotesLink>https://mirravel.app/n</mv:releaseNotesLink>";
    auto feed = *up::parseFeed(feedOf(itemOf("300", "https://u.test/a.tar", notes) + itemOf("400", "https://u.test/b.tar", "<mv:channel>beta</mv:channel>") +
                                      itemOf("500", "https://u.test/c.tar", "<mv:minimumSystemVersion>27</mv:minimumSystemVersion>") +
                                      itemOf("200") +
                                      "<item><mv:version>350</mv:version><mv:informationalUpdate/><link>file:///x</link></item>"),
                               nullptr);
    struct Case {
        std::string running;
        std::set<std::string> channels;
        std::optional<std::string> best;
    } cases[] = {
        {"212", {}, "350"},
        {"212", {"beta"}, "400"},
        {"400", {"beta"}, std::nullopt},
        {"350", {}, std::nullopt},
        {"1000", {"beta"}, std::nullopt},
    };
    for (auto& c : cases) {
        auto best = up::bestItem(feed, c.running, c.channels, "26.0.0");
        EXPECT_EQ(best ? std::optional<std::string>(best->build) : std::nullopt, c.best) << c.running;
    }
    EXPECT_EQ(up::bestItem(feed, "212", {}, "27.1")->build, "500") << "a system that meets the minimum";
    EXPECT_EQ(feed.items[0].releaseNotes, std::optional<std::string>("https://mirravel.app/n"));
    auto info = up::bestItem(feed, "212", {}, "26.0.0");
    EXPECT_TRUE(info->informationOnly);
    EXPECT_EQ(info->infoUrl, std::nullopt) << "only a secure page is kept";
}

namespace {
std::string signWith(const std::string& seed, const std::string& data) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.data()), seed.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get());
    std::string sig(64, '\0');
    size_t n = sig.size();
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return b::base64Encode(sig);
}
}  // namespace

TEST(UpdateSignature, TheArchiveMustBeExactlyItsLengthAndSignedByTheKey) {
    auto dir = b::Places::userTemp() + "/update-signature";
    b::removeTree(dir);
    b::makeDirs(dir);
    std::string data(100000, 'a');
    auto path = dir + "/a.tar";
    b::writeAtomic(path, data);
    auto seed = *b::base64Decode("0LA12kX+ixjGT11dqZoHbUTuiSp5jQoP6zDBfzuWOTA=");   // the test key's private half
    auto good = signWith(seed, data);
    EXPECT_EQ(up::verifyArchive(path, data.size(), good, mv::testkit::kTestOnlyPublicKey), std::nullopt);
    struct Case {
        const char* name;
        uint64_t length;
        std::string sig, key;
        int64_t code;
    } cases[] = {
        {"the release key", data.size(), good, up::releasePublicKey(), up::signatureInvalid},
        {"another signer", data.size(), signWith(std::string(32, 'k'), data), mv::testkit::kTestOnlyPublicKey, up::signatureInvalid},
        {"a signature of other bytes", data.size(), signWith(seed, data + "x"), mv::testkit::kTestOnlyPublicKey, up::signatureInvalid},
        {"no signature", data.size(), "", mv::testkit::kTestOnlyPublicKey, up::signatureInvalid},
        {"a longer declared length", data.size() + 1, good, mv::testkit::kTestOnlyPublicKey, up::sizeMismatch},
        {"a shorter declared length", data.size() - 1, good, mv::testkit::kTestOnlyPublicKey, up::sizeMismatch},
    };
    // The key a build checks with is the release setting's, never the tests' own.
    EXPECT_STRNE(up::releasePublicKey(), mv::testkit::kTestOnlyPublicKey);
    EXPECT_EQ(b::base64Decode(up::releasePublicKey()).value_or("").size(), 32u);
    EXPECT_EQ(up::EngineConfig::forBundle(b::Bundle(dir)).publicKey, up::releasePublicKey());
    for (auto& c : cases) {
        auto e = up::verifyArchive(path, c.length, c.sig, c.key);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->code, c.code) << c.name;
    }
    ::symlink(path.c_str(), (dir + "/link.tar").c_str());
    EXPECT_TRUE(up::verifyArchive(dir + "/link.tar", data.size(), good, mv::testkit::kTestOnlyPublicKey)) << "a link is not followed";
    ::mkfifo((dir + "/fifo.tar").c_str(), 0600);
    EXPECT_TRUE(up::verifyArchive(dir + "/fifo.tar", data.size(), good, mv::testkit::kTestOnlyPublicKey)) << "a FIFO, without waiting";
    b::removeTree(dir);
}
