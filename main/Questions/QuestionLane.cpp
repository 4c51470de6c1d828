#include "main/Questions/QuestionLane.hpp"

#include "platform/loop/Clock.hpp"

namespace mv {

QuestionLane::QuestionLane(QuestionModel& s, std::optional<std::string> k, std::optional<Question> r)
    : store(s), key(std::move(k)), request(std::move(r)) {
    // The store's signal holds no reference back: the subscription ends with the lane.
    m_relay = store.objectWillChange.sink([this] { objectWillChange.send(); });
}

std::string QuestionLane::keyOf(const Question& q) { return q.session ? q.agent + ":" + *q.session : q.id; }

bool QuestionLane::belongs(const Question& q) const {
    if (request) return q.id == request->id || (q.group && request->group && q.group->id == request->group->id);
    if (!key) return true;
    return keyOf(q) == *key;
}

std::vector<QuestionLane::Fold> QuestionLane::folding() const {
    const double t = platform::loop::Clock::current().now();
    std::vector<Fold> out;
    for (const auto& f : store.folds.get())
        if (belongs(f.question) && f.onShow(t)) out.push_back(f);
    return out;
}

std::vector<QuestionLane::Question> QuestionLane::shown() const {
    return store.shownWhere([this](const Question& q) { return belongs(q); });
}

bool QuestionLane::blocked() const {
    const double now = platform::loop::Clock::current().now();
    for (const auto& f : folding()) {
        auto k = f.stage(now).kind;
        if (k == Fold::Stage::handing || k == Fold::Stage::handedOver || k == Fold::Stage::delivered) return true;
    }
    return false;
}

std::vector<QuestionLane::Fold> QuestionLane::undelivered(const std::vector<Question>& questions) const {
    std::vector<Fold> out;
    for (const auto& q : questions)
        if (auto it = store.undelivered->find(q.id); it != store.undelivered->end()) out.push_back(it->second);
    return out;
}

void QuestionLane::putOff() {
    auto next = store.later.get();
    for (const auto& q : shown()) next.insert(q.id);
    if (next != store.later.get()) store.later = std::move(next);
}

void QuestionLane::pressDigit(int n) {
    int seq = commandDigit.get() ? commandDigit.get()->seq + 1 : 1;
    commandDigit = QuestionModel::Digit{n, seq};
}

}  // namespace mv
