// The records of the question list, their strict decoding, the said wording of an answer, the set and fold
// orders, and the small reductions the float and the cards use.
#include <algorithm>
#include <cmath>
#include <set>

#include "main/Records/VondAskHost.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"
#include "platform/base/Regex.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace {

using platform::base::Json;
using platform::base::JsonRecord;
using platform::base::Text;

const char* const kRecommendedMarkers[] = {"(Recommended)", "（Recommended）", "（推荐）", "(推荐)"};

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::optional<QuestionModel::Wake> decodeWake(const Json& v, std::string* error) {
    JsonRecord r(v);
    QuestionModel::Wake w;
    w.exception = r.requiredString("exception");
    w.why = r.optionalString("why");
    if (!r.ok()) {
        if (error) *error = "wake: " + r.error();
        return std::nullopt;
    }
    return w;
}

std::optional<QuestionModel::Option> decodeOption(const Json& v, std::string* error) {
    JsonRecord r(v);
    QuestionModel::Option o;
    o.id = r.requiredString("id");
    o.label = r.requiredString("label");
    if (!r.ok()) {
        if (error) *error = "option: " + r.error();
        return std::nullopt;
    }
    return o;
}

std::optional<QuestionModel::Group> decodeGroup(const Json& v, std::string* error) {
    JsonRecord r(v);
    QuestionModel::Group g;
    g.id = r.requiredString("id");
    g.index = r.requiredInt("index");
    g.of = r.requiredInt("of");
    if (!r.ok()) {
        if (error) *error = "group: " + r.error();
        return std::nullopt;
    }
    return g;
}

std::optional<QuestionModel::Approval> decodeApproval(const Json& v, std::string* error) {
    JsonRecord r(v);
    QuestionModel::Approval a;
    a.tool = r.optionalString("tool");
    a.summary = r.optionalString("summary");
    a.reason = r.optionalString("reason");
    a.content = r.optionalString("content");
    if (const Json* edits = r.optionalArray("edits")) {
        std::vector<QuestionModel::Edit> list;
        list.reserve(edits->size());
        for (const Json& e : *edits) {
            JsonRecord er(e);
            QuestionModel::Edit edit;
            edit.old = er.requiredString("old");
            edit.new_ = er.requiredString("new");
            if (!er.ok()) {
                if (error) *error = "edit: " + er.error();
                return std::nullopt;
            }
            list.push_back(std::move(edit));
        }
        a.edits = std::move(list);
    }
    a.always = r.requiredBool("always");
    a.handBack = r.requiredBool("handBack");
    if (!r.ok()) {
        if (error) *error = "approval: " + r.error();
        return std::nullopt;
    }
    return a;
}

}  // namespace

bool QuestionModel::Option::isRecommended() const {
    for (const char* m : kRecommendedMarkers)
        if (endsWith(label, m)) return true;
    return false;
}

std::optional<QuestionModel::Question> QuestionModel::Question::decode(const Json& value, std::string* error) {
    JsonRecord r(value);
    Question q;
    std::string inner;
    auto failInner = [&](const std::string& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    q.id = r.requiredString("id");
    q.agent = r.requiredString("agent");
    q.session = r.optionalString("session");
    q.cwd = r.optionalString("cwd");
    q.question = r.requiredString("question");
    q.details = r.optionalString("details");
    q.context = r.optionalString("context");
    q.consequence = r.optionalString("consequence");
    if (const Json* w = r.optionalObject("wake")) {
        auto wake = decodeWake(*w, &inner);
        if (!wake) return failInner(inner);
        q.wake = std::move(*wake);
    }
    const Json& options = r.requiredArray("options");
    q.options.reserve(options.size());
    std::set<std::string> optionIds;
    for (const Json& o : options) {
        auto opt = decodeOption(o, &inner);
        if (!opt) return failInner(inner);
        // An answer names its option by id: with two options of one id it could not say which was meant.
        if (!optionIds.insert(opt->id).second) return failInner("option id \"" + opt->id + "\" given twice");
        q.options.push_back(std::move(*opt));
    }
    q.text = r.requiredBool("text");
    q.decline = r.requiredBool("decline");
    q.needed = r.requiredString("needed");
    q.multiple = r.optionalBool("multiple");
    if (const Json* g = r.optionalObject("group")) {
        auto group = decodeGroup(*g, &inner);
        if (!group) return failInner(inner);
        q.group = std::move(*group);
    }
    q.at = r.requiredNumber("at");
    q.surface = r.optionalString("surface");
    q.title = r.optionalString("title");
    if (q.title && q.title->size() > kTitleBytes) q.title = QuestionView::clip(*q.title, kTitleBytes);
    if (const Json* a = r.optionalObject("approval")) {
        auto approval = decodeApproval(*a, &inner);
        if (!approval) return failInner(inner);
        q.approval = std::move(*approval);
    }
    q.ask_id = r.optionalString("ask_id");
    q.ask_title = r.optionalString("ask_title");
    q.waiting_note = r.optionalString("waiting_note");
    if (!r.ok()) return failInner(r.error());
    return q;
}

std::optional<QuestionModel::File> QuestionModel::File::decode(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* list = platform::base::array(value, "questions");
    if (!list) return std::nullopt;
    File file;
    std::set<std::string> kept;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        auto id = entry.is_object() ? platform::base::str(entry, "id") : std::nullopt;
        if (id) file.listed.insert(*id);
        std::string why;
        auto q = Question::decode(entry, &why);
        if (!q) {
            file.skipped.push_back((id ? "question \"" + *id + "\"" : "question " + std::to_string(i)) +
                                   " left out: " + why);
            continue;
        }
        if (!kept.insert(q->id).second) {
            file.skipped.push_back("question \"" + q->id + "\" listed again: the first record kept");
            continue;
        }
        file.questions.push_back(std::move(*q));
    }
    return file;
}

std::optional<QuestionModel::File> QuestionModel::File::fromBytes(std::string_view bytes) {
    auto json = platform::base::parse(bytes);
    if (!json) return std::nullopt;
    return decode(*json);
}

std::optional<std::string> QuestionModel::Question::knownAskTitle() const {
    if (!ask_title || Text::trim(*ask_title).empty()) return std::nullopt;
    return ask_title;
}

std::string QuestionModel::Question::sessionTitle() const {
    static const platform::base::Regex lead(R"(^\s*(?:#+\s*|Task:\s*|派工[：:]\s*)+)");
    static const platform::base::Regex marks("[*`#\"“”]");
    // A label of one line: its head is all a view shows, so a huge title costs no more than that.
    static const std::string none;
    std::string t = QuestionView::clip(title ? *title : none);
    t = lead.replaceAll(t, "");
    t = marks.replaceAll(t, "");
    t = Text::trim(t);
    if (Text::graphemeCount(t) < 2) return VondAskHost::label(agent);
    return t;
}

std::vector<QuestionModel::Question> QuestionModel::Question::cards(const std::vector<Question>& list) {
    std::vector<Question> out;
    std::set<std::string> groups;
    for (const auto& q : list) {
        if (q.group && !groups.insert(q.group->id).second) continue;
        out.push_back(q);
    }
    return out;
}

std::pair<std::optional<QuestionModel::Question>, std::vector<QuestionModel::Question>>
QuestionModel::Question::nowCards(const std::optional<Question>& folding, const std::vector<Question>& shown,
                                  const std::vector<Question>& aside) {
    std::vector<const Question*> s, a;
    for (const auto& q : shown) s.push_back(&q);
    for (const auto& q : aside) a.push_back(&q);
    auto [top, rest] = nowCardRefs(folding, s, a);
    std::vector<Question> copies;
    for (const Question* q : rest) copies.push_back(*q);
    return {std::move(top), std::move(copies)};
}

std::pair<std::optional<QuestionModel::Question>, std::vector<const QuestionModel::Question*>>
QuestionModel::Question::nowCardRefs(const std::optional<Question>& folding, const std::vector<const Question*>& shown,
                                  const std::vector<const Question*>& aside) {
    // One card per set, first met first; only the top card is copied.
    std::vector<const Question*> c;
    std::set<std::string_view> groups;
    for (const auto* list : {&shown, &aside})
        for (const Question* q : *list) {
            if (q->group && !groups.insert(q->group->id).second) continue;
            c.push_back(q);
        }
    if (!folding) {
        if (c.empty()) return {std::nullopt, {}};
        return {*c.front(), std::vector<const Question*>(c.begin() + 1, c.end())};
    }
    std::vector<const Question*> rest;
    for (const Question* q : c) {
        if (q->id == folding->id) continue;
        if (folding->group && q->group && q->group->id == folding->group->id) continue;
        rest.push_back(q);
    }
    return {folding, rest};
}

// ---- Orders

std::vector<QuestionModel::Question> QuestionModel::setOrder(const std::vector<Question>& questions) {
    // a goes before b when their words are equal and a's index is smaller, or the words differ and a's is "now".
    auto before = [](const Question& a, const Question& b) {
        if (a.needed == b.needed) return a.setIndex() < b.setIndex();
        return a.needed == "now";
    };
    // Insertion: each question moves left past every earlier one it goes before, and stops at the first one it
    // does not; a stable result for any rule, with no sort algorithm's assumptions behind it.
    std::vector<Question> out;
    out.reserve(questions.size());
    for (const auto& q : questions) {
        size_t at = out.size();
        while (at > 0 && before(q, out[at - 1])) --at;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), q);
    }
    return out;
}

std::vector<QuestionModel::Fold> QuestionModel::foldOrder(const std::vector<Fold>& folds) {
    std::vector<Fold> out;
    out.reserve(folds.size());
    for (const auto& f : folds) {
        size_t at = out.size();
        while (at > 0 && f.question.setIndex() < out[at - 1].question.setIndex()) --at;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), f);
    }
    return out;
}

// ---- The said wording

QuestionModel::Said QuestionModel::said(const Question& question, const std::string& value,
                                        const std::optional<std::string>& message) {
    const bool zh = UILanguage::isChinese();
    auto pick = [zh](std::string c, std::string e) { return zh ? std::move(c) : std::move(e); };
    RequestKind kind = question.isApproval() ? RequestKind::approval : RequestKind::question;
    std::string m = message ? Text::trim(*message) : std::string();
    std::string host = VondAskHost::label(question.agent);

    if (value == "allow") return {kind, RequestAnswer::makeApproved(), pick("批准了", "approved")};
    if (value == "allow_always")
        return {kind, RequestAnswer::makeApproved(), pick("批准了，并且以后总是允许", "approved, and always allowed it")};
    if (value == "deny") return {kind, RequestAnswer::makeRejected(), pick("拒绝了", "rejected")};
    if (value == "native")
        return {kind, RequestAnswer::makeOption(pick("交回 " + host + " 里答", "Answer in " + host)),
                pick("交回 " + host + " 里答", "handed it back to " + host)};
    if (value == "decline")
        return {kind, RequestAnswer::makeOption(pick("不回答", "Skipped")),
                pick("没有回答，由 Agent 自己拿主意", "skipped it; the agent decides")};
    if (value == "text") return {kind, RequestAnswer::makeOption(m), pick("回答了：", "answered: ") + m};

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= value.size()) {
        size_t plus = value.find('+', start);
        std::string piece = value.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (!piece.empty()) {
            for (const auto& o : question.options)
                if (o.id == piece) {
                    parts.push_back(QuestionView::recommended(o.label).first);
                    break;
                }
        }
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    if (!m.empty()) parts.push_back(m);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? pick("、", ", ") : "") + parts[i];
    return {kind, RequestAnswer::makeOption(joined), pick("回答了：", "answered: ") + joined};
}

// ---- Folds

std::string QuestionModel::Fold::Stage::name() const {
    switch (kind) {
        case handing: return "handing";
        case handedOver: return "handedOver";
        case delivered: return "delivered";
        case stuck: return "stuck";
        case ended:
            switch (ending) {
                case Ending::elsewhere: return "ended(elsewhere)";
                case Ending::handedBack: return "ended(handedBack)";
                case Ending::expired: return "ended(expired)";
                case Ending::withdrawn: return "ended(withdrawn)";
                case Ending::failed: return "ended(failed)";
            }
    }
    return "handing";
}

QuestionModel::Fold::Stage QuestionModel::Fold::stage(double now) const {
    if (deliveredAt) return {Stage::delivered};
    if (ending) return Stage::makeEnded(*ending);
    if (handedOver) return {Stage::handedOver};
    if (now - at < kStuckAfter) return {Stage::handing};
    return {Stage::stuck};
}

bool QuestionModel::Fold::onShow(double now) const {
    Stage s = stage(now);
    switch (s.kind) {
        case Stage::handing: return true;
        case Stage::handedOver: return now - handedOver.value_or(now) < 1.6;
        case Stage::delivered: return now - deliveredAt.value_or(now) < 1.6;
        case Stage::ended:
            if (s.ending == Ending::elsewhere || s.ending == Ending::handedBack)
                return now - endedAt.value_or(now) < 1.6;
            return now - endedAt.value_or(now) < 5.0;
        case Stage::stuck: return !stillOpen && now - at < 14.0;
    }
    return false;
}

}  // namespace mv
