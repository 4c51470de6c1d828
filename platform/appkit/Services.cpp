#include "platform/appkit/Services.hpp"

#include <unistd.h>

#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Queue.hpp"

namespace platform::appkit {

std::optional<std::string> ServicesPasteboard::string() const {
    for (const auto& item : items)
        if (auto s = item.dataFor(pasteboardType::string)) return s;
    return std::nullopt;
}

ServicesPasteboard ServicesPasteboard::ofText(const std::string& text) {
    ServicesPasteboard p;
    p.items.push_back(PasteboardItem{{{pasteboardType::string, text}}});
    return p;
}

Services& Services::shared() {
    static auto* s = new Services();
    return *s;
}

void Services::setProvider(std::map<std::string, Handler> messages) {
    m_messages = std::move(messages);
    m_watch.reset();   // listen afresh, on the desktop there is now
    announce();
}
void Services::clearProvider() {
    m_messages.clear();
    m_watch.reset();
    announce();
}
void Services::refresh() {
    ++m_refreshes;
    announce();
}

void Services::announce() {
    namespace dk = platform::desktop;
    using dk::Json;
    Json list = Json::array();
    for (const auto& [name, _] : m_messages) list.push_back(name);
    try {
        auto& desk = dk::Desktop::shared();
        if (!m_watch && !m_messages.empty()) {
            const int32_t self = static_cast<int32_t>(::getpid());
            // Entries come on the desktop's reader thread; the handler runs on the main queue, as the system's
            // Services messages arrive on the main thread.
            auto sub = desk.subscribe({"service"}, [self](const Json& entry) {
                if (!entry.is_object() || entry.value("to", Json()) != Json(self)) return;
                auto message = entry.value("message", Json());
                auto userData = entry.value("userData", Json(""));
                auto pasteboard = entry.value("pasteboard", Json::object());
                if (!message.is_string() || !pasteboard.is_object()) return;
                ServicesPasteboard p;
                PasteboardItem item;
                for (auto it = pasteboard.begin(); it != pasteboard.end(); ++it)
                    if (it.value().is_string()) item.types.emplace_back(it.key(), it.value().get<std::string>());
                p.items.push_back(std::move(item));
                std::string data = userData.is_string() ? userData.get<std::string>() : std::string();
                loop::Queue::main().async([m = message.get<std::string>(), p = std::move(p), data] {
                    Services::shared().invoke(m, p, data);
                });
            });
            m_watch = std::shared_ptr<dk::Desktop::Subscription>(std::move(sub));
        }
        desk.call("services.register", Json{{"messages", list}});
    } catch (const dk::DesktopUnavailable&) {
        // Without a desktop no other application can send a Services message; the provider still answers here.
    }
}

std::vector<std::string> Services::messages() const {
    std::vector<std::string> out;
    for (const auto& [name, _] : m_messages) out.push_back(name);
    return out;
}

Services::Outcome Services::invoke(const std::string& message, const ServicesPasteboard& pasteboard,
                                   const std::string& userData) {
    auto it = m_messages.find(message);
    if (it == m_messages.end()) return {};
    // A copy: the handler may replace the provider while it runs.
    Handler h = it->second;
    std::string error;
    h(pasteboard, userData, error);
    return {true, error.empty() ? std::nullopt : std::optional<std::string>(error)};
}

}  // namespace platform::appkit
