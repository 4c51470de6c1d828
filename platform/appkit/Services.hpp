#pragma once
// The Services menu: an application registers one provider object with the messages it answers; another
// application's Services menu (the desktop, or a test in its place) sends a message with a pasteboard of its
// selection. Refreshes of the dynamic Services and every invocation are recorded. The provider's messages are
// announced to the shared desktop, so a Services request another process sends through it (desktopd's
// services.invoke) reaches the provider on the main queue.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Pasteboard.hpp"

namespace platform::appkit {

// The private pasteboard a Services message carries: the selection of the sending application.
struct ServicesPasteboard {
    std::vector<PasteboardItem> items;
    // The plain string of the first item that has one.
    std::optional<std::string> string() const;
    static ServicesPasteboard ofText(const std::string& text);
};

class Services {
public:
    // A message's handler: the pasteboard, the user data text of the menu entry, and an error text it may fill.
    using Handler = std::function<void(const ServicesPasteboard&, const std::string& userData, std::string& error)>;

    static Services& shared();
    // Installs the provider, replacing an earlier one.
    void setProvider(std::map<std::string, Handler> messages);
    void clearProvider();
    // Asks the system to read the menu entries again.
    void refresh();
    int refreshes() const { return m_refreshes; }
    std::vector<std::string> messages() const;

    // What another application's Services menu does. False when no provider answers the message; else the
    // error text the handler filled, none when it filled none.
    struct Outcome {
        bool delivered = false;
        std::optional<std::string> error;
    };
    Outcome invoke(const std::string& message, const ServicesPasteboard& pasteboard, const std::string& userData = {});

private:
    // Tells the desktop which messages this process answers, and listens for the ones it sends on.
    void announce();
    std::map<std::string, Handler> m_messages;
    int m_refreshes = 0;
    std::shared_ptr<void> m_watch;   // the desktop's "service" entries addressed to this process
};

}  // namespace platform::appkit
