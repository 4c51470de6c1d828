#pragma once
// The modal save panel: allowed content types, a proposed name, and the location the person chose (none when
// cancelled). There is no one to ask on this desktop, so the test driver scripts the answers in order; a panel
// with no scripted answer is cancelled.
#include <optional>
#include <string>
#include <vector>

namespace platform::appkit {

class SavePanel {
public:
    std::vector<std::string> allowedContentTypes;   // type ids ("public.png")
    std::string nameFieldStringValue;               // the proposed file name
    std::optional<std::string> directory;           // where the panel opens

    // The chosen path, or none when the person cancelled.
    std::optional<std::string> runModal();

    struct Shown {
        std::vector<std::string> allowedContentTypes;
        std::string proposedName;
        std::optional<std::string> chosen;
    };
    static const std::vector<Shown>& shown();
    // The next panels' answers, in order: a folder (the proposed name is saved in it), or none to cancel.
    static void scriptSaveInFolder(const std::string& folder);
    // A full path, whatever the proposed name.
    static void scriptSaveAt(const std::string& path);
    static void scriptCancel();
    static void reset();
};

}  // namespace platform::appkit
