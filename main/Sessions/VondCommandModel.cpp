#include "main/Sessions/VondCommandModel.hpp"

#include "platform/base/Text.hpp"

namespace mv {

bool VondCommandModel::engaged() const {
    return handMode.get() || !platform::base::Text::trim(capture.draft.get().text).empty();
}

}  // namespace mv
