#pragma once
// What the grant helper card shows: its width and the permission's name. The helper sets it; the card follows.
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class GrantHelperLayout final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<double> width{this, 460};
    platform::observe::Published<std::string> permission{this};
};

}  // namespace mv
