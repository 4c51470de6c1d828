#include "main/Questions/QuestionLane.hpp"

#include "platform/loop/Clock.hpp"
#include "platform/observe/Observation.hpp"

namespace mv {

QuestionLane::QuestionLane(QuestionModel& s, std::optional<std::string> k, std::optional<Question> r)
    : store(s), key(std::move(k)), request(std::move(r)) {
    m_face.set(face());
    // The store announces a change before it makes it: the face is compared once the change is made (at the end
    // of the change's batch), one look for any number of announcements. The subscription ends with the lane.
    std::weak_ptr<bool> alive = m_alive;
    m_relay = store.objectWillChange.sink([this, alive] {
        if (m_checkQueued) return;
        m_checkQueued = true;
        platform::observe::Batch::afterward([this, alive] {
            if (!alive.lock()) return;
            m_checkQueued = false;
            storeChanged();
        });
    });
}

QuestionLane::~QuestionLane() { *m_alive = false; }

void QuestionLane::storeChanged() {
    // A store change of another lane, or one that changed nothing shown, costs a comparison, not a copy of
    // every question of the lane.
    if (stillShows(m_face.peek())) return;
    m_face.set(face());
    objectWillChange.send();
}

bool QuestionLane::stillShows(const Face& f) const {
    platform::observe::Untracked untracked;
    const double t = QuestionModel::storeNow();
    const auto shownNow = shownRefs();
    if (shownNow.size() != f.shown.size()) return false;
    for (size_t i = 0; i < shownNow.size(); ++i)
        if (!(*shownNow[i] == f.shown[i])) return false;
    const auto foldingNow = foldingRefs();
    if (foldingNow.size() != f.folding.size()) return false;
    for (size_t i = 0; i < foldingNow.size(); ++i)
        if (!(*foldingNow[i] == f.folding[i].first) || foldingNow[i]->stage(t).name() != f.folding[i].second) return false;
    const auto& all = store.undelivered.peek();
    size_t u = 0, d = 0;
    const auto& drafts = store.drafts.peek();
    for (const Question* q : shownNow) {
        if (auto it = all.find(q->id); it != all.end()) {
            if (u >= f.undelivered.size() || !(it->second == f.undelivered[u])) return false;
            ++u;
        }
        if (auto it = drafts.find(q->id); it != drafts.end()) {
            if (d >= f.drafts.size() || f.drafts[d].first != q->id || !(f.drafts[d].second == it->second)) return false;
            ++d;
        }
    }
    return u == f.undelivered.size() && d == f.drafts.size() && f.sleep == sleepOf(store.mode.peek()) && f.error == store.error.peek();
}

QuestionLane::Face QuestionLane::face() const {
    platform::observe::Untracked untracked;
    const double t = QuestionModel::storeNow();
    Face f;
    f.shown = shown();
    for (auto& fold : folding()) {
        std::string stage = fold.stage(t).name();
        f.folding.emplace_back(std::move(fold), std::move(stage));
    }
    f.undelivered = undelivered(f.shown);
    for (const auto& q : f.shown)
        if (auto it = store.drafts.peek().find(q.id); it != store.drafts.peek().end()) f.drafts.emplace_back(q.id, it->second);
    f.sleep = sleepOf(store.mode.peek());
    f.error = store.error.peek();
    return f;
}

std::optional<bool> QuestionLane::sleepOf(const std::optional<VondMode>& mode) {
    return mode ? std::optional<bool>(mode->mode == "sleep") : std::nullopt;
}

std::string QuestionLane::keyOf(const Question& q) {
    std::string key;
    keyInto(q, key);
    return key;
}

void QuestionLane::keyInto(const Question& q, std::string& key) {
    key.clear();
    if (q.session) {
        key.reserve(q.agent.size() + 1 + q.session->size());
        key += q.agent;
        key += ':';
        key += *q.session;
    } else {
        key += '\x1e';
        key += q.agent;
    }
}

std::string QuestionLane::sessionlessKey(const std::string& agent) { return "\x1e" + agent; }

namespace {

// keyOf(q) == key, compared in place: every lane asks it of every question at every pass.
bool keyIs(const QuestionModel::Question& q, std::string_view key) {
    const std::string_view agent = q.agent;
    if (!q.session) return key.size() == agent.size() + 1 && key.front() == '\x1e' && key.substr(1) == agent;
    const std::string_view session = *q.session;
    return key.size() == agent.size() + 1 + session.size() && key.substr(0, agent.size()) == agent &&
           key[agent.size()] == ':' && key.substr(agent.size() + 1) == session;
}

}  // namespace

bool QuestionLane::belongs(const Question& q) const {
    if (request) return q.id == request->id || (q.group && request->group && q.group->id == request->group->id);
    if (!key) return true;
    return keyIs(q, *key);
}

std::vector<QuestionLane::Fold> QuestionLane::folding() const {
    std::vector<Fold> out;
    for (const Fold* f : foldingRefs()) out.push_back(*f);
    return out;
}

std::vector<const QuestionLane::Fold*> QuestionLane::foldingRefs() const {
    const double t = QuestionModel::storeNow();
    std::vector<const Fold*> out;
    for (const auto& f : store.folds.get())
        if (belongs(f.question) && f.onShow(t)) out.push_back(&f);
    return out;
}

std::vector<QuestionLane::Question> QuestionLane::shown() const {
    return store.shownWhere([this](const Question& q) { return belongs(q); });
}

std::vector<const QuestionLane::Question*> QuestionLane::shownRefs() const {
    return store.shownRefs([this](const Question& q) { return belongs(q); });
}

bool QuestionLane::blocked() const {
    const double now = QuestionModel::storeNow();
    for (const Fold* f : foldingRefs()) {
        auto k = f->stage(now).kind;
        if (k == Fold::Stage::handing || k == Fold::Stage::handedOver || k == Fold::Stage::delivered) return true;
    }
    return false;
}

std::vector<QuestionLane::Fold> QuestionLane::undelivered(const std::vector<Question>& questions) const {
    const auto& all = store.undelivered.get();
    std::vector<Fold> out;
    for (const auto& q : questions)
        if (auto it = all.find(q.id); it != all.end()) out.push_back(it->second);
    return out;
}

void QuestionLane::putOff() {
    auto next = store.later.get();
    for (const Question* q : shownRefs()) next.insert(q->id);
    if (next != store.later.get()) store.later = std::move(next);
}

void QuestionLane::pressDigit(int n) {
    int seq = commandDigit.get() ? commandDigit.get()->seq + 1 : 1;
    commandDigit = QuestionModel::Digit{n, seq};
}

}  // namespace mv
