#pragma once
// One briefing event as who did it and a one-line sentence, in the interface language.
#include <string>

#include "MirravelUI/Faces/Who.hpp"
#include "main/Board/VondAsk.hpp"
#include "main/Board/VondBriefing.hpp"

namespace mv::VondBriefWords {

struct Said {
    Who who;
    std::string sentence;
    bool operator==(const Said&) const = default;
};

Said say(const VondBriefing::Event& event, const VondAsk& ask);

}  // namespace mv::VondBriefWords
