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
std::function<void()>& observer() {
    static auto* o = new std::function<void()>();
    return *o;
}
void changed() {
    if (auto& o = observer()) o();
}
}  // namespace

std::vector<std::pair<uint32_t, uint32_t>> HotKey::combinations() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& e : hotKeys()) out.emplace_back(e.keyCode, e.modifiers);
    return out;
}

void HotKey::setObserver(std::function<void()> onChange) { observer() = std::move(onChange); }

std::optional<HotKey> HotKey::registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id, Handler handler,
                                             int32_t* status) {
    for (auto& e : hotKeys())
        if (e.keyCode == keyCode && e.modifiers == modifiers) {
            if (status) *status = eventHotKeyExistsErr;
            return std::nullopt;
        }
    hotKeys().push_back({g_nextHotKey, keyCode, modifiers, id, std::move(handler)});
    if (status) *status = 0;
    HotKey made(g_nextHotKey++);
    changed();
    return made;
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
    changed();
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
    changed();
}

}  // namespace platform::appkit
