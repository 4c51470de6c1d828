#pragma once
// The companion's recent lines and motions, and the console she speaks on.
#include <deque>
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
}  // namespace Zuli

}  // namespace mv
