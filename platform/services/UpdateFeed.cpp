#include "platform/services/UpdateFeed.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <variant>

#include "platform/base/Base64.hpp"
#include "platform/base/Url.hpp"

namespace platform::services::update {

namespace b = platform::base;

namespace {

std::string trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n"), z = s.find_last_not_of(" \t\r\n");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, z - a + 1));
}

std::optional<std::string> childText(const pugi::xml_node& item, const char* name) {
    auto n = item.child(name);
    if (!n) return std::nullopt;
    return trimmed(n.text().get());
}

// An https address with a host and no user, password or odd characters.
bool secureAddress(const std::string& url) {
    if (url.empty() || url.size() > 2048) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return false;
    auto u = b::Url::parse(url);
    return u && u->scheme == std::string("https") && u->host && !u->host->empty() && !u->user && !u->password;
}

std::optional<uint64_t> wholeNumber(std::string_view s) {
    if (s.empty() || s.size() > 19) return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The item, or the reason it is left out.
std::variant<Item, std::string> readItem(const pugi::xml_node& node, size_t index, bool zh) {
    auto why = [&](const std::string& chinese, const std::string& english) {
        return zh ? "第 " + std::to_string(index + 1) + " 条：" + chinese : "Item " + std::to_string(index + 1) + ": " + english;
    };
    Item item;
    item.title = childText(node, "title").value_or("");
    item.build = childText(node, "mv:version").value_or("");
    item.displayVersion = childText(node, "mv:shortVersionString").value_or(item.build);
    if (!wellFormedVersion(item.build)) return why("它的版本“" + item.build.substr(0, 40) + "”不是版本号。", "its version \"" + item.build.substr(0, 40) + "\" is not a version.");
    if (!wellFormedVersion(item.displayVersion)) return why("它显示的版本不是版本号。", "its display version is not a version.");
    item.channel = childText(node, "mv:channel");
    if (item.channel && (item.channel->empty() || item.channel->size() > 32)) return why("它的渠道读不出来。", "its channel is not readable.");
    item.minimumSystem = childText(node, "mv:minimumSystemVersion");
    if (item.minimumSystem && !wellFormedVersion(*item.minimumSystem)) return why("它要求的最低系统不是版本号。", "its minimum system is not a version.");
    if (auto notes = childText(node, "mv:releaseNotesLink"); notes && secureAddress(*notes)) item.releaseNotes = notes;
    item.informationOnly = bool(node.child("mv:informationalUpdate"));
    if (item.informationOnly) {
        if (auto link = childText(node, "link"); link && secureAddress(*link)) item.infoUrl = link;
        return item;
    }
    auto enclosure = node.child("enclosure");
    if (!enclosure) return why("它没有下载。", "it has no download.");
    item.enclosureUrl = trimmed(enclosure.attribute("url").value());
    if (!secureAddress(item.enclosureUrl)) return why("它的下载地址不是安全的（https）地址。", "its download address is not a secure (https) address.");
    auto length = wholeNumber(trimmed(enclosure.attribute("length").value()));
    if (!length || *length == 0 || *length > kArchiveCap) return why("它的下载没有可用的长度。", "its download has no usable length.");
    item.enclosureLength = *length;
    item.signature = trimmed(enclosure.attribute("mv:edSignature").value());
    auto sig = b::base64Decode(item.signature);
    if (!sig || sig->size() != 64) return why("它的下载没有签名。", "its download is not signed.");
    return item;
}

}  // namespace

bool wellFormedVersion(std::string_view v) {
    if (v.empty() || v.size() > 40) return false;
    int pieces = 0;
    size_t i = 0;
    while (true) {
        size_t j = v.find('.', i);
        auto piece = v.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (piece.empty() || piece.size() > 9 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (++pieces > 4) return false;
        if (j == std::string_view::npos) return true;
        i = j + 1;
    }
}

std::optional<Feed> parseFeed(std::string_view xml, b::Error* error, bool zh) {
    auto fail = [&](const std::string& chinese, const std::string& english) -> std::optional<Feed> {
        if (error) *error = update::error(feedInvalid, zh ? chinese : english);
        return std::nullopt;
    };
    if (xml.size() > kFeedCap) return fail("更新源比允许的大。", "The update feed is larger than a feed can be.");
    pugi::xml_document doc;
    // No entity expansion beyond the standard ones, no processing of DOCTYPE.
    auto parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) return fail("更新源不是能读的 XML。", "The update feed is not readable XML.");
    auto channel = doc.child("rss").child("channel");
    if (!channel) return fail("这不是更新源。", "The update feed is not a feed.");
    Feed feed;
    size_t index = 0;
    for (auto node : channel.children("item")) {
        if (index >= kFeedItemsCap) return fail("更新源列出的条目比允许的多。", "The update feed lists more items than a feed can.");
        auto read = readItem(node, index++, zh);
        if (auto* item = std::get_if<Item>(&read)) feed.items.push_back(std::move(*item));
        else feed.refused.push_back(std::get<std::string>(read));
    }
    return feed;
}

bool versionNewer(const std::string& a, const std::string& than) {
    auto pieces = [](const std::string& v) {
        std::vector<uint64_t> out;
        size_t i = 0;
        while (i <= v.size()) {
            size_t j = v.find('.', i);
            if (j == std::string::npos) j = v.size();
            out.push_back(wholeNumber(v.substr(i, j - i)).value_or(0));
            i = j + 1;
        }
        return out;
    };
    auto x = pieces(a), y = pieces(than);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        uint64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q) return p > q;
    }
    return false;
}

std::optional<Item> bestItem(const Feed& feed, const std::string& runningBuild, const std::set<std::string>& channels,
                             const std::string& systemVersion) {
    std::optional<Item> best;
    for (auto& item : feed.items) {
        if (item.channel && !channels.count(*item.channel)) continue;
        if (item.minimumSystem && versionNewer(*item.minimumSystem, systemVersion)) continue;
        if (!versionNewer(item.build, runningBuild)) continue;   // never a downgrade, never the same build
        if (!best || versionNewer(item.build, best->build)) best = item;
    }
    return best;
}

}  // namespace platform::services::update
