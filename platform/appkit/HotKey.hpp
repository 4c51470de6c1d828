#pragma once
// System-wide hot keys: a key code with modifiers (Carbon bits: cmd 0x100, shift 0x200, option 0x800,
// control 0x1000), a four-character signature and an id; the handler answers handled (0) or not (-9874).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::appkit {

namespace hotKeyModifiers {
inline constexpr uint32_t command = 0x100, shift = 0x200, option = 0x800, control = 0x1000;
}
inline constexpr int32_t eventNotHandledErr = -9874;
inline constexpr int32_t eventHotKeyExistsErr = -9878;

struct HotKeyID {
    uint32_t signature = 0;
    uint32_t id = 0;
    static uint32_t fourCC(const char (&s)[5]) {
        return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) | uint8_t(s[3]);
    }
};

class HotKey {
public:
    using Handler = std::function<int32_t(HotKeyID pressed)>;
    // Fails with eventHotKeyExistsErr when the combination is taken.
    static std::optional<HotKey> registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id, Handler handler,
                                                int32_t* status = nullptr);
    HotKey(HotKey&& o) noexcept : m_reg(o.m_reg) { o.m_reg = 0; }
    HotKey& operator=(HotKey&& o) noexcept;
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;
    ~HotKey() { unregister(); }
    void unregister();
    bool isRegistered() const { return m_reg != 0; }

    // The platform's dispatch of a pressed combination: the handler's answer, or eventNotHandledErr.
    static int32_t press(uint32_t keyCode, uint32_t modifiers);
    static size_t count();
    // The combinations held, as (key code, modifiers), in the order they were registered: the desktop is told
    // them, and delivers their presses whatever application is in front.
    static std::vector<std::pair<uint32_t, uint32_t>> combinations();
    // Called (on the registering thread) after every registration and removal; one observer, not reset by tests.
    static void setObserver(std::function<void()> onChange);
    // The test driver's reset: every registration is forgotten (handles of them no longer remove anything).
    static void removeAllForTesting();

private:
    explicit HotKey(uint64_t reg) : m_reg(reg) {}
    uint64_t m_reg = 0;
};

}  // namespace platform::appkit
