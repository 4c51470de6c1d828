#pragma once
// The widget bundle's entry: its one widget, VondWidget, run by the host.
//   glimpet [--out FILE.png]          keeps the widget drawn: reloads after 900 s, or at once when asked
//   glimpet --once FILE.png           draws the timeline's entry and exits
//   glimpet --placeholder FILE.png    draws the placeholder
//   glimpet --snapshot FILE.png       draws a snapshot of the glance file
//   glimpet --gallery FILE.png        draws the snapshot the widget gallery shows (the sample)
// Each drawing also writes FILE@2x.png. Exit 0 when drawn, 1 when a picture could not be written, 2 for a
// command line it does not know (the usage goes to standard error).
#include <string>
#include <vector>

namespace mv {

struct VondWidgets {
    static int main(const std::vector<std::string>& args);
    // Where the host draws without --out: $XDG_CACHE_HOME/mirravel/widget/vond.png.
    static std::string defaultOut();
};

}  // namespace mv
