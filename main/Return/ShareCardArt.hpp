#pragma once
// A shift as a picture to keep or send: the companion's face, how long the person was away, what got done,
// what stopped, what needed them, and a closing line; portrait (3:4) or story (9:16), rendered at three times
// its point size.
#include <optional>
#include <string>

#include "main/Records/ShiftLog.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct ShareFormat {
    enum Value { portrait, story };
    Value value = portrait;
    ShareFormat(Value v = portrait) : value(v) {}  // NOLINT
    static constexpr Value allCases[] = {portrait, story};
    std::string rawValue() const { return value == portrait ? "portrait" : "story"; }
    static std::optional<ShareFormat> fromRawValue(const std::string& raw);
    platform::ui::Size size() const { return value == portrait ? platform::ui::Size{360, 480} : platform::ui::Size{360, 640}; }
    double face() const { return value == portrait ? 112 : 136; }
    double gapAbove() const { return value == portrait ? 26 : 40; }
    double gapBelow() const { return value == portrait ? 24 : 40; }
    std::string label() const { return value == portrait ? "3:4" : "9:16"; }
    double previewScale() const { return value == portrait ? 0.875 : 0.65625; }
    bool operator==(const ShareFormat&) const = default;
};

struct ShareCardArt {
    ShiftRecord record;
    bool longest = false;
    ShareFormat format;

    static constexpr double kScale = 3;
    // PNG bytes of the card at three times its size; none when it cannot be drawn.
    static std::optional<std::string> png(const ShiftRecord& record, bool longest, ShareFormat format);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
