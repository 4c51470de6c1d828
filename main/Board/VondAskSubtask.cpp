#include "main/Board/VondAskSubtask.hpp"

#include <algorithm>

#include "main/Board/BoardCoding.hpp"
#include "platform/base/Text.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAskSubtask::Number> subtaskDecodeNumber(JsonView v) {
    JsonViewRecord r(v);
    VondAskSubtask::Number n;
    n.n = r.requiredInt("n");
    n.letter = r.requiredString("letter");
    if (!r.ok()) return std::nullopt;
    return n;
}

}  // namespace

std::optional<VondAskSubtask> VondAskSubtask::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskSubtask s;
    s.subtask_id = r.requiredString("subtask_id");
    s.ask_id = r.optionalString("ask_id");
    s.title = r.requiredString("title");
    s.notes = r.optionalString("notes");
    s.owner = r.requiredRecord<VondAskOwner>("owner", decoder<VondAskOwner>);
    s.state = r.requiredString("state");
    s.taken_by = r.optionalRecord<VondAskSession>("taken_by", decoder<VondAskSession>);
    s.taken_at = r.optionalString("taken_at");
    s.when = r.optionalString("when");
    s.due = r.optionalBool("due");
    s.trigger = r.optionalRecord<VondAskTrigger>("trigger", decoder<VondAskTrigger>);
    s.later = r.optionalRecord<VondAskTrigger>("later", decoder<VondAskTrigger>);
    s.frontier = r.optionalRecord<Number>("frontier", subtaskDecodeNumber);
    s.closed_entry_id = r.optionalString("closed_entry_id");
    s.changed_at = r.optionalString("changed_at");
    if (!r.ok()) return std::nullopt;
    return s;
}

Json VondAskSubtask::encode() const {
    Json o = Json::object();
    put(o, "subtask_id", subtask_id);
    put(o, "ask_id", ask_id);
    put(o, "title", title);
    put(o, "notes", notes);
    put(o, "owner", owner);
    put(o, "state", state);
    put(o, "taken_by", taken_by);
    put(o, "taken_at", taken_at);
    put(o, "when", when);
    put(o, "due", due);
    put(o, "trigger", trigger);
    put(o, "later", later);
    if (frontier) o["frontier"] = Json{{"n", frontier->n}, {"letter", frontier->letter}};
    put(o, "closed_entry_id", closed_entry_id);
    put(o, "changed_at", changed_at);
    return o;
}

void VondAskSubtask::sortByTitle(std::vector<VondAskSubtask>& subtasks) {
    // Normalise once, not in every comparison.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(subtasks.size());
    for (size_t i = 0; i < subtasks.size(); ++i) keys.emplace_back(platform::base::Text::nfc(subtasks[i].title), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<VondAskSubtask> sorted;
    sorted.reserve(subtasks.size());
    for (auto& [key, i] : keys) sorted.push_back(std::move(subtasks[i]));
    subtasks = std::move(sorted);
}

}  // namespace mv
