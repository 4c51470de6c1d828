#pragma once
// A running agent's newest output line, typed out at a fixed rate with a cursor, then resting as plain text.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace mv {

struct StreamLine {
    std::vector<std::string> lines;   // oldest first; only the last one shows

    static constexpr double rate = 24;             // characters a second
    static constexpr double redrawInterval = 0.05;
    static constexpr double rest = 0.2;            // the typing state outlasts the line by this much
    // A longer line types faster: no line keeps the row redrawing for longer than this.
    static constexpr double longestTyping = 3;
    static constexpr const char* cursor = "\u258D";

    struct Frame {
        std::string text;
        bool typing = false;
        bool operator==(const Frame&) const = default;
    };
    // What shows `elapsed` seconds after the line began to type (user-perceived characters).
    static Frame frame(const std::string& line, double elapsed);
    // How long a line of `count` characters types.
    static double typingTime(size_t count);
    // How long a line keeps the typing state: its typing time and the rest.
    static double typingState(const std::string& line);
    std::optional<std::string> latest() const {
        if (lines.empty()) return std::nullopt;
        return lines.back();
    }

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const StreamLine&) const = default;
};

}  // namespace mv
