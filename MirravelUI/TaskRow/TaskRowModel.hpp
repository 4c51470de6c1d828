#pragma once
// The one record every task row and session row is drawn from. The host fills it; rows only read it.
// Besides the fields it owns the three rules every row shares: which state the session line's glyph shows,
// when a running time counts, and how the row is spoken.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Controls/MacChipModel.hpp"
#include "MirravelUI/Faces/Who.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/State/StateKind.hpp"

namespace mv {

// Fields in their stored order; build one with designated initialisers (`TaskRowModel{.id = ..., ...}`) or,
// naming the Mac by its name alone, with TaskRowModel::make.
struct TaskRowModel {
    std::string id;
    std::string title;
    StateKind state = StateKind::pause;
    std::string summary;
    std::optional<std::string> emphasis;      // a part of summary drawn heavier (its first occurrence)
    std::optional<StateKind> alert;
    std::string time;                         // already worded by the host
    std::vector<Who> sessions;
    std::optional<std::string> model;
    std::optional<double> runningSince;       // seconds since 1970; counts only while state is run
    std::optional<MacChipModel> machine;
    bool readOnly = false;
    std::optional<StateKind> avatarBadge;
    bool liveClock = false;
    bool live = false;
    std::vector<std::string> stream;          // oldest first
    std::optional<std::string> role;
    bool nested = false;
    bool quoted = false;
    bool stateUnknown = false;

    // The shorter form: the Mac by name (a chip of this Mac, online), no model, role or stream.
    static TaskRowModel make(std::string id, std::string title, StateKind state, std::string summary,
                             std::optional<std::string> emphasis, std::optional<StateKind> alert, std::string time,
                             std::vector<Who> sessions = {}, std::optional<double> runningSince = std::nullopt,
                             std::optional<std::string> machine = std::nullopt, bool readOnly = false,
                             std::optional<StateKind> avatarBadge = std::nullopt, bool liveClock = false);

    // The state the session line's glyph and colour follow: you wins over any badge.
    StateKind effectiveBadge() const;
    // runningSince while the state is run.
    std::optional<double> elapsedSince() const;
    static std::string clock(double since, double now);
    std::string accessibilityLabel(MvLanguage language, double now) const;
    std::string accessibilityLabel(MvLanguage language) const;

    bool operator==(const TaskRowModel&) const = default;
};

}  // namespace mv

template <>
struct std::hash<mv::TaskRowModel> {
    std::size_t operator()(const mv::TaskRowModel& m) const;
};
