#pragma once
// Which sessions sync: the choice saved in scope.json.
#include "platform/observe/ObservableObject.hpp"

namespace mv {

class ScopeModel final : public platform::observe::ObservableObject {};

}  // namespace mv
