#pragma once
// The modal save panel: allowed content types, a proposed name, and the location the person chose (none when
// cancelled). As the system's panel does, it asks before giving back a name that something already holds (a
// file, a link), so a location it returns is free or one the person agreed to replace. There is no one to ask on
// this desktop, so the test driver scripts the answers in order; a panel with no scripted answer is cancelled,
// and so is one whose chosen name is taken when its answer did not agree to replace it.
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
        bool askedToReplace = false;   // the chosen name was taken, and the panel asked
    };
    static const std::vector<Shown>& shown();
    // The next panels' answers, in order: a folder (the proposed name is saved in it), or none to cancel.
    // `replace`: the person's answer when the panel asks to replace what holds the name.
    static void scriptSaveInFolder(const std::string& folder, bool replace = false);
    // A full path, whatever the proposed name.
    static void scriptSaveAt(const std::string& path, bool replace = false);
    static void scriptCancel();
    static void reset();
};

}  // namespace platform::appkit
