#pragma once
// The general pasteboard, shared with every process through the desktop's clipboard.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ItemProvider.hpp"

namespace platform::appkit {

// Text and file URLs are the same type ids a drag carries.
namespace pasteboardType {
inline constexpr const char* string = ui::dropType::utf8PlainText;
inline constexpr const char* fileURL = ui::dropType::fileURL;
inline constexpr const char* png = "public.png";
}  // namespace pasteboardType

struct PasteboardItem {
    std::vector<std::pair<std::string, std::string>> types;   // type -> bytes, in order
    std::optional<std::string> dataFor(const std::string& type) const;
};

class Pasteboard {
public:
    static Pasteboard& general();
    int64_t changeCount() const;
    int64_t clearContents();                          // answers the new change count
    bool setString(const std::string& text, const std::string& type = pasteboardType::string);
    std::optional<std::string> string(const std::string& type = pasteboardType::string) const;
    bool writeItems(const std::vector<PasteboardItem>& items);
    std::vector<PasteboardItem> items() const;

private:
    bool setStringOnDesktop(const std::string& text, const std::string& type);
};

}  // namespace platform::appkit
