#pragma once
// Event monitors. A local one sees the application's own events before they are handled and may replace or
// swallow them; a global one sees (copies of) events sent to other applications.
#include <functional>
#include <optional>

#include "platform/appkit/Event.hpp"

namespace platform::appkit {

class EventMonitor {
public:
    using LocalHandler = std::function<std::optional<Event>(const Event&)>;   // none: the event is consumed
    using GlobalHandler = std::function<void(const Event&)>;

    static EventMonitor addLocal(EventMask mask, LocalHandler handler);
    static EventMonitor addGlobal(EventMask mask, GlobalHandler handler);

    EventMonitor() = default;
    EventMonitor(EventMonitor&& o) noexcept : m_id(o.m_id) { o.m_id = 0; }
    EventMonitor& operator=(EventMonitor&& o) noexcept;
    EventMonitor(const EventMonitor&) = delete;
    EventMonitor& operator=(const EventMonitor&) = delete;
    ~EventMonitor() { remove(); }
    void remove();
    bool isActive() const { return m_id != 0; }

    // The platform's dispatch: runs the local monitors in order; none when one consumed the event.
    static std::optional<Event> runLocal(const Event& e);
    static void runGlobal(const Event& e);
    static size_t count();
    // The test driver's reset: every registration is forgotten (handles of them no longer remove anything).
    static void removeAllForTesting();

private:
    explicit EventMonitor(uint64_t id) : m_id(id) {}
    uint64_t m_id = 0;
};

}  // namespace platform::appkit
