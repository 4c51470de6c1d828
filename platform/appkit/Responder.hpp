#pragma once
// The responder chain: an action (a selector name such as "terminate:") goes to an explicit target, or
// travels from the key window's first responder up to the application and its delegate.
#include <functional>
#include <map>
#include <string>

namespace platform::appkit {

class MenuItem;

class Responder {
public:
    virtual ~Responder() = default;

    Responder* nextResponder() const { return m_next; }
    void setNextResponder(Responder* r) { m_next = r; }

    // Registers a handler for an action; the sender is the menu item, the button ... or nullptr.
    void setAction(const std::string& action, std::function<void(const void* sender)> fn) {
        m_actions[action] = std::move(fn);
    }
    virtual bool respondsTo(const std::string& action) const { return m_actions.count(action) != 0; }
    // False when this responder does not handle the action.
    virtual bool perform(const std::string& action, const void* sender) {
        auto it = m_actions.find(action);
        if (it == m_actions.end()) return false;
        auto fn = it->second;   // a handler may replace itself
        fn(sender);
        return true;
    }
    // Menu validation of items whose target this is (automatic enabling): enabled or not; may retitle the item.
    virtual bool validateMenuItem(MenuItem&) { return true; }

private:
    Responder* m_next = nullptr;
    std::map<std::string, std::function<void(const void*)>> m_actions;
};

}  // namespace platform::appkit
