#include "main/Questions/VondAnswers.hpp"

namespace mv {

VondAnswers& VondAnswers::shared() {
    static VondAnswers* answers = new VondAnswers();   // lives as long as the process
    return *answers;
}

VondAnswers::VondAnswers()
    : send([](const QuestionModel::Question& q, const std::string& value) {
          return QuestionModel::shared().answer(q, value);
      }) {}

void VondAnswers::keep(const std::set<std::string>& ids) {
    std::map<std::string, Answer> kept;
    for (const auto& [id, a] : answered.get())
        if (ids.count(id)) kept.emplace(id, a);
    if (kept.size() != answered->size()) answered = std::move(kept);
}

void VondAnswers::hold(const QuestionModel::Question& question, const std::string& value,
                       const std::optional<std::string>& message) {
    Held h{question, value, message};
    if (auto it = held->find(question.id); it != held->end() && it->second == h) return;
    auto next = held.get();
    next[question.id] = std::move(h);
    held = std::move(next);
}

void VondAnswers::release(const std::string& id) {
    if (!held->count(id)) return;
    auto next = held.get();
    next.erase(id);
    held = std::move(next);
}

void VondAnswers::handOverHeld(const std::set<std::string>& open, const std::function<bool(const Held&)>& handOver) {
    if (held->empty()) return;
    const auto now = held.get();   // a hand-over that fails holds its answer again
    for (const auto& [id, h] : now)
        if (!open.count(id) || handOver(h)) release(id);
}

}  // namespace mv
