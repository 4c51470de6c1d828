#include "MirravelUI/Question/QuestionContentKey.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace mv {

namespace {

std::size_t contentKeyStandardHash(std::string_view s) { return std::hash<std::string_view>{}(s); }

struct ContentKeyHash {
    using is_transparent = void;
    QuestionContentKey::Hasher hasher = contentKeyStandardHash;
    std::size_t operator()(std::string_view s) const { return hasher(s); }
};

struct ContentKeyTable {
    using Hash = ContentKeyHash;
    struct Entry {
        uint64_t serial = 0;
        uint64_t used = 0;
    };
    std::mutex lock;
    uint64_t next = 0, clock = 0;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> known;

    void forgetOldest() {
        auto oldest = known.begin();
        for (auto it = known.begin(); it != known.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        if (oldest != known.end()) known.erase(oldest);
    }
};

ContentKeyTable& contentKeyTable() {
    static ContentKeyTable t;
    return t;
}

}  // namespace

std::string QuestionContentKey::of(std::string_view id, std::string_view content) {
    ContentKeyTable& t = contentKeyTable();
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.known.find(content);
        if (it == t.known.end()) {
            if (t.known.size() >= kRemembered) t.forgetOldest();
            it = t.known.emplace(std::string(content), ContentKeyTable::Entry{++t.next, 0}).first;
        }
        it->second.used = ++t.clock;
        serial = it->second.serial;
    }
    std::string key(id);
    key += '#';
    key += std::to_string(serial);
    return key;
}

void QuestionContentKey::useHasher(Hasher hasher) {
    ContentKeyTable& t = contentKeyTable();
    std::lock_guard<std::mutex> g(t.lock);
    // The old entries were placed by the old hash; serials are never given twice, so forgetting them is safe.
    ContentKeyTable::Hash h;
    h.hasher = hasher ? hasher : contentKeyStandardHash;
    t.known = decltype(t.known)(0, h);
}

QuestionContentKey::Fields& QuestionContentKey::Fields::add(std::string_view text) {
    m_bytes += std::to_string(text.size());
    m_bytes += ':';
    m_bytes += text;
    return *this;
}

QuestionContentKey::Fields& QuestionContentKey::Fields::add(const std::optional<std::string>& text) {
    if (!text) {
        m_bytes += '-';
        return *this;
    }
    return add(std::string_view(*text));
}

QuestionContentKey::Fields& QuestionContentKey::Fields::add(long long number) {
    m_bytes += '#';
    m_bytes += std::to_string(number);
    m_bytes += ';';
    return *this;
}

}  // namespace mv
