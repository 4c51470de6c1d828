#pragma once
// Brings one terminal, editor or Cursor window forward by its title, through the window list and the
// accessibility interface, and confirms that it became the focused window of the front application.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mv::SessionWindowFocus {

struct Candidate {
    int32_t pid = 0;
    uint32_t number = 0;
    std::string title;
    bool operator==(const Candidate&) const = default;
};

// The one candidate whose title holds one of the names (names of two characters or fewer never match,
// case-insensitive); none for zero or several.
std::optional<Candidate> unique(const std::vector<Candidate>& candidates, const std::vector<std::string>& names);

// Main thread; done(true) only when the window was raised and confirmed within about half a second.
void raise(const std::vector<std::string>& names, const std::vector<std::string>& bundles,
           std::function<void(bool)> done);

}  // namespace mv::SessionWindowFocus
