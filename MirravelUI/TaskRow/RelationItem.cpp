#include "MirravelUI/TaskRow/RelationItem.hpp"

#include <algorithm>

namespace mv {

std::optional<RelationItem::Group> RelationItem::Group::fromRawValue(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return Group(Value(raw));
}

std::string RelationItem::Group::title(MvLanguage l) const {
    switch (m_value) {
    case from: return l.pick("接续自", "Follows");
    case split: return l.pick("从此任务拆分", "Split from this task");
    case after: return l.pick("后续任务", "Led to");
    }
    return {};
}

std::string RelationItem::Group::edge(MvLanguage l) const {
    switch (m_value) {
    case from: return l.pick("接着", "Continued");
    case split: return l.pick("分出", "Split off");
    case after: return l.pick("之后", "Then");
    }
    return {};
}

RelationItem::RelationItem(std::string id, Group group, std::string title, StateKind state, std::vector<Who> sessions,
                           std::optional<MergeTarget> mergedInto)
    : m_id(std::move(id)), m_group(group), m_title(std::move(title)),
      m_state(mergedInto ? StateKind(StateKind::merged) : state), m_sessions(std::move(sessions)),
      m_mergedInto(std::move(mergedInto)) {}

std::string RelationItem::stateLine(MvLanguage l) const {
    if (!m_mergedInto) return m_state.word(l);
    return l.pick("已并入「" + m_mergedInto->title + "」", "Merged into \u201C" + m_mergedInto->title + "\u201D");
}

std::string RelationItem::accessibilityLabel(MvLanguage l) const {
    std::string out = m_group.title(l) + l.pick("：", ": ") + m_title;
    std::string comma = l.pick("，", ", ");
    out += comma + stateLine(l);
    if (!m_sessions.empty()) {
        out += comma;
        for (size_t i = 0; i < m_sessions.size(); ++i) {
            if (i) out += l.pick("、", ", ");
            out += m_sessions[i].name(l);
        }
    }
    return out;
}

std::vector<RelationItem> RelationItem::displayOrder(std::vector<RelationItem> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const RelationItem& a, const RelationItem& b) { return a.group().rawValue() < b.group().rawValue(); });
    return items;
}

RelationNode RelationNode::placeholder(MvLanguage l) { return {"", l.pick("此任务", "This task"), std::nullopt, {}}; }

}  // namespace mv

namespace {
void relationHashMix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
void relationHashSessions(std::size_t& h, const std::vector<mv::Who>& sessions) {
    relationHashMix(h, sessions.size());
    for (const auto& w : sessions) relationHashMix(h, std::hash<mv::Who>{}(w));
}
}  // namespace

std::size_t std::hash<mv::RelationItem>::operator()(const mv::RelationItem& item) const {
    std::size_t h = 0;
    std::hash<std::string> s;
    relationHashMix(h, s(item.id()));
    relationHashMix(h, std::size_t(item.group().rawValue()));
    relationHashMix(h, s(item.title()));
    relationHashMix(h, std::size_t(mv::StateKind::Value(item.state())));
    relationHashSessions(h, item.sessions());
    relationHashMix(h, item.mergedInto() ? 1 : 0);
    if (item.mergedInto()) {
        relationHashMix(h, s(item.mergedInto()->id));
        relationHashMix(h, s(item.mergedInto()->title));
    }
    return h;
}

std::size_t std::hash<mv::RelationNode>::operator()(const mv::RelationNode& node) const {
    std::size_t h = 0;
    std::hash<std::string> s;
    relationHashMix(h, s(node.id));
    relationHashMix(h, s(node.title));
    relationHashMix(h, node.state ? 1 : 0);
    if (node.state) relationHashMix(h, std::size_t(mv::StateKind::Value(*node.state)));
    relationHashSessions(h, node.sessions);
    return h;
}
