#include "platform/appkit/EventMonitor.hpp"

#include <vector>

namespace platform::appkit {

namespace {
struct Entry {
    uint64_t id;
    bool local;
    EventMask mask;
    EventMonitor::LocalHandler localFn;
    EventMonitor::GlobalHandler globalFn;
};
std::vector<Entry>& entries() {
    static auto* e = new std::vector<Entry>();
    return *e;
}
uint64_t g_next = 1;
}  // namespace

EventMonitor EventMonitor::addLocal(EventMask mask, LocalHandler handler) {
    entries().push_back({g_next, true, mask, std::move(handler), {}});
    return EventMonitor(g_next++);
}

EventMonitor EventMonitor::addGlobal(EventMask mask, GlobalHandler handler) {
    entries().push_back({g_next, false, mask, {}, std::move(handler)});
    return EventMonitor(g_next++);
}

EventMonitor& EventMonitor::operator=(EventMonitor&& o) noexcept {
    if (this != &o) {
        remove();
        m_id = o.m_id;
        o.m_id = 0;
    }
    return *this;
}

void EventMonitor::remove() {
    if (!m_id) return;
    auto& e = entries();
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it->id == m_id) {
            e.erase(it);
            break;
        }
    m_id = 0;
}

std::optional<Event> EventMonitor::runLocal(const Event& ev) {
    std::optional<Event> current = ev;
    auto copy = entries();   // a handler may add or remove monitors
    for (auto& e : copy) {
        if (!e.local || !(e.mask & maskOf(current->type))) continue;
        current = e.localFn(*current);
        if (!current) return std::nullopt;
    }
    return current;
}

void EventMonitor::runGlobal(const Event& ev) {
    auto copy = entries();
    for (auto& e : copy)
        if (!e.local && (e.mask & maskOf(ev.type))) e.globalFn(ev);
}

size_t EventMonitor::count() { return entries().size(); }

void EventMonitor::removeAllForTesting() {
    auto gone = std::move(entries());   // destroyed outside the registry: a handler may own a monitor
    entries().clear();
}

}  // namespace platform::appkit
