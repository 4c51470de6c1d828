#pragma once
// The members of a JSON object: kept in the order they were written (files of ours and helper lines keep it),
// found through a hash index once an object is more than a handful of members, so reading or building an object
// of n keys costs O(n), not O(n^2) as a plain ordered list does (100,000 keys took seconds). Members live in a
// deque: a growing object never moves them (a member's key is const, so a vector copied every member, values
// and all, each time it grew). The index hashes keys with a key of this process (KeyHash.hpp): the keys are
// another program's, chosen to collide they would make every lookup a scan of them all.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/detail/meta/type_traits.hpp>

#include "platform/base/KeyHash.hpp"

namespace platform::base {

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct JsonMap : std::deque<std::pair<const Key, T>, Allocator> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::deque<std::pair<const Key, T>, Allocator>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    template <class K>
    using usable_key = nlohmann::detail::enable_if_t<
        nlohmann::detail::is_usable_as_key_type<key_compare, key_type, K>::value, int>;

    JsonMap() noexcept(noexcept(Container())) : Container{} {}
    explicit JsonMap(const Allocator& alloc) noexcept(noexcept(Container(alloc))) : Container{alloc} {}
    template <class It>
    JsonMap(It first, It last, const Allocator& alloc = Allocator()) : Container{first, last, alloc} {
        reindex();
    }
    JsonMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator()) : Container{init, alloc} {
        reindex();
    }

    template <class K, usable_key<K> = 0>
    std::pair<iterator, bool> emplace(K&& key, T&& t) { return place(std::forward<K>(key), std::move(t)); }
    std::pair<iterator, bool> emplace(const key_type& key, T&& t) { return place(key, std::move(t)); }

    T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
    template <class K, usable_key<K> = 0>
    T& operator[](K&& key) { return emplace(std::forward<K>(key), T{}).first->second; }
    const T& operator[](const key_type& key) const { return at(key); }
    template <class K, usable_key<K> = 0>
    const T& operator[](K&& key) const { return at(std::forward<K>(key)); }

    T& at(const key_type& key) { return found(locate(view(key))).second; }
    template <class K, usable_key<K> = 0>
    T& at(K&& key) { return found(locate(view(key))).second; }
    const T& at(const key_type& key) const { return found(locate(view(key))).second; }
    template <class K, usable_key<K> = 0>
    const T& at(K&& key) const { return found(locate(view(key))).second; }

    size_type erase(const key_type& key) { return eraseKey(view(key)); }
    template <class K, usable_key<K> = 0>
    size_type erase(K&& key) { return eraseKey(view(key)); }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        if (first == last) return first;
        const auto gone = std::distance(first, last);
        const auto offset = std::distance(Container::begin(), first);
        // Keys are const: the members after the gap are rebuilt in place, one step down.
        for (auto it = first; std::next(it, gone) != Container::end(); ++it) {
            it->~value_type();
            new (&*it) value_type{std::move(*std::next(it, gone))};
        }
        for (auto n = gone; n > 0; --n) Container::pop_back();
        reindex();
        return Container::begin() + offset;
    }

    // Room in the index for n members, so building an object of n members hashes each key once.
    void reserve(size_type n) {
        if (n <= kScanned) return;
        size_t want = 16;
        while (want < n * 2) want *= 2;
        if (m_slots.size() >= want) return;
        m_slots.assign(want, 0);
        for (size_t i = 0; i < this->size(); ++i) slot(i);
    }

    void clear() noexcept {
        Container::clear();
        m_slots.clear();
    }

    // The most slots one lookup reads: what a key that is not there costs at worst.
    size_t longestProbe() const {
        size_t longest = 0, run = 0;
        for (size_t pass = 0; pass < 2; ++pass)   // a run may wrap past the end
            for (uint64_t v : m_slots) {
                run = v == 0 ? 0 : run + 1;
                longest = std::max(longest, std::min(run, m_slots.size()));
            }
        return m_slots.empty() ? this->size() : longest + 1;
    }

    size_type count(const key_type& key) const { return locate(view(key)) == npos ? 0 : 1; }
    template <class K, usable_key<K> = 0>
    size_type count(K&& key) const { return locate(view(key)) == npos ? 0 : 1; }

    iterator find(const key_type& key) { return iter(locate(view(key))); }
    template <class K, usable_key<K> = 0>
    iterator find(K&& key) { return iter(locate(view(key))); }
    const_iterator find(const key_type& key) const { return citer(locate(view(key))); }
    template <class K, usable_key<K> = 0>
    const_iterator find(K&& key) const { return citer(locate(view(key))); }

    std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type& value) {
        if (auto at = locate(view(value.first)); at != npos) return {iter(at), false};
        Container::push_back(value);
        added();
        return {std::prev(this->end()), true};
    }
    template <class InputIt,
              class = std::enable_if_t<std::is_convertible_v<
                  typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last) {
        for (auto it = first; it != last; ++it) insert(*it);
    }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    // Up to this many members a scan is as quick as hashing and costs no memory.
    static constexpr size_t kScanned = 8;

    // Slot i holds (member index + 1) in its low half and the top of the key's hash in its high half, 0 when
    // empty; open addressing, linear probing, at most half full. The hash half spares reading the members'
    // keys (scattered in memory) for slots of other keys.
    std::vector<uint64_t> m_slots;
    static uint64_t tag(size_t h) { return static_cast<uint64_t>(h) & 0xffffffff00000000ULL; }

    template <class K>
    std::pair<iterator, bool> place(K&& key, T&& t) {
        if (auto at = locate(view(key)); at != npos) return {iter(at), false};
        Container::emplace_back(std::forward<K>(key), std::move(t));
        added();
        return {std::prev(this->end()), true};
    }

    const value_type& item(size_t i) const { return *(this->begin() + static_cast<ptrdiff_t>(i)); }
    value_type& item(size_t i) { return *(this->begin() + static_cast<ptrdiff_t>(i)); }

    template <class K>
    static std::string_view view(const K& key) {
        return std::string_view(key);
    }
    static size_t hash(std::string_view k) { return static_cast<size_t>(keyHash(k)); }

    size_t locate(std::string_view key) const {
        if (m_slots.empty()) {
            for (size_t i = 0; i < this->size(); ++i)
                if (std::string_view(item(i).first) == key) return i;
            return npos;
        }
        const size_t mask = m_slots.size() - 1;
        const size_t h = hash(key);
        const uint64_t t = tag(h);
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            const uint64_t v = m_slots[s];
            if (v == 0) return npos;
            const size_t at = static_cast<size_t>(v & 0xffffffffULL) - 1;
            if ((v & 0xffffffff00000000ULL) == t && std::string_view(item(at).first) == key) return at;
        }
    }

    void slot(size_t index) {
        const size_t mask = m_slots.size() - 1;
        const size_t h = hash(std::string_view(item(index).first));
        size_t s = h & mask;
        while (m_slots[s] != 0) s = (s + 1) & mask;
        m_slots[s] = tag(h) | static_cast<uint64_t>(index + 1);
    }

    void reindex() {
        m_slots.clear();
        if (this->size() <= kScanned) return;
        size_t n = 16;
        while (n < this->size() * 2) n *= 2;
        m_slots.assign(n, 0);
        for (size_t i = 0; i < this->size(); ++i) slot(i);
    }

    // The member just appended at the back.
    void added() {
        if (m_slots.empty() && this->size() <= kScanned) return;
        if (m_slots.empty() || this->size() * 2 > m_slots.size()) reindex();
        else slot(this->size() - 1);
    }

    size_type eraseKey(std::string_view key) {
        auto at = locate(key);
        if (at == npos) return 0;
        erase(iter(at));
        return 1;
    }

    iterator iter(size_t at) { return at == npos ? this->end() : this->begin() + static_cast<ptrdiff_t>(at); }
    const_iterator citer(size_t at) const {
        return at == npos ? this->end() : this->begin() + static_cast<ptrdiff_t>(at);
    }
    value_type& found(size_t at) {
        if (at == npos) throw std::out_of_range("key not found");
        return item(at);
    }
    const value_type& found(size_t at) const {
        if (at == npos) throw std::out_of_range("key not found");
        return item(at);
    }
};

}  // namespace platform::base
