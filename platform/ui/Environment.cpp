#include "platform/ui/Environment.hpp"

#include <map>

namespace platform::ui {

bool Environment::sameAs(const Environment& other) const {
    if (m_head == other.m_head) return true;
    auto flatten = [](const Entry* e) {
        std::map<const void*, const Entry*> m;
        for (; e; e = e->next.get()) m.emplace(e->key, e);   // the first (newest) wins
        return m;
    };
    auto a = flatten(m_head.get()), b = flatten(other.m_head.get());
    if (a.size() != b.size()) return false;
    for (auto& [k, ea] : a) {
        auto it = b.find(k);
        if (it == b.end()) return false;
        const Entry* eb = it->second;
        if (ea->value == eb->value) continue;
        if (!ea->equals || !ea->equals(ea->value.get(), eb->value.get())) return false;
    }
    return true;
}

}  // namespace platform::ui
