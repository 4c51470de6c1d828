#pragma once
// One timeline entry of the widget: when it applies, and the glance it shows (none: the file gave none).
#include <optional>

#include "main/Records/VondGlance.hpp"

namespace mv {

struct VondEntry {
    double date = 0;                   // wall time, seconds since 1970
    std::optional<VondGlance> glance;
    bool operator==(const VondEntry&) const = default;
};

}  // namespace mv
