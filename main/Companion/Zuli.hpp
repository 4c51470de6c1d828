#pragma once
// The companion's speech: a line on the operations console's card, the matching motion through Buddy, and a
// short log of what was said and whether the figure moved.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "main/Companion/ZuliPackage.hpp"

namespace mv {

class ConsoleModel;

struct ZuliEvent {
    double at = 0;
    std::string op;
    std::optional<std::string> line;
    std::optional<ZuliMotion> motion;
    bool moved = false;
    bool operator==(const ZuliEvent&) const = default;
};

namespace Zuli {
inline constexpr size_t kLogLimit = 32;
// The 32 most recent events, oldest first.
std::deque<ZuliEvent>& log();
void append(ZuliEvent event);
// The console the companion speaks on, or none (held weakly: the delegate owns it).
ConsoleModel* console();
void setConsole(ConsoleModel* model);

// Shows the line for `seconds` (tagged with the session key) and plays the motion: at once, or after `settle`
// seconds unless `unless` then says no; a delayed motion that plays marks its event moved. Gives the logged event.
ZuliEvent say(std::optional<std::string> line, std::optional<ZuliMotion> motion, const std::string& op,
              std::optional<std::string> sessionKey, double seconds, double now, double settle = 0,
              std::function<bool()> unless = {});
}  // namespace Zuli

}  // namespace mv
