#pragma once
// The Mac keyboard mode of a card tree: which card takes the panel's keys, and per item a focus-request count
// whose every change moves the keyboard focus into that item's written-answer field.
#include <map>
#include <optional>
#include <string>

namespace mv {

struct QuestionMac {
    std::optional<std::string> keyed;
    std::map<std::string, int> write;

    QuestionMac(std::optional<std::string> keyed = std::nullopt, std::map<std::string, int> write = {})
        : keyed(std::move(keyed)), write(std::move(write)) {}
    bool operator==(const QuestionMac&) const = default;
};

}  // namespace mv
