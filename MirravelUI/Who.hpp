#pragma once
// Who a thing belongs to: an agent by id, or the person.
#include <optional>
#include <string>

#include "MirravelUI/MvLanguage.hpp"

namespace mv {

class Who {
public:
    static Who agent(std::string id) { return Who(std::move(id)); }
    static Who you() { return Who(); }
    static Who claude() { return agent("claude-code"); }
    static Who codex() { return agent("codex"); }
    static Who cursor() { return agent("cursor"); }

    bool isYou() const { return !m_id; }
    // The id exactly as given; none for the person.
    const std::optional<std::string>& agentID() const { return m_id; }

    // A known agent's display name, else the id as stored; the person's bilingual word.
    std::string name(MvLanguage lang) const;

    bool operator==(const Who&) const = default;

private:
    Who() = default;
    explicit Who(std::string id) : m_id(std::move(id)) {}
    std::optional<std::string> m_id;
};

}  // namespace mv

template <>
struct std::hash<mv::Who> {
    std::size_t operator()(const mv::Who& w) const {
        return w.isYou() ? 0 : (std::hash<std::string>{}(*w.agentID()) * 31 + 1);
    }
};
