#pragma once
// The hosting view of the non-activating panels: the first click into an inactive panel acts, and the
// owner hears of every change of the content's size.
#include "platform/appkit/View.hpp"

namespace mv {

using FirstMouseHostingView = platform::appkit::FirstMouseHostingView;

}  // namespace mv
