#pragma once
// The sitreps loader: which sitrep the main window's sitrep page shows.
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondSitreps final : public platform::observe::ObservableObject {
public:
    static VondSitreps& shared() {
        static auto* s = new VondSitreps();
        return *s;
    }
    platform::observe::Published<std::optional<std::string>> selected{this};
};

}  // namespace mv
