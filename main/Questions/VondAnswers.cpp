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

}  // namespace mv
