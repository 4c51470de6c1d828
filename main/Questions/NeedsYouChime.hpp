#pragma once
// Tells, from one look at a list of question ids to the next, which ids are new, so the chime plays once per
// new request. The first look is silent: what waits at launch makes no sound.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mv {

class NeedsYouChime {
public:
    // The ids of the previous look; none before the first.
    std::optional<std::set<std::string>> seen;

    // The ids not in the previous look, in the order given; the look replaces what was seen (an id that left
    // and comes back is new again).
    std::vector<std::string> observe(const std::vector<std::string>& ids);
};

}  // namespace mv
