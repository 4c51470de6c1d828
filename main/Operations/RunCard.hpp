#pragma once
// The console's large run card: the live row of the operation while it runs, or what it was, how it ended
// and how many steps it took once it has ended.
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

class ConsoleModel;
class InboxRunner;
struct RunState;

struct RunCard {
    ConsoleModel* model = nullptr;
    InboxRunner* inbox = nullptr;   // observed only, so the card follows the runner

    // The finished card's title: the target's title, else the kind's name, else the goal's first 40 characters.
    static std::string title(const RunState& run, bool chinese);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
