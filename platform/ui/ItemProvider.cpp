#include "platform/ui/ItemProvider.hpp"

#include "platform/loop/Queue.hpp"

namespace platform::ui {

ItemProvider ItemProvider::fileURL(std::string path) {
    ItemProvider p;
    p.m_type = dropType::fileURL;
    p.m_value = "file://" + path;
    return p;
}

ItemProvider ItemProvider::url(std::string url) {
    ItemProvider p;
    p.m_type = dropType::fileURL;
    p.m_value = std::move(url);
    return p;
}

ItemProvider ItemProvider::text(std::string text) {
    ItemProvider p;
    p.m_type = dropType::utf8PlainText;
    p.m_value = std::move(text);
    return p;
}

ItemProvider ItemProvider::failing(std::string type) {
    ItemProvider p;
    p.m_type = std::move(type);
    return p;
}

bool ItemProvider::hasItemConformingTo(const std::string& type) const {
    if (type == m_type) return true;
    return type == dropType::plainText && m_type == dropType::utf8PlainText;
}

bool ItemProvider::canLoadString() const {
    return m_type == dropType::utf8PlainText || m_type == dropType::plainText;
}

void ItemProvider::loadFileURL(std::function<void(std::optional<std::string>)> done) const {
    auto value = m_type == dropType::fileURL ? m_value : std::nullopt;
    loop::Queue::global(loop::Qos::userInitiated).async([value, done = std::move(done)] {
        if (!value || !value->starts_with("file://")) return done(std::nullopt);
        // Only a local file URL: "file://" followed by an absolute path (an empty or "localhost" host).
        std::string rest = value->substr(7);
        if (rest.starts_with("localhost/")) rest = rest.substr(9);
        if (!rest.starts_with("/")) return done(std::nullopt);
        done(rest);
    });
}

void ItemProvider::loadString(std::function<void(std::optional<std::string>)> done) const {
    auto value = canLoadString() ? m_value : std::nullopt;
    loop::Queue::global(loop::Qos::userInitiated).async([value, done = std::move(done)] { done(value); });
}

}  // namespace platform::ui
