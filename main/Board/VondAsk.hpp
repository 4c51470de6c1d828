#pragma once
// One task as the sync service publishes it: on the board, in a task's detail and in the briefing window.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Faces/Who.hpp"
#include "MirravelUI/State/MvTime.hpp"
#include "MirravelUI/TaskRow/TaskRowModel.hpp"
#include "main/Board/BoardBox.hpp"
#include "main/Board/VondAskArea.hpp"
#include "main/Board/VondAskEnough.hpp"
#include "main/Board/VondAskIdeaCount.hpp"
#include "main/Board/VondAskRelative.hpp"
#include "main/Board/VondAskSession.hpp"
#include "main/Board/VondAskStop.hpp"
#include "main/Board/VondAskSubtask.hpp"
#include "main/Board/VondAskWaiting.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAsk {
    // The board group, in board order (you first, ended last). Any other word fails the task.
    enum class Group { you, attention, agents, outside, noActivity, ended };

    struct From {
        std::string surface;
        std::optional<std::string> host;
        bool operator==(const From&) const = default;
    };
    struct Event {
        std::string kind;
        std::string id;
        bool operator==(const Event&) const = default;
    };
    // Progress over the task's steps.
    struct Progress {
        int64_t done = 0;
        int64_t total = 0;
        BoardBox<VondAskSubtask> next;
        bool operator==(const Progress&) const = default;
        static std::optional<Progress> decode(platform::base::JsonView v);
        platform::base::Json encode() const;
    };
    struct DoneWhen {
        std::string text;
        std::optional<std::string> by;
        bool operator==(const DoneWhen&) const = default;
    };
    struct Checks {
        struct Item {
            int64_t item = 0;
            bool met = false;
            bool operator==(const Item&) const = default;
        };
        std::string state;
        std::vector<Item> items;
        bool operator==(const Checks&) const = default;
    };

    std::string ask_id;
    std::string title;
    std::optional<std::string> said;
    std::string origin;   // "agent" tasks stay off the task list
    BoardBox<From> said_from;
    std::optional<std::string> said_at;
    std::optional<VondAskArea> area;   // none: the area choice "other"
    std::optional<std::string> turn;
    std::optional<std::string> outcome;
    Group group = Group::noActivity;
    std::optional<std::string> waiting_for;
    std::optional<std::string> turn_since;
    std::vector<std::string> alerts;   // "lost" and "not_picked_up" are known; others are carried
    std::string changed_at;
    Progress subtasks;
    std::vector<VondAskWaiting> needs_you;
    BoardBox<VondAskEnough> enough;
    std::vector<VondAskWho> who;
    bool quiet = false;
    BoardBox<VondAskRelative> follows;
    std::vector<VondAskRelative> followed_by;
    BoardBox<VondAskStop> you;
    VondAskIdeaCount ideas;
    std::optional<std::string> merged_into;
    BoardBox<Event> now_event;
    std::optional<std::vector<DoneWhen>> done_when;
    BoardBox<Checks> checks;

    const std::string& id() const { return ask_id; }
    // The outcome, else the turn, else "none".
    const std::string& stateWord() const;
    // When agents began the current run: turn_since while the state word is "agents"; none otherwise.
    std::optional<double> runningSince() const;
    // The distinct hosts of the sessions in `who`, in order, as agents.
    std::vector<Who> sessionAvatars() const;
    // The task as a row of the task list, worded in the interface language at the current time.
    TaskRowModel row() const;
    TaskRowModel row(double now, const MvCalendar& calendar) const;

    bool operator==(const VondAsk&) const = default;
    static std::optional<VondAsk> decode(platform::base::JsonView v);
    platform::base::Json encode() const;

    static std::optional<Group> groupOf(std::string_view word);
    static const char* word(Group group);
};

}  // namespace mv
