#include "platform/base/Error.hpp"

#include <cstring>

namespace platform::base {

Error Error::posix(int err, const std::string& context) {
    std::string text = std::strerror(err);
    return Error{"posix", err, context.empty() ? text : context + ": " + text};
}

}  // namespace platform::base
