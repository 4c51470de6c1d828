#include "platform/services/IntentsHost.hpp"

#include <algorithm>

namespace platform::services {

IntentsHost& IntentsHost::shared() {
    static auto* host = new IntentsHost();
    return *host;
}

void IntentsHost::registerIntent(Intent intent) {
    auto at = std::find_if(m_intents.begin(), m_intents.end(), [&](const Intent& i) { return i.type == intent.type; });
    if (at != m_intents.end()) *at = std::move(intent);
    else m_intents.push_back(std::move(intent));
}

void IntentsHost::registerEntity(const std::string& type, EntityQuery query) { m_entities[type] = std::move(query); }

void IntentsHost::registerShortcuts(std::vector<Shortcut> shortcuts) { m_shortcuts = std::move(shortcuts); }

std::vector<std::string> IntentsHost::intents() const {
    std::vector<std::string> out;
    for (auto& i : m_intents) out.push_back(i.type);
    return out;
}

const IntentsHost::Intent* IntentsHost::intent(const std::string& type) const {
    for (auto& i : m_intents)
        if (i.type == type) return &i;
    return nullptr;
}

namespace {

std::string intentsReplace(std::string text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

}  // namespace

std::vector<std::string> IntentsHost::phrases(const std::string& applicationName) const {
    std::vector<std::string> out;
    for (auto& s : m_shortcuts) {
        const Intent* in = intent(s.intent);
        for (auto& p : s.phrases) {
            std::string base = intentsReplace(p, "${applicationName}", applicationName);
            bool expanded = false;
            if (in)
                for (auto& param : in->parameters) {
                    std::string token = "${" + param.name + "}";
                    if (base.find(token) == std::string::npos || param.choices.empty()) continue;
                    for (auto& c : param.choices) out.push_back(intentsReplace(base, token, c));
                    expanded = true;
                }
            if (!expanded) out.push_back(base);
        }
    }
    return out;
}

void IntentsHost::run(const std::string& type, const Values& values, Done done) {
    const Intent* in = intent(type);
    if (!in) return done(Result{std::nullopt, "no intent " + type, std::nullopt});
    for (auto& p : in->parameters) {
        auto v = values.find(p.name);
        if (v == values.end()) {
            if (p.optional) continue;
            return done(Result{std::nullopt, std::nullopt, p.name});
        }
        if (p.type == "enum" && std::find(p.choices.begin(), p.choices.end(), v->second) == p.choices.end())
            return done(Result{std::nullopt, "not a value of " + p.name, std::nullopt});
    }
    // An entity parameter is resolved through its query, as the system does before it performs.
    for (auto& p : in->parameters) {
        auto q = m_entities.find(p.type);
        auto v = values.find(p.name);
        if (q == m_entities.end() || v == values.end()) continue;
        auto perform = in->perform;
        std::string name = p.name;
        q->second.forIds({v->second}, [perform, values, name, done](std::vector<Entity> found) {
            if (found.empty()) return done(Result{std::nullopt, std::nullopt, name});
            perform(values, done);
        });
        return;
    }
    in->perform(values, std::move(done));
}

void IntentsHost::query(const std::string& entityType, Query kind, const std::vector<std::string>& arguments,
                        Entities done) {
    auto q = m_entities.find(entityType);
    if (q == m_entities.end()) return done({});
    switch (kind) {
        case Query::suggested: return q->second.suggested(std::move(done));
        case Query::forIds: return q->second.forIds(arguments, std::move(done));
        case Query::matching: return q->second.matching(arguments.empty() ? "" : arguments.front(), std::move(done));
    }
}

std::string IntentsHost::displayRepresentation(const std::string& type, const std::optional<std::string>& value) const {
    const Intent* in = intent(type);
    if (!in) return {};
    if (!value) return in->noValueTitle;
    auto at = in->valueTitles.find(*value);
    return at == in->valueTitles.end() ? *value : at->second;
}

void IntentsHost::setFocusFilter(const std::string& type, const std::optional<std::string>& value, Done done) {
    const Intent* in = intent(type);
    if (!in || !in->focusFilter) return done(Result{std::nullopt, "no focus filter " + type, std::nullopt});
    Values values;
    if (value && !in->parameters.empty()) values[in->parameters.front().name] = *value;
    in->perform(values, std::move(done));
}

void IntentsHost::reset() {
    m_intents.clear();
    m_entities.clear();
    m_shortcuts.clear();
}

}  // namespace platform::services
