#include "platform/appkit/Services.hpp"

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

void Services::setProvider(std::map<std::string, Handler> messages) { m_messages = std::move(messages); }
void Services::clearProvider() { m_messages.clear(); }
void Services::refresh() { ++m_refreshes; }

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
