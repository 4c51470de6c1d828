// The update feed: a feed past its caps is refused whole; every item kept has a well-formed build, an https
// enclosure, a length within the archive cap and a signature; each item left out is named; the best item is one
// of the kept ones and newer than the running build.
#include "platform/services/UpdateFeed.hpp"
#include "platform/services/UpdateSignature.hpp"
#include "platform/base/Error.hpp"
#include "tests/fuzz/Fuzz.hpp"

namespace up = platform::services::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [choice, xml] = fuzz::split(fuzz::bytes(data, size));
    platform::base::Error error;
    auto feed = up::parseFeed(xml, &error, choice & 1);
    if (xml.size() > up::kFeedCap) FUZZ_CHECK(!feed);
    if (!feed) return 0;
    FUZZ_CHECK(feed->items.size() <= up::kFeedItemsCap);
    for (const auto& item : feed->items) {
        FUZZ_CHECK(up::wellFormedVersion(item.build));
        if (!item.informationOnly) {
            FUZZ_CHECK(item.enclosureUrl.rfind("https://", 0) == 0);
            FUZZ_CHECK(item.enclosureLength > 0 && item.enclosureLength <= up::kArchiveCap);
            FUZZ_CHECK(!item.signature.empty());
        }
        if (item.releaseNotes) FUZZ_CHECK(item.releaseNotes->rfind("https://", 0) == 0);
        if (item.infoUrl) FUZZ_CHECK(item.infoUrl->rfind("https://", 0) == 0);
    }
    auto best = up::bestItem(*feed, "1", {}, "14.0");
    if (best) {
        FUZZ_CHECK(up::versionNewer(best->build, "1"));
        bool listed = false;
        for (const auto& item : feed->items) listed = listed || item == *best;
        FUZZ_CHECK(listed);
    }
    // An item's signature never passes for bytes it does not sign (the release key's private half is gone).
    if (!feed->items.empty() && !feed->items[0].informationOnly) {
        std::string path = fuzz::writeScratch("archive", xml.substr(0, 64));
        auto refused = up::verifyArchive(path, std::min<size_t>(xml.size(), 64), feed->items[0].signature,
                                         up::releasePublicKey());
        FUZZ_CHECK(refused.has_value());
    }
    return 0;
}
