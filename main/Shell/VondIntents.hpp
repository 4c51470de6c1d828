#pragma once
// The actions the application offers the system's App Intents service: switch the mode, save a text to the
// board's inbox, open one of this Mac's sessions (an entity with a string query); the Focus filter that
// switches to Wild or Sleep while a Focus is on; and the App Shortcuts with their phrases. The bodies run on
// the main thread and reach the running models through the application delegate.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/LocalSessionsModel.hpp"

namespace mv::VondIntents {

struct SessionEntity {
    std::string id;
    std::string title;
    std::string detail;   // host and folder
    bool operator==(const SessionEntity&) const = default;
};

// Registers the intents, the session entity, the Focus filter and the shortcuts with the intents host.
void registerAll();

std::string hostName(const std::string& agent);
// This Mac's sessions, most recently active first, each followed by its children.
std::vector<SessionEntity> sessionEntities();
std::vector<SessionEntity> entities(const std::vector<std::string>& ids);
std::vector<SessionEntity> entities(const std::string& matching);

using Done = std::function<void(std::optional<std::string> error)>;
void switchMode(const std::string& mode, bool coverOnWild, Done done);
// done with the done message, or an error.
void capture(const std::string& text, std::function<void(std::optional<std::string> message, std::optional<std::string> error)> done);
void openSession(const std::string& id, Done done);
// The Focus filter: a mode turns it on; none turns it off.
void focus(const std::optional<std::string>& mode, Done done);
std::optional<std::string> currentMode();

// The session model the intents use: the float's, else one of their own.
LocalSessionsModel& sessionModel();

}  // namespace mv::VondIntents
