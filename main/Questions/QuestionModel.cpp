// The question store: reading the lists, put-off and morning marks, drafts, the answer hand-off and the
// receipts that fold an answer through its delivery.
#include "main/Questions/QuestionModel.hpp"

#include <algorithm>

#include "main/Questions/QuestionView.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace {

using platform::base::Json;
namespace files = platform::base;

void storeLog(const std::string& text) { platform::base::Log::line("questions", text); }

// The final record's value of a key when present (of any kind), else the report's; none when neither has it.
const Json* receiptKey(const Json* final_, const Json* report, const char* key) {
    if (final_)
        if (const Json* v = files::nonNull(*final_, key)) return v;
    if (report)
        if (const Json* v = files::nonNull(*report, key)) return v;
    return nullptr;
}

std::optional<double> receiptTime(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    auto wall = ISO::parse(v->get_ref<const std::string&>());
    if (!wall) return std::nullopt;
    return QuestionModel::fromWall(*wall);
}

std::vector<QuestionModel::Option> frontRecommended(std::vector<QuestionModel::Option> options) {
    auto it = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.isRecommended(); });
    if (it != options.end() && it != options.begin()) std::rotate(options.begin(), it, it + 1);
    return options;
}

}  // namespace

QuestionModel& QuestionModel::shared() {
    static QuestionModel* store = new QuestionModel();   // lives as long as the process
    return *store;
}

QuestionModel::QuestionModel() {
    m_openSub = open.sink([this](const std::vector<Question>&) { ++m_openAssignments; });
    m_modeSub = mode.sink([this](const std::optional<VondMode>& m) {
        if (!m_modeSeen) {   // the current value a new subscriber hears is no assignment
            m_modeSeen = true;
            return;
        }
        modeChanged(m);
    });
}

QuestionModel::~QuestionModel() { *m_alive = false; }

double QuestionModel::now() { return platform::loop::Clock::current().now(); }

double QuestionModel::storeNow() {
    struct Track {
        const platform::loop::Clock* clock = nullptr;
        double continuous = 0, value = 0;
    };
    static Track track;
    auto& clock = platform::loop::Clock::current();
    const double c = clock.continuous();
    // Another clock (or one that went back: a new test clock in the same place) starts again at the wall time.
    if (track.clock != &clock || c < track.continuous) track.value = clock.now();
    else track.value += c - track.continuous;
    track.clock = &clock;
    track.continuous = c;
    return track.value;
}

double QuestionModel::fromWall(double wall) {
    const double store = storeNow();
    return std::min(store, wall - (now() - store));
}

std::string QuestionModel::questionsPath() { return files::joinPath(KernelPaths::runDir(), "questions.json"); }
std::string QuestionModel::morningPath() { return files::joinPath(KernelPaths::runDir(), "question-morning.json"); }
std::string QuestionModel::answersDir() { return files::joinPath(KernelPaths::runDir(), "answers"); }
std::string QuestionModel::mirrorStatePath() {
    return files::joinPath(files::joinPath(KernelPaths::supportDir(), "mirror"), "state.json");
}

std::string QuestionModel::heldForLater() {
    return UILanguage::pick("回答还没能交给 Mirravel；Vond 先替你留着，能交时马上交过去。",
                            "Couldn't hand the answer to Mirravel yet; Vond keeps it and hands it over as soon as it can.");
}

std::string QuestionModel::handOffFailure() {
    return UILanguage::pick("没能把回答交给 Mirravel，可以在手机上答。",
                            "Could not hand the answer to Mirravel; you can answer on the phone.");
}

bool QuestionModel::isSleep(const std::optional<VondMode>& m) { return m && m->mode == "sleep"; }

// ---- Reading

void QuestionModel::poll() {
    // One poll is one step for the views: they redraw once, after every value it assigns.
    platform::observe::Batch step;
    if (!loadedMorning) {
        loadedMorning = true;
        if (auto bytes = files::readRegular(morningPath(), kMorningBytes))
            if (auto json = files::parse(*bytes); json && json->is_object()) {
                std::map<std::string, double> read;
                bool ok = true;
                for (auto it = json->begin(); it != json->end(); ++it) {
                    auto t = files::number(it.value());
                    if (!t) {
                        ok = false;
                        break;
                    }
                    read[it.key()] = *t;
                }
                if (ok) morning = std::move(read);
            }
    }

    const double t = now();
    const bool keepMorning = !mode.get() || isSleep(mode.get());
    std::map<std::string, double> kept;
    for (const auto& [id, until] : morning.get())
        if (keepMorning && t < until) kept.emplace(id, until);
    if (kept.size() != morning->size()) {
        morning = std::move(kept);
        saveMorning();
    }

    readList();
}

void QuestionModel::readList() {
    const std::string path = questionsPath();
    auto info = files::stat(path);
    if (!info.exists || !info.isRegular) {
        m_pending.reset();
        m_cache.reset();
        applyList(std::nullopt, "missing");
        return;
    }
    const Stamp stamp = files::stampOf(info);
    if (m_cache && m_cache->first == stamp) {
        // The same file as last time: the list stands as it was made from it unless someone else assigned it.
        const bool applied = m_applied && m_applied->first == stamp && m_applied->second == m_openAssignments;
        applyList(m_cache->second, {}, applied);
        m_applied.emplace(stamp, m_openAssignments);
        return;
    }
    if (info.size > kLargestBytes) {
        m_pending.reset();
        m_cache.emplace(stamp, std::nullopt);
        applyList(std::nullopt, "larger than " + std::to_string(kLargestBytes >> 20) + " MB");
        return;
    }
    auto decode = [path]() {
        auto bytes = files::readRegular(path, kLargestBytes);
        if (!bytes) return std::optional<File>();
        return File::fromBytes(*bytes);
    };
    auto record = [this, stamp](std::optional<File> file) {
        if (file)
            for (const auto& line : file->skipped) storeLog(line);
        m_cache.emplace(stamp, std::move(file));
        applyList(m_cache->second, "not a readable list");
        m_applied.emplace(stamp, m_openAssignments);
    };
    if (info.size <= kInPlaceBytes) {
        m_pending.reset();
        record(decode());
        return;
    }
    // A large list is decoded off the main thread; the store keeps its state until the result comes back.
    if (m_pending && m_pendingStamp == stamp) return;
    const uint64_t generation = ++m_generation;
    m_pending = generation;
    m_pendingStamp = stamp;
    std::weak_ptr<bool> alive = m_alive;
    platform::loop::Queue::global(platform::loop::Qos::utility).async([=, this] {
        auto file = decode();
        platform::loop::Queue::main().async([=, this, file = std::move(file)]() mutable {
            auto live = alive.lock();
            if (!live || !*live || m_pending != generation) return;
            m_pending.reset();
            record(std::move(file));
        });
    });
}

void QuestionModel::applyList(const std::optional<File>& file, const std::string& why, bool applied) {
    if (!file) {
        // An unreadable list settles nothing: undelivered answers, folds and marks wait for a readable one.
        if (!why.empty() && m_readable) storeLog("question list unreadable (" + why + "); nothing is settled");
        m_readable = false;
        if (!open->empty()) open = std::vector<Question>();
        return;
    }
    m_readable = true;
    if (!applied) m_listed = file->listed;
    const std::set<std::string>& ids = file->listed;
    const double t = storeNow();
    refreshReceipts();
    settle(ids, t);

    std::map<std::string, double> keptMorning;
    for (const auto& [id, until] : morning.get())
        if (ids.count(id)) keptMorning.emplace(id, until);
    if (keptMorning.size() != morning->size()) {
        morning = std::move(keptMorning);
        saveMorning();
    }
    for (auto it = m_files.begin(); it != m_files.end();) it = ids.count(it->first) ? std::next(it) : m_files.erase(it);
    std::set<std::string> keptLater;
    for (const auto& id : later.get())
        if (ids.count(id)) keptLater.insert(id);
    if (keptLater != later.get()) later = std::move(keptLater);
    std::map<std::string, Draft> keptDrafts;
    for (const auto& [id, d] : drafts.get())
        if (ids.count(id)) keptDrafts.emplace(id, d);
    if (keptDrafts.size() != drafts->size()) drafts = std::move(keptDrafts);
    VondAnswers::shared().handOverHeld(ids, [this](const VondAnswers::Held& h) { return answer(h.question, h.value, h.message); });

    // Made again only from a file not yet made into the list: a poll of an unchanged file copies no question.
    if (applied) return;
    std::vector<Question> now_, later_;
    for (auto q : file->questions) {
        q.options = frontRecommended(std::move(q.options));
        (q.needed == "later" ? later_ : now_).push_back(std::move(q));
    }
    now_.insert(now_.end(), std::make_move_iterator(later_.begin()), std::make_move_iterator(later_.end()));
    if (now_ != open.get()) open = std::move(now_);
}

// ---- What is shown

std::vector<QuestionModel::Question> QuestionModel::shown() const {
    return shownWhere([](const Question&) { return true; });
}

std::vector<QuestionModel::Question> QuestionModel::shownWhere(const std::function<bool(const Question&)>& keep) const {
    std::vector<Question> out;
    for (const Question* q : shownRefs(keep)) out.push_back(*q);
    return out;
}

// The order is worked out without copying a question; the revealed one (when it is shown, in any lane) brings
// its set to the front.
std::vector<const QuestionModel::Question*> QuestionModel::shownRefs(const std::function<bool(const Question&)>& keep) const {
    auto isShown = [&](const Question& q) { return !sent.count(q.id) && !later->count(q.id) && !morning->count(q.id); };
    std::vector<const Question*> first, then;
    for (const auto& q : open.get()) {
        if (!isShown(q) || (keep && !keep(q))) continue;
        (q.neededLater() ? then : first).push_back(&q);
    }
    first.insert(first.end(), then.begin(), then.end());
    if (!revealed.get()) return first;
    const std::string& id = *revealed.get();
    auto hit = std::find_if(open->begin(), open->end(), [&](const Question& q) { return q.id == id; });
    if (hit == open->end() || !isShown(*hit)) return first;
    std::optional<std::string> group;
    if (hit->group) group = hit->group->id;
    std::vector<const Question*> front, rest;
    for (const Question* q : first) {
        bool up = q->id == id || (group && q->group && q->group->id == *group);
        (up ? front : rest).push_back(q);
    }
    front.insert(front.end(), rest.begin(), rest.end());
    return front;
}

std::optional<QuestionModel::Aside> QuestionModel::aside(const std::string& id) const {
    if (sent.count(id)) return std::nullopt;
    bool isOpen = std::any_of(open->begin(), open->end(), [&](const auto& q) { return q.id == id; });
    if (!isOpen) return std::nullopt;
    if (morning->count(id)) return Aside::morning;
    if (later->count(id)) return Aside::later;
    return std::nullopt;
}

std::vector<QuestionModel::Question> QuestionModel::putAside() const {
    std::vector<Question> out;
    for (const Question* q : putAsideRefs()) out.push_back(*q);
    return out;
}

// One pass over the list: each question is open by being in it (aside() would look it up in the list again).
std::vector<const QuestionModel::Question*> QuestionModel::putAsideRefs() const {
    std::vector<const Question*> out;
    for (const auto& q : open.get())
        if (!sent.count(q.id) && (morning->count(q.id) || later->count(q.id))) out.push_back(&q);
    return out;
}

std::vector<QuestionModel::Fold> QuestionModel::folding() const {
    std::vector<Fold> out;
    for (const Fold* f : foldingRefs()) out.push_back(*f);
    return out;
}

std::vector<const QuestionModel::Fold*> QuestionModel::foldingRefs() const {
    const double t = storeNow();
    std::vector<const Fold*> out;
    for (const auto& f : folds.get())
        if (f.onShow(t)) out.push_back(&f);
    return out;
}

// ---- Put off and brought back

void QuestionModel::tomorrow(const std::vector<Question>& questions) {
    double wake = now() + 28800;
    if (mode.get() && mode.get()->wakeAt)
        if (auto t = ISO::parse(*mode.get()->wakeAt)) wake = *t;
    auto next = morning.get();
    for (const auto& q : questions) next[q.id] = wake;
    morning = std::move(next);
    saveMorning();
}

void QuestionModel::reveal(const std::string& id) {
    std::vector<std::string> ids{id};
    for (const auto& q : open.get())
        if (q.id == id && q.group) {
            for (const auto& o : open.get())
                if (o.group && o.group->id == q.group->id) ids.push_back(o.id);
            break;
        }
    auto nextLater = later.get();
    auto nextMorning = morning.get();
    for (const auto& i : ids) {
        nextLater.erase(i);
        nextMorning.erase(i);
    }
    if (nextLater != later.get()) later = std::move(nextLater);
    if (nextMorning != morning.get()) morning = std::move(nextMorning);
    revealed = id;
    saveMorning();
}

void QuestionModel::modeChanged(const std::optional<VondMode>& m) {
    if (m && m->mode != "sleep" && !morning->empty()) {
        morning = std::map<std::string, double>();
        saveMorning();
    }
}

void QuestionModel::saveMorning() {
    Json object = Json::object();
    for (const auto& [id, until] : morning.get()) object[id] = until;
    files::makeDirs(KernelPaths::runDir());
    files::writeAtomic(morningPath(), files::dump(object), 0600);
}

// ---- Answers

bool QuestionModel::answer(const Question& question, const std::string& value,
                           const std::optional<std::string>& message) {
    if (sent.count(question.id)) return false;
    auto current = std::find_if(open->begin(), open->end(), [&](const auto& q) { return q.id == question.id; });
    if (current == open->end()) return false;
    const auto shownNow = shown();
    const bool wasShown =
        std::any_of(shownNow.begin(), shownNow.end(), [&](const auto& q) { return q.id == question.id; });

    Json object = {{"id", question.id}, {"answer", value}};
    if (message && !platform::base::Text::trim(*message).empty()) object["message"] = *message;
    // Named by a UUID made here, never by the question's id: the id is another program's text.
    const std::string dir = answersDir();
    const std::string name = platform::base::Uuid::make() + ".json";
    const std::string file = files::joinPath(dir, name);
    files::Error failure;
    // The answers folder is refused when it is a link: nothing is chmodded or written where it points.
    bool written = files::makeDirs(KernelPaths::runDir()) &&
                   files::writeAtomicIn(dir, name, files::dump(object), 0600, 0700, &failure);
    if (!written) {
        storeLog("answer not handed over: " + (failure.description.empty() ? std::string("no answers folder")
                                                                          : failure.description));
        // Kept, and handed over at a later poll once the folder takes it.
        VondAnswers::shared().hold(question, value, message);
        error = heldForLater();
        return false;
    }
    VondAnswers::shared().release(question.id);
    // Only now that the new answer stands is an earlier undelivered one taken away.
    if (auto old = undelivered->find(question.id); old != undelivered->end()) {
        if (old->second.file) files::remove(*old->second.file);
        auto next = undelivered.get();
        next.erase(question.id);
        undelivered = std::move(next);
    }

    // One request has one live answer file: an earlier answer's, which ended without being taken, goes.
    if (auto earlier = m_files.find(question.id); earlier != m_files.end() && earlier->second != file)
        files::remove(earlier->second);
    m_files[question.id] = file;
    sent.insert(question.id);
    if (error.get()) error = std::nullopt;
    const double t = storeNow();
    Said words = said(question, value, message);
    if (wasShown) {
        Fold fold;
        fold.question = question;
        fold.kind = words.kind;
        fold.answer = words.answer;
        fold.sentence = words.sentence;
        fold.at = t;
        fold.value = value;
        fold.message = message;
        fold.file = file;
        std::vector<Fold> next{fold};
        for (auto& f : folding())
            if (f.question.id != question.id) next.push_back(std::move(f));
        folds = std::move(next);
    }
    auto record = VondAnswers::shared().answered.get();
    record[question.id] = VondAnswers::Answer{words.kind, words.answer, words.sentence, t};
    VondAnswers::shared().answered = std::move(record);
    objectWillChange.send();
    return true;
}

void QuestionModel::sendSet(const std::vector<Question>& questions) {
    for (const auto& q : questions) {
        Draft d;
        if (auto it = drafts->find(q.id); it != drafts->end()) d = it->second;
        const std::string text = platform::base::Text::trim(d.written);
        if (d.declined) {
            answer(q, "decline");
        } else if (!d.picked.empty()) {
            std::string value;
            for (const auto& o : q.options)
                if (d.picked.count(o.id)) value += (value.empty() ? "" : "+") + o.id;
            answer(q, value, text.empty() ? std::nullopt : std::optional<std::string>(text));
        } else if (q.text && !text.empty()) {
            answer(q, "text", text);
        } else {
            answer(q, "decline");
        }
    }
    auto next = drafts.get();
    for (const auto& q : questions) next.erase(q.id);
    if (next != drafts.get()) drafts = std::move(next);
}

bool QuestionModel::resend(const std::string& id) {
    auto entry = undelivered->find(id);
    if (entry == undelivered->end()) return false;
    auto q = std::find_if(open->begin(), open->end(), [&](const auto& o) { return o.id == id; });
    if (q == open->end()) return false;
    Fold fold = entry->second;
    Question question = *q;
    return answer(question, fold.value, fold.message);
}

bool QuestionModel::resend(const std::vector<std::string>& ids) {
    bool all = true;
    for (const auto& id : ids)
        if (undelivered->count(id)) all = resend(id) && all;
    return all;
}

void QuestionModel::withdraw(const std::string& id) {
    VondAnswers::shared().release(id);   // a kept answer withdrawn is never handed over
    auto entry = undelivered->find(id);
    if (entry == undelivered->end()) return;
    if (entry->second.file) files::remove(*entry->second.file);
    auto next = undelivered.get();
    next.erase(id);
    undelivered = std::move(next);
    auto record = VondAnswers::shared().answered.get();
    if (record.erase(id)) VondAnswers::shared().answered = std::move(record);
}

void QuestionModel::dismissFolds(const std::set<std::string>& ids) {
    auto next = folds.get();
    next.erase(std::remove_if(next.begin(), next.end(), [&](const auto& f) { return ids.count(f.question.id) > 0; }),
               next.end());
    if (next != folds.get()) folds = std::move(next);
}

// ---- Receipts

void QuestionModel::refreshReceipts() {
    // Looked at on the main thread every second, read and parsed only when it is another file: a FIFO or a file
    // past the limit is passed over, never waited on, and a large one is parsed on a worker (100,000 receipts
    // held the poll for a tenth of a second) while the reading before stands.
    if (auto receipts = m_receiptsReading.look(mirrorStatePath())) applyReceipts(*receipts, storeNow());
}

QuestionModel::Fold QuestionModel::mapReceipt(Fold f, const Json* final_, const Json* report, double t) const {
    // A receipt of an earlier answer to the same request (stamped before this one was given) says nothing of it.
    if (auto stamp = receiptTime(receiptKey(final_, report, "answered_at")); stamp && *stamp < f.at - 1.0) return f;
    const Json* by = receiptKey(final_, report, "answer_by");
    if (by && by->is_string()) {
        const auto& who = by->get_ref<const std::string&>();
        if (who != "mac") {
            if (!f.ending) f.ending = Fold::Ending::elsewhere;
        } else {
            if (auto at = receiptTime(receiptKey(final_, report, "answered_at"))) f.handedOver = *at;
            else if (!f.handedOver) f.handedOver = t;
            if (final_)
                if (auto at = receiptTime(files::nonNull(*final_, "delivered_at"))) f.deliveredAt = *at;
        }
    }
    if (final_)
        if (auto state = files::str(*final_, "state")) {
            if (*state == "expired") f.ending = Fold::Ending::expired;
            else if (*state == "withdrawn")
                f.ending = (f.value == "native" && !f.handedOver) ? Fold::Ending::handedBack : Fold::Ending::withdrawn;
            else if (*state == "failed" || *state == "cancelled") f.ending = Fold::Ending::failed;
        }
    if (f.ending && !f.endedAt) f.endedAt = t;
    return f;
}

void QuestionModel::applyReceipts(const Json& receipts, double t) {
    // Entries that are not objects are passed over one by one; the others still count.
    const Json* finals = files::object(receipts, "requestFinals");
    const Json* reports = files::object(receipts, "requestReports");
    auto entryOf = [](const Json* table, const std::string& id) -> const Json* {
        if (!table) return nullptr;
        const Json* e = files::member(*table, id);
        return e && e->is_object() ? e : nullptr;
    };
    auto reportOf = [&](const std::string& id) -> const Json* {
        const Json* r = entryOf(reports, id);
        return r ? files::object(*r, "answered") : nullptr;
    };

    std::vector<Fold> mapped;
    mapped.reserve(folds->size());
    for (const auto& f : folds.get())
        mapped.push_back(mapReceipt(f, entryOf(finals, f.question.id), reportOf(f.question.id), t));

    // An answer the service takes after it was declared undelivered folds as taken: no Resend for it.
    std::map<std::string, Fold> stillUndelivered;
    std::vector<Fold> taken;
    for (const auto& [id, f] : undelivered.get()) {
        Fold m = mapReceipt(f, entryOf(finals, id), reportOf(id), t);
        if (m.handedOver || m.deliveredAt || m.ending) taken.push_back(std::move(m));
        else stillUndelivered.emplace(id, f);
    }
    if (!taken.empty()) {
        auto record = VondAnswers::shared().answered.get();
        for (const auto& f : taken) {
            if (f.ending == Fold::Ending::failed) continue;
            if (f.handedOver || f.deliveredAt) {
                sent.insert(f.question.id);
                record[f.question.id] = VondAnswers::Answer{f.kind, f.answer, f.sentence, f.at};
            }
        }
        if (record != VondAnswers::shared().answered.get()) VondAnswers::shared().answered = std::move(record);
        mapped.insert(mapped.begin(), taken.begin(), taken.end());
        undelivered = std::move(stillUndelivered);
        objectWillChange.send();
    }
    // An answer whose fold has gone can still end badly: a request still listed whose final record then says
    // failed, cancelled or expired is shown again, with a fold that tells how it ended.
    std::vector<std::string> reshown;
    for (const auto& id : sent) {
        if (undelivered->count(id) ||
            std::any_of(mapped.begin(), mapped.end(), [&](const Fold& f) { return f.question.id == id; }))
            continue;
        const Json* fin = entryOf(finals, id);
        auto state = fin ? files::str(*fin, "state") : std::nullopt;
        if (!state || (*state != "failed" && *state != "cancelled" && *state != "expired")) continue;
        auto q = std::find_if(open->begin(), open->end(), [&](const Question& o) { return o.id == id; });
        if (q == open->end()) continue;
        const auto& record = VondAnswers::shared().answered.get();
        auto given = record.find(id);
        const double at = given != record.end() ? given->second.at : t;
        if (auto stamp = receiptTime(receiptKey(fin, reportOf(id), "answered_at")); stamp && *stamp < at - 1.0) continue;
        Fold f;
        f.question = *q;
        if (given != record.end()) {
            f.kind = given->second.kind;
            f.answer = given->second.answer;
            f.sentence = given->second.said;
        } else {
            Said words = said(*q, "", std::nullopt);
            f.kind = words.kind;
            f.answer = words.answer;
            f.sentence = words.sentence;
        }
        f.at = at;
        f.ending = *state == "expired" ? Fold::Ending::expired : Fold::Ending::failed;
        f.endedAt = t;
        mapped.push_back(std::move(f));
        reshown.push_back(id);
    }
    if (!reshown.empty()) {
        auto record = VondAnswers::shared().answered.get();
        for (const auto& id : reshown) {
            sent.erase(id);
            record.erase(id);
        }
        VondAnswers::shared().answered = std::move(record);
        objectWillChange.send();
    }
    if (mapped != folds.get()) folds = std::move(mapped);
}

void QuestionModel::tick() {
    if (!m_readable) return;
    const double t = storeNow();
    const bool due = std::any_of(folds->begin(), folds->end(), [&](const Fold& f) {
        return f.stillOpen && f.stage(t).kind == Fold::Stage::stuck;
    });
    if (due) settle(m_listed, t);
}

void QuestionModel::settle(const std::set<std::string>& openIds, double t) {
    auto next = folds.get();
    for (auto& f : next) {
        f.stillOpen = openIds.count(f.question.id) > 0;
        if (f.value == "native" && !f.stillOpen && !f.ending && !f.handedOver) {
            f.ending = Fold::Ending::handedBack;
            f.endedAt = t;
        }
    }
    std::map<std::string, Fold> candidate;
    for (const auto& [id, f] : undelivered.get())
        if (openIds.count(id)) candidate.emplace(id, f);
    auto record = VondAnswers::shared().answered.get();
    bool sentChanged = false;
    for (const auto& f : next)
        if (f.stillOpen && f.stage(t).kind == Fold::Stage::stuck) {
            candidate[f.question.id] = f;
            sentChanged |= sent.erase(f.question.id) > 0;
            record.erase(f.question.id);
        }
    // A request whose fold ended failed, or that left the list, can be answered again when it comes back.
    for (const auto& f : next)
        if ((f.ending == Fold::Ending::failed || (f.ending == Fold::Ending::expired && f.stillOpen)))
            sentChanged |= sent.erase(f.question.id) > 0;
    for (auto it = sent.begin(); it != sent.end();) {
        if (!openIds.count(*it)) {
            it = sent.erase(it);
            sentChanged = true;
        } else {
            ++it;
        }
    }
    if (record != VondAnswers::shared().answered.get()) VondAnswers::shared().answered = std::move(record);

    std::vector<Fold> kept;
    std::vector<std::string> signature;
    for (auto& f : next)
        if (!candidate.count(f.question.id) && f.onShow(t)) {
            signature.push_back(f.question.id + "/" + f.stage(t).name());
            kept.push_back(std::move(f));
        }
    if (kept != folds.get()) folds = std::move(kept);
    if (candidate != undelivered.get()) undelivered = std::move(candidate);
    if (signature != lastStages) {
        lastStages = std::move(signature);
        objectWillChange.send();
    } else if (sentChanged) {
        objectWillChange.send();
    }
}

}  // namespace mv
