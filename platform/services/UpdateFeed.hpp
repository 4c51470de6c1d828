#pragma once
// The update feed: an RSS item list, each item naming a build, its display version, an optional channel and
// minimum system, release notes and an enclosure (address, length, Ed25519 signature). Reading is strict: an
// item with a malformed version, an insecure or odd address, a missing length or signature is left out with
// its reason, and the others still count.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/SoftwareUpdate.hpp"

namespace platform::services::update {

inline constexpr size_t kFeedCap = 2u << 20;        // bytes of feed read
inline constexpr size_t kFeedItemsCap = 500;        // items a feed may list
inline constexpr uint64_t kArchiveCap = uint64_t{512} << 20;

struct Feed {
    std::vector<Item> items;                 // the readable ones, in feed order
    std::vector<std::string> refused;        // one worded reason per item left out
};

// None (with a worded error, in Chinese when `zh`) when the text is not a feed at all, too large, or lists too many items.
std::optional<Feed> parseFeed(std::string_view xml, platform::base::Error* error, bool zh = false);

// Whole numbers separated by dots: at most four pieces of at most nine digits each ("1", "1.4", "1.4.2.212").
bool wellFormedVersion(std::string_view v);

// The newest item this build may take: a channel of `channels` (or none), a minimum system met, a build newer
// than `runningBuild`. Information-only items count too.
std::optional<Item> bestItem(const Feed& feed, const std::string& runningBuild, const std::set<std::string>& channels,
                             const std::string& systemVersion);

// Dot-separated whole numbers compared piece by piece (a missing piece counts as 0).
bool versionNewer(const std::string& a, const std::string& than);

}  // namespace platform::services::update
