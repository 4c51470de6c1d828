#include "platform/appkit/Pasteboard.hpp"

#include "platform/desktop/Desktop.hpp"

namespace platform::appkit {

namespace {
desktop::Desktop& desk() { return desktop::Desktop::shared(); }
// A desktop that went away leaves the pasteboard empty and unwritable rather than ending the application.
template <class Fn, class T>
auto guarded(Fn fn, T fallback) -> decltype(fn()) {
    try {
        return fn();
    } catch (const desktop::DesktopUnavailable&) {
        return fallback;
    }
}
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

int64_t Pasteboard::changeCount() const {
    return guarded([] { return desk().pasteboardChangeCount().value_or(0); }, int64_t{0});
}
int64_t Pasteboard::clearContents() {
    return guarded([] { return desk().clearPasteboard().value_or(0); }, int64_t{0});
}

bool Pasteboard::setString(const std::string& text, const std::string& type) {
    return guarded([&] { return setStringOnDesktop(text, type); }, false);
}

bool Pasteboard::setStringOnDesktop(const std::string& text, const std::string& type) {
    // An unreadable pasteboard is not overwritten as if it were empty.
    auto read = desk().pasteboardItems();
    if (!read) return false;
    auto items = std::move(*read);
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
    for (auto& item : guarded([] { return desk().pasteboardItems().value_or(std::vector<desktop::PasteboardItem>{}); }, std::vector<desktop::PasteboardItem>{}))
        for (auto& [t, bytes] : item.types)
            if (t == type) return bytes;
    return std::nullopt;
}

bool Pasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    std::vector<desktop::PasteboardItem> out;
    for (auto& i : items) out.push_back({i.types});
    return guarded([&] { return desk().writePasteboard(out); }, false);
}

std::vector<PasteboardItem> Pasteboard::items() const {
    std::vector<PasteboardItem> v;
    for (auto& i : guarded([] { return desk().pasteboardItems().value_or(std::vector<desktop::PasteboardItem>{}); }, std::vector<desktop::PasteboardItem>{}))
        v.push_back({i.types});
    return v;
}

}  // namespace platform::appkit
