#pragma once
// Turning a label and a point into one accessibility element, and the record by which commands report one.
#include <optional>
#include <string>
#include <vector>

#include "handrel/Elements.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

struct Match {
    AXElement element;
    std::string matchedBy;  // label | label~ | role | hit
};

std::optional<Match> axMatch(const std::string& app, const std::string& label, Point near, double radius = 160);
std::optional<AXElement> axActionable(Point at, const std::string& app);
std::vector<AXElement> axButtons(const AXElement& element);
platform::base::Json axInfo(const AXElement& element);
// The same record from attributes already read (infoAttributes()).
platform::base::Json axInfo(const AXElement& element, const AttrBatch& attributes);

}  // namespace mv
