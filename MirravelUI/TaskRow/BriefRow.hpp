#pragma once
// What a host hands the briefing card: one row per event worth telling, the group it is listed under, what
// it offers in place, the period the card covers and the state of its data. Beside them: the three-way
// grouping of a sitrep's entries and the quiet one-line message.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MirravelUI/Faces/Who.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class BriefGroup {
public:
    enum Value : unsigned char { you = 0, done = 1, trouble = 2, running = 3, waiting = 4, quiet = 5 };
    constexpr BriefGroup(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 6> allCases{you, done, trouble, running, waiting, quiet};
    static std::optional<BriefGroup> fromRawValue(int raw);
    int rawValue() const { return int(m_value); }
    std::string title(MvLanguage language) const;
    StateKind glyph() const;

private:
    Value m_value;
};

struct BriefAction {
    enum Case : unsigned char { none = 0, approve = 1, options = 2 };
    Case kind = none;
    std::vector<std::string> titles;          // options: the answers in order
    std::optional<int> recommended;           // options: the recommended answer's index

    static BriefAction makeNone() { return {}; }
    static BriefAction makeApprove() { return {approve, {}, std::nullopt}; }
    static BriefAction makeOptions(std::vector<std::string> titles, std::optional<int> recommended = std::nullopt) {
        return {options, std::move(titles), recommended};
    }
    bool operator==(const BriefAction& o) const {
        if (kind != o.kind) return false;
        return kind != options || (titles == o.titles && recommended == o.recommended);
    }
};

struct BriefRow {
    std::string id;          // unique within one card
    std::string taskID;
    std::string taskTitle;
    BriefGroup group = BriefGroup::quiet;
    StateKind state = StateKind::pause;
    Who who = Who::you();
    std::string sentence;
    std::string time;        // worded by the host; may be empty
    BriefAction action;
    std::optional<double> runningSince;

    std::optional<double> elapsedSince() const {
        if (state != StateKind::run) return std::nullopt;
        return runningSince;
    }
    std::string accessibilityLabel(MvLanguage language, double now) const;
    bool operator==(const BriefRow&) const = default;
};

class BriefWindow {
public:
    enum Value : unsigned char { away, day };
    constexpr BriefWindow(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 2> allCases{away, day};
    static std::optional<BriefWindow> fromRawValue(std::string_view raw);
    std::string id() const { return m_value == away ? "away" : "day"; }
    std::string label(MvLanguage language) const;

private:
    Value m_value;
};

enum class BriefData { current, loading, unavailable };

class SitrepGroup {
public:
    enum Value : unsigned char { yours = 0, look = 1, know = 2 };
    constexpr SitrepGroup(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 3> allCases{yours, look, know};
    static std::optional<SitrepGroup> fromRawValue(int raw);
    std::string title(MvLanguage language) const;
    platform::ui::Color tint() const;
    StateKind glyph(StateKind state) const { return m_value == yours ? StateKind(StateKind::you) : state; }
    static SitrepGroup of(bool decidedForYou, std::optional<StateKind> state);

    // The entries by group (yours, look, know), newest first within a group; an entry without a time counts
    // as the most distant past and equal times keep the input order. Empty groups are left out.
    template <class T>
    static std::vector<std::pair<SitrepGroup, std::vector<T>>> grouped(const std::vector<T>& items,
                                                                        const std::function<SitrepGroup(const T&)>& group,
                                                                        const std::function<std::optional<double>(const T&)>& at);

private:
    Value m_value;
};

template <class T>
std::vector<std::pair<SitrepGroup, std::vector<T>>> SitrepGroup::grouped(const std::vector<T>& items,
                                                                          const std::function<SitrepGroup(const T&)>& group,
                                                                          const std::function<std::optional<double>(const T&)>& at) {
    std::vector<std::pair<SitrepGroup, std::vector<T>>> out;
    for (Value g : allCases) {
        std::vector<std::pair<size_t, std::optional<double>>> picked;
        for (size_t i = 0; i < items.size(); ++i)
            if (group(items[i]) == g) picked.push_back({i, at(items[i])});
        if (picked.empty()) continue;
        std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) {
            if (!a.second) return false;
            if (!b.second) return true;
            return *a.second > *b.second;
        });
        std::vector<T> list;
        for (const auto& [i, t] : picked) list.push_back(items[i]);
        out.push_back({SitrepGroup(g), std::move(list)});
    }
    return out;
}

// The quiet line of an empty list.
struct CalmLine {
    std::string text;
    double inset = 16;

    explicit CalmLine(std::string text, double inset = 16) : text(std::move(text)), inset(inset) {}
    static std::string accessibilityLabel(const std::string& text) { return text; }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv

template <>
struct std::hash<mv::BriefAction> {
    std::size_t operator()(const mv::BriefAction& a) const;
};
template <>
struct std::hash<mv::BriefRow> {
    std::size_t operator()(const mv::BriefRow& r) const;
};
