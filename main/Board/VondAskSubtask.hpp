#pragma once
// One step of a task, or one of the person's own that belongs to no task.
#include <optional>
#include <string>
#include <vector>

#include "main/Board/BoardBox.hpp"
#include "main/Board/VondAskSession.hpp"
#include "main/Board/VondAskTrigger.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskSubtask {
    struct Number {
        int64_t n = 0;
        std::string letter;
        bool operator==(const Number&) const = default;
    };

    std::string subtask_id;
    std::optional<std::string> ask_id;   // absent for a step of the person's own
    std::string title;
    std::optional<std::string> notes;
    VondAskOwner owner;
    std::string state;
    BoardBox<VondAskSession> taken_by;
    std::optional<std::string> taken_at;
    std::optional<std::string> when;
    std::optional<bool> due;
    BoardBox<VondAskTrigger> trigger;
    BoardBox<VondAskTrigger> later;
    std::optional<Number> frontier;
    std::optional<std::string> closed_entry_id;
    std::optional<std::string> changed_at;

    const std::string& id() const { return subtask_id; }
    bool operator==(const VondAskSubtask&) const = default;
    static std::optional<VondAskSubtask> decode(platform::base::JsonView v);
    platform::base::Json encode() const;

    // The person's own list: by title, ascending, canonically equivalent titles alike, then code points
    // (case-sensitive, not by locale). Stable.
    static void sortByTitle(std::vector<VondAskSubtask>& subtasks);
};

}  // namespace mv
