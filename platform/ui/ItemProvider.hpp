#pragma once
// What a drag carries: one item provider per dragged item, each offering a file URL or text. Loads complete on a
// background thread, as the system's do; the application stand-in and tests build providers for a drop.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

namespace dropType {
inline constexpr const char* fileURL = "public.file-url";
inline constexpr const char* utf8PlainText = "public.utf8-plain-text";
inline constexpr const char* plainText = "public.plain-text";
}  // namespace dropType

class ItemProvider {
public:
    static ItemProvider fileURL(std::string path);   // a file URL of this absolute path
    static ItemProvider url(std::string url);        // any URL text, "https://…" is no file URL
    static ItemProvider text(std::string text);
    // Claims a type it then fails to load (a provider whose source went away).
    static ItemProvider failing(std::string type);

    bool hasItemConformingTo(const std::string& type) const;
    bool canLoadString() const;
    // On a background thread: the file path of a file URL (none when it is no file URL or the load fails).
    void loadFileURL(std::function<void(std::optional<std::string> path)> done) const;
    void loadString(std::function<void(std::optional<std::string> text)> done) const;

private:
    std::string m_type;
    std::optional<std::string> m_value;
};

}  // namespace platform::ui
