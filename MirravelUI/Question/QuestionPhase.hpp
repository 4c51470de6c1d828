#pragma once
// What an item's answer area shows, derived from the item's state.
#include <optional>
#include <variant>

#include "MirravelUI/Question/QuestionItem.hpp"

namespace mv {

struct QuestionPhase {
    struct Open {
        bool operator==(const Open&) const = default;
    };
    struct Holding {
        QuestionChoice choice;
        QuestionDate until = 0;
        bool operator==(const Holding&) const = default;
    };
    struct Frozen {
        QuestionChoice choice;
        bool operator==(const Frozen&) const = default;
    };

    std::variant<Open, Holding, Frozen> value = Open{};

    QuestionPhase() = default;
    QuestionPhase(Open v) : value(v) {}
    QuestionPhase(Holding v) : value(std::move(v)) {}
    QuestionPhase(Frozen v) : value(std::move(v)) {}
    // Answered and ended items are drawn settled, without an answer area, so they carry no choice.
    explicit QuestionPhase(const QuestionItem::State& state);

    std::optional<QuestionChoice> choice() const;
    bool operator==(const QuestionPhase&) const = default;
};

}  // namespace mv
