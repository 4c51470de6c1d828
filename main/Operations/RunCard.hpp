#pragma once
// The console's large run card: the live row of the operation while it runs, or what it was, how it ended
// and how many steps it took once it has ended.
#include <string>
#include <string_view>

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
    // Two lines of title and four of detail show far less than this; the rest is never laid out.
    static constexpr size_t kTitleGraphemes = 160, kDetailGraphemes = 400;
    // The first n characters of a text, "…" in place of the last one when there was more.
    static std::string shownHead(std::string_view text, size_t graphemes);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
