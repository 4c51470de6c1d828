#pragma once
// A small box with text that was or will be written: scrolls both ways, never wraps, at most 128 points high.
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct CodeBox {
    std::string text;
    std::optional<std::string> title;
    static constexpr double kMaxHeight = 128;
    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const CodeBox&) const = default;
};

}  // namespace mv
