#include "platform/appkit/Pasteboard.hpp"

#include "platform/desktop/Desktop.hpp"

namespace platform::appkit {

namespace {
desktop::Desktop& desk() { return desktop::Desktop::shared(); }
}

std::optional<std::string> PasteboardItem::dataFor(const std::string& type) const {
    for (auto& [t, bytes] : types)
        if (t == type) return bytes;
    return std::nullopt;
}

Pasteboard& Pasteboard::general() {
    static Pasteboard* p = new Pasteboard();
    return *p;
}

int64_t Pasteboard::changeCount() const { return desk().pasteboardChangeCount(); }
int64_t Pasteboard::clearContents() { return desk().clearPasteboard(); }

bool Pasteboard::setString(const std::string& text, const std::string& type) {
    auto items = desk().pasteboardItems();
    if (items.empty()) items.emplace_back();
    auto& types = items.front().types;
    for (auto& [t, bytes] : types)
        if (t == type) {
            bytes = text;
            return desk().writePasteboard(items);
        }
    types.emplace_back(type, text);
    return desk().writePasteboard(items);
}

std::optional<std::string> Pasteboard::string(const std::string& type) const {
    for (auto& item : desk().pasteboardItems())
        for (auto& [t, bytes] : item.types)
            if (t == type) return bytes;
    return std::nullopt;
}

bool Pasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    std::vector<desktop::PasteboardItem> out;
    for (auto& i : items) out.push_back({i.types});
    return desk().writePasteboard(out);
}

std::vector<PasteboardItem> Pasteboard::items() const {
    std::vector<PasteboardItem> v;
    for (auto& i : desk().pasteboardItems()) v.push_back({i.types});
    return v;
}

}  // namespace platform::appkit
