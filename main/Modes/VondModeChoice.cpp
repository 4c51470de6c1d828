#include "main/Modes/VondModeChoice.hpp"

namespace mv {

std::optional<VondModeChoice::Value> VondModeChoice::from(const std::string& raw) {
    if (raw == "build") return build;
    if (raw == "wild") return wild;
    if (raw == "sleep") return sleep;
    return std::nullopt;
}

std::string VondModeChoice::rawValue(Value v) { return v == build ? "build" : v == wild ? "wild" : "sleep"; }
std::string VondModeChoice::displayText(Value v) { return v == build ? "Build" : v == wild ? "Wild" : "Sleep"; }
const std::vector<VondModeChoice::Value>& VondModeChoice::allCases() {
    static const std::vector<Value> all{build, wild, sleep};
    return all;
}

std::optional<VondFocusModeChoice::Value> VondFocusModeChoice::from(const std::string& raw) {
    if (raw == "wild") return wild;
    if (raw == "sleep") return sleep;
    return std::nullopt;
}

std::string VondFocusModeChoice::rawValue(Value v) { return v == wild ? "wild" : "sleep"; }
std::string VondFocusModeChoice::displayText(Value v) { return v == wild ? "Wild" : "Sleep"; }
const std::vector<VondFocusModeChoice::Value>& VondFocusModeChoice::allCases() {
    static const std::vector<Value> all{wild, sleep};
    return all;
}

}  // namespace mv
