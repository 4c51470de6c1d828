#pragma once
// A small box with text that was or will be written: scrolls both ways, never wraps, at most 128 points high.
// A long text shows its first kShownLines lines (and at most the bytes a text view lays out) with a line saying
// how many more there are, and a button that copies the whole text.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct CodeBox {
    std::string text;
    std::optional<std::string> title;
    static constexpr double kMaxHeight = 128;
    static constexpr int kShownLines = 200;
    static constexpr double kGutter = 9;   // room for a scroll indicator beside and below the text
    // The part shown and the number of lines left out.
    struct Shown {
        std::string text;
        int64_t moreLines = 0;
    };
    static Shown shown(const std::string& text);
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const CodeBox&) const = default;
};

}  // namespace mv
