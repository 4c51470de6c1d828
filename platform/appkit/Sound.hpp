#pragma once
// Named system sounds and the alert beep; every request is recorded (nothing is played on Linux).
#include <optional>
#include <string>
#include <vector>

namespace platform::appkit {

class Sound {
public:
    // "Tink", "Glass", ... ; none for a name the system does not have.
    static std::optional<Sound> named(const std::string& name);
    bool play() const;
    const std::string& name() const { return m_name; }
    static void beep();
    // Names played so far ("beep" for the beep), in order.
    static std::vector<std::string> played();
    static void clearPlayed();

private:
    explicit Sound(std::string n) : m_name(std::move(n)) {}
    std::string m_name;
};

}  // namespace platform::appkit
