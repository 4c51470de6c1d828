#pragma once
// Everything the service knows about one task beyond its board record: steps, journal, hand-off note, child
// tasks, ideas and bookmarks.
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAsk.hpp"
#include "main/Board/VondAskBookmark.hpp"
#include "main/Board/VondAskIdea.hpp"
#include "main/Board/VondAskSession.hpp"
#include "main/Board/VondAskSubtask.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskDetail {
    // One journal entry. `at` is read from and written to "created_at", `text` to "body".
    struct Entry {
        std::string entry_id;
        std::string kind;   // "outcome", "failed", "risk", "decision", "pivot", "finding", "situation", "idea" ...
        std::string title;
        std::optional<std::string> summary;
        std::string at;
        std::optional<VondAskBy> by;
        std::optional<std::string> decided_by;   // "user" when the person made the decision
        std::string status;
        std::optional<std::string> text;
        std::optional<bool> truncated;

        // The words before the entry's title in a one-line sentence, ending in their own separator.
        std::string verb() const;

        bool operator==(const Entry&) const = default;
        static std::optional<Entry> decode(platform::base::JsonView v);
        platform::base::Json encode() const;
    };
    struct Handoff {
        std::string summary;
        std::string at;
        std::optional<VondAskBy> by;
        bool operator==(const Handoff&) const = default;
    };
    // A child task in reduced form.
    struct Child {
        std::string ask_id;
        std::string title;
        std::optional<std::string> turn;
        std::optional<std::string> outcome;
        std::vector<std::string> alerts;
        VondAsk::Group group = VondAsk::Group::noActivity;
        std::vector<VondAskWho> who;
        VondAsk::Progress subtasks;
        bool operator==(const Child&) const = default;
    };

    VondAsk ask;
    std::vector<VondAskSubtask> subtasks;
    std::vector<Entry> entries;
    std::optional<Handoff> handoff;
    std::vector<Child> children;
    std::vector<VondAskIdea> ideas;
    std::vector<VondAskBookmark> bookmarks;

    bool operator==(const VondAskDetail&) const = default;
    static std::optional<VondAskDetail> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
