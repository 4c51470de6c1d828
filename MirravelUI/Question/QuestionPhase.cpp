#include "MirravelUI/Question/QuestionPhase.hpp"

namespace mv {

QuestionPhase::QuestionPhase(const QuestionItem::State& state) {
    if (auto* h = std::get_if<QuestionItem::Holding>(&state)) value = Holding{h->choice, h->until};
    else if (auto* s = std::get_if<QuestionItem::Sent>(&state)) value = Frozen{s->choice};
    else if (auto* u = std::get_if<QuestionItem::Undelivered>(&state)) value = Frozen{u->choice};
    else value = Open{};
}

std::optional<QuestionChoice> QuestionPhase::choice() const {
    if (auto* h = std::get_if<Holding>(&value)) return h->choice;
    if (auto* f = std::get_if<Frozen>(&value)) return f->choice;
    return std::nullopt;
}

}  // namespace mv
