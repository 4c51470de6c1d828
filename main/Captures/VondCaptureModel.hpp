#pragma once
// The quick-capture model: the draft typed into the command bar and its save to the board. Only a persisting
// model saves its draft.
#include <functional>
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondCaptureModel final : public platform::observe::ObservableObject {
public:
    struct Draft {
        std::string text;
        std::string kind = "inbox";          // "inbox", "today", "someday", "idea"
        std::string askID;                   // the task it belongs to, "" for none
        std::string operation;               // the save's operation id
        bool started = false;                // a save attempt of this draft has begun
        std::optional<std::string> outcome;  // "confirmed", "rejected", "unknown"
        std::optional<std::string> subtaskID;
        std::optional<std::string> ideaID;
        bool operator==(const Draft&) const = default;
    };
    explicit VondCaptureModel(bool persisting = true) : persisting(persisting) {}
    const bool persisting;
    platform::observe::Published<Draft> draft{this};
    platform::observe::Published<std::optional<std::string>> error{this};
    platform::observe::Published<bool> saving{this, false};
    // Writes the draft to run/vond-capture.json; nothing for a model that does not persist.
    void persist() { if (persisting) ++persisted; }
    int persisted = 0;
    // Saves the draft to the board; done(true) when the board confirmed it. A blank draft is not saved.
    void save(std::function<void(bool confirmed)> done);
};

}  // namespace mv
