#include "platform/ui/Environment.hpp"

#include <algorithm>
#include <map>

namespace platform::ui {

namespace {
template <class Entry>
std::map<const void*, const Entry*> flatten(const Entry* e) {
    std::map<const void*, const Entry*> m;
    for (; e; e = e->next.get()) m.emplace(e->key, e);   // the first (newest) wins
    return m;
}
template <class Entry>
bool sameValue(const Entry* a, const Entry* b) {
    if (a->value == b->value) return true;
    return a->equals && a->equals(a->value.get(), b->value.get());
}
}  // namespace

bool Environment::sameAs(const Environment& other) const {
    if (m_head == other.m_head) return true;
    auto a = flatten(m_head.get()), b = flatten(other.m_head.get());
    if (a.size() != b.size()) return false;
    for (auto& [k, ea] : a) {
        auto it = b.find(k);
        if (it == b.end() || !sameValue(ea, it->second)) return false;
    }
    return true;
}

bool Environment::sameEntriesAs(const Environment& other, bool (*ignored)(const void* key)) const {
    const Entry* a = m_head.get();
    const Entry* b = other.m_head.get();
    for (; a != b; a = a->next.get(), b = b->next.get()) {
        if (!a || !b || a->key != b->key) return false;
        if (!(ignored && ignored(a->key)) && !sameValue(a, b)) return false;
    }
    return true;
}

std::vector<std::pair<const void*, bool>> Environment::changedKeys(const Environment& other) const {
    std::vector<std::pair<const void*, bool>> out;
    if (m_head == other.m_head) return out;
    auto a = flatten(m_head.get()), b = flatten(other.m_head.get());
    for (auto& [k, ea] : a) {
        auto it = b.find(k);
        if (it == b.end() || !sameValue(ea, it->second)) out.emplace_back(k, ea->bodiesOnly);
    }
    for (auto& [k, eb] : b)
        if (!a.count(k)) out.emplace_back(k, eb->bodiesOnly);
    return out;
}

bool Environment::sameAs(const Environment& other, const std::vector<const void*>& read) const {
    if (m_head == other.m_head) return true;
    const bool readAll = std::find(read.begin(), read.end(), nullptr) != read.end();
    for (auto& [key, bodiesOnly] : changedKeys(other))
        if (!bodiesOnly || readAll || std::find(read.begin(), read.end(), key) != read.end()) return false;
    return true;
}

}  // namespace platform::ui
