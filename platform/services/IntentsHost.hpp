#pragma once
// The system's App Intents service, in-process: what the application registers (intents with their parameters,
// one entity query per entity type, App Shortcuts with phrases, Focus filters) and a driver that acts as the
// system would: lists the intents, shortcuts and their phrases, runs an intent with parameters (resolving an
// entity parameter through its query first, asking again for a missing value), queries an entity, and turns a
// Focus filter on (with its configured value) or off.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::services {

class IntentsHost {
public:
    struct Parameter {
        std::string name;
        std::string title;
        std::string type;                  // "text", "enum", or an entity type
        std::vector<std::string> choices;  // an enum's values, in order
        bool optional = false;
    };
    // What a perform ends with: a dialog, nothing, an error for the person, or a request for a value again.
    struct Result {
        std::optional<std::string> dialog;
        std::optional<std::string> error;
        std::optional<std::string> needsValueFor;   // the system asks the person for this parameter again
        bool ok() const { return !error && !needsValueFor; }
    };
    using Values = std::map<std::string, std::string>;   // parameter name -> value (an entity's id)
    using Done = std::function<void(Result)>;
    struct Intent {
        std::string type;                  // "VondSwitchModeIntent"
        std::string title;
        std::vector<Parameter> parameters;
        std::string summary;               // "Switch to ${mode}"
        bool focusFilter = false;
        std::function<void(const Values&, Done)> perform;   // main thread
        // How the system shows a configured Focus filter: its first parameter's value named, or the title
        // given for no value.
        std::map<std::string, std::string> valueTitles;
        std::string noValueTitle;
    };
    struct Entity {
        std::string id;
        std::string title;
        std::string subtitle;
        bool operator==(const Entity&) const = default;
    };
    using Entities = std::function<void(std::vector<Entity>)>;
    struct EntityQuery {
        std::string typeTitle;
        std::function<void(Entities)> suggested;
        std::function<void(const std::vector<std::string>& ids, Entities)> forIds;
        std::function<void(const std::string& text, Entities)> matching;
    };
    struct Shortcut {
        std::string intent;
        std::vector<std::string> phrases;   // with "${applicationName}" and "${<parameter>}"
        std::string shortTitle;
        std::string systemImage;
    };

    static IntentsHost& shared();

    // The application's side.
    void registerIntent(Intent intent);
    void registerEntity(const std::string& type, EntityQuery query);
    void registerShortcuts(std::vector<Shortcut> shortcuts);

    // The system's side (the test driver).
    std::vector<std::string> intents() const;   // types, in registration order
    const Intent* intent(const std::string& type) const;
    const std::vector<Shortcut>& shortcuts() const { return m_shortcuts; }
    // Every phrase the system offers: the application's name put in, and one phrase per value of an enum.
    std::vector<std::string> phrases(const std::string& applicationName) const;
    void run(const std::string& type, const Values& values, Done done);
    enum class Query { suggested, forIds, matching };
    void query(const std::string& entityType, Query kind, const std::vector<std::string>& arguments, Entities done);
    // What the Focus settings show for a filter configured with a value (or none); empty for an unknown type.
    std::string displayRepresentation(const std::string& type, const std::optional<std::string>& value) const;
    // Turns a Focus filter on with a configured value, or off (no value).
    void setFocusFilter(const std::string& type, const std::optional<std::string>& value, Done done);
    void reset();

private:
    std::vector<Intent> m_intents;
    std::map<std::string, EntityQuery> m_entities;
    std::vector<Shortcut> m_shortcuts;
};

}  // namespace platform::services
