#include "platform/appkit/HotKey.hpp"

#include <vector>

namespace platform::appkit {

namespace {
struct HotKeyEntry {
    uint64_t reg;
    uint32_t keyCode, modifiers;
    HotKeyID id;
    HotKey::Handler handler;
};
std::vector<HotKeyEntry>& hotKeys() {
    static auto* e = new std::vector<HotKeyEntry>();
    return *e;
}
uint64_t g_nextHotKey = 1;
}  // namespace

std::optional<HotKey> HotKey::registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id, Handler handler,
                                             int32_t* status) {
    for (auto& e : hotKeys())
        if (e.keyCode == keyCode && e.modifiers == modifiers) {
            if (status) *status = eventHotKeyExistsErr;
            return std::nullopt;
        }
    hotKeys().push_back({g_nextHotKey, keyCode, modifiers, id, std::move(handler)});
    if (status) *status = 0;
    return HotKey(g_nextHotKey++);
}

HotKey& HotKey::operator=(HotKey&& o) noexcept {
    if (this != &o) {
        unregister();
        m_reg = o.m_reg;
        o.m_reg = 0;
    }
    return *this;
}

void HotKey::unregister() {
    if (!m_reg) return;
    auto& e = hotKeys();
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it->reg == m_reg) {
            e.erase(it);
            break;
        }
    m_reg = 0;
}

int32_t HotKey::press(uint32_t keyCode, uint32_t modifiers) {
    auto copy = hotKeys();
    for (auto& e : copy)
        if (e.keyCode == keyCode && e.modifiers == modifiers) return e.handler ? e.handler(e.id) : eventNotHandledErr;
    return eventNotHandledErr;
}

size_t HotKey::count() { return hotKeys().size(); }

void HotKey::removeAllForTesting() {
    auto gone = std::move(hotKeys());   // destroyed outside the registry: a handler may own a hot key
    hotKeys().clear();
}

}  // namespace platform::appkit
