#pragma once
// The modes as a choice for the intents: all three for "Switch mode", the two away modes for the Focus
// filter. Raw values are the mode words of a mode request; display texts the mode line's words.
#include <optional>
#include <string>
#include <vector>

namespace mv {

struct VondModeChoice {
    enum Value { build, wild, sleep };
    static std::optional<Value> from(const std::string& raw);   // exact lower-case words only
    static std::string rawValue(Value v);
    static std::string displayText(Value v);
    static const std::vector<Value>& allCases();
    static std::string typeName() { return "Mode"; }
};

struct VondFocusModeChoice {
    enum Value { wild, sleep };
    static std::optional<Value> from(const std::string& raw);
    static std::string rawValue(Value v);
    static std::string displayText(Value v);
    static const std::vector<Value>& allCases();
    static std::string typeName() { return "Mode"; }
};

}  // namespace mv
