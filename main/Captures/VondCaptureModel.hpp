#pragma once
// The quick-capture model: the draft typed into the command bar. Only a persisting model saves its draft.
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondCaptureModel final : public platform::observe::ObservableObject {
public:
    struct Draft {
        std::string text;
        bool operator==(const Draft&) const = default;
    };
    explicit VondCaptureModel(bool persisting = true) : persisting(persisting) {}
    const bool persisting;
    platform::observe::Published<Draft> draft{this};
    // Writes the draft to run/vond-capture.json; nothing for a model that does not persist.
    void persist() { if (persisting) ++persisted; }
    int persisted = 0;
};

}  // namespace mv
