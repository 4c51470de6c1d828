#pragma once
// Who a thing belongs to: an agent by id, or the person.
#include <optional>
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/base/Bundle.hpp"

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
    // The first two user-perceived characters of the name ("你" for the person).
    std::string monogram() const;
    // "Agent-" + canonical id for a known agent; none otherwise.
    std::optional<std::string> icon() const;
    // The canonical id of a known agent, which names its character artwork.
    std::optional<std::string> characterID() const;
    // Where agent icons, model logos, the brand mark and character artwork are looked up.
    static platform::base::Bundle iconBundle() { return platform::base::Bundle::main(); }

    // Lower-cased and folded through the alias table.
    static std::string canonicalID(const std::string& id);
    static bool isKnown(const std::string& canonical);

    bool operator==(const Who&) const = default;

private:
    Who() = default;
    explicit Who(std::string id) : m_id(std::move(id)) {}
    std::optional<std::string> m_id;
};

// Whose mark a finished item carries: the writer unless it was the person, then the agent whose proposal was kept.
struct MvAuthorship {
    static std::optional<Who> author(const std::optional<Who>& wroteBy, const std::optional<Who>& keptProposalFrom) {
        if (!wroteBy) return std::nullopt;
        return wroteBy->isYou() ? keptProposalFrom : wroteBy;
    }
};

}  // namespace mv

template <>
struct std::hash<mv::Who> {
    std::size_t operator()(const mv::Who& w) const {
        return w.isYou() ? 0 : (std::hash<std::string>{}(*w.agentID()) * 31 + 1);
    }
};
