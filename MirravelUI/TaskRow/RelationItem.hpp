#pragma once
// A task's related tasks: the tasks it continues, the tasks split off from it, the tasks that followed it,
// and this task itself at the centre; with their wording and the order the list and the map show them in.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Faces/Who.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/State/StateKind.hpp"

namespace mv {

class RelationItem {
public:
    class Group {
    public:
        enum Value : unsigned char { from = 0, split = 1, after = 2 };
        constexpr Group(Value v) : m_value(v) {}
        constexpr operator Value() const { return m_value; }
        static constexpr std::array<Value, 3> allCases{from, split, after};
        static std::optional<Group> fromRawValue(int raw);
        int rawValue() const { return int(m_value); }
        // The label in the list and in spoken labels.
        std::string title(MvLanguage language) const;
        // The word written on the map's line between the two tasks.
        std::string edge(MvLanguage language) const;

    private:
        Value m_value;
    };

    struct MergeTarget {
        std::string id;
        std::string title;
        bool operator==(const MergeTarget&) const = default;
    };

    // An item with a merge target is always merged, whatever state it is given.
    RelationItem(std::string id, Group group, std::string title, StateKind state, std::vector<Who> sessions = {},
                 std::optional<MergeTarget> mergedInto = std::nullopt);

    const std::string& id() const { return m_id; }
    Group group() const { return m_group; }
    const std::string& title() const { return m_title; }
    StateKind state() const { return m_state; }
    const std::vector<Who>& sessions() const { return m_sessions; }
    const std::optional<MergeTarget>& mergedInto() const { return m_mergedInto; }

    // The task that activating the item opens: the merge target's when there is one.
    const std::string& opens() const { return m_mergedInto ? m_mergedInto->id : m_id; }
    // The state's word, or "Merged into “…”".
    std::string stateLine(MvLanguage language) const;
    std::string accessibilityLabel(MvLanguage language) const;

    // By group (from, split, after), keeping the caller's order within a group.
    static std::vector<RelationItem> displayOrder(std::vector<RelationItem> items);

    bool operator==(const RelationItem&) const = default;

private:
    std::string m_id;
    Group m_group;
    std::string m_title;
    StateKind m_state;
    std::vector<Who> m_sessions;
    std::optional<MergeTarget> m_mergedInto;
};

// This task, the centre of the relation views.
struct RelationNode {
    std::string id;
    std::string title;
    std::optional<StateKind> state;
    std::vector<Who> sessions;

    // Stands in when a caller gives no node: no id, "This task", no state, no sessions.
    static RelationNode placeholder(MvLanguage language);
    bool operator==(const RelationNode&) const = default;
};

}  // namespace mv

template <>
struct std::hash<mv::RelationItem> {
    std::size_t operator()(const mv::RelationItem& item) const;
};
template <>
struct std::hash<mv::RelationNode> {
    std::size_t operator()(const mv::RelationNode& node) const;
};
