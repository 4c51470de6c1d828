#pragma once
// Which applications may host an agent, and where the asking session's window is on screen. It reads the
// running applications and the window server's list only; it never moves, raises or activates a window.
// Main thread only.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/Questions/QuestionModel.hpp"
#include "platform/appkit/Geometry.hpp"

namespace platform::desktop {
struct Rect;
struct RunningApp;
struct WindowInfo;
struct WindowListOptions;
}  // namespace platform::desktop

namespace mv {

struct AgentWindow {
    struct Found {
        platform::appkit::Rect frame;   // bottom-left screen coordinates
        std::string bundle;
        bool here = false;              // found among the windows on screen now
        bool operator==(const Found&) const = default;
    };

    // The applications that can host the agent on the surface, in order of preference, and whether a window
    // is taken only when its title names the session.
    static std::pair<std::vector<std::string>, bool> apps(const std::string& agent,
                                                          const std::optional<std::string>& surface);
    static std::optional<Found> find(const QuestionModel::Question& question);

    // One placing pass of the panels: while it lives, every find reads the running applications and each
    // window list from the desktop at most once, and the lanes share what was read. Passes do not nest: an
    // inner one shares the outer one's lists.
    //
    // Across passes, while the desktop keeps its lists (listEpoch) and announces no change, a question that
    // names the same agent, surface, folder and title finds what it found before without reading or searching
    // them again; the memo of off-screen searches keeps its own timing over what is kept.
    class Pass {
    public:
        Pass();
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        bool m_outer = false;
    };
    // Lists (applications or windows) asked of the desktop so far.
    static int reads();
    // A window-server rectangle (top left, y down) in the application's screen coordinates.
    static platform::appkit::Rect cocoa(const platform::desktop::Rect& rect);

    // The last off-screen search per question id; emptied whole when it holds 33 entries and another comes.
    struct Memo {
        double at = 0;
        std::optional<Found> found;
    };
    static std::map<std::string, Memo>& elsewhere();

    // Of a question's title and working folder at most this many bytes are looked for in a window's title, and
    // of that at most four times as many are searched: outside texts of any length cost a bounded pass.
    static constexpr size_t kComparedBytes = 1024;

    // The most windows a search looks at, frontmost first; the rest of a longer list is passed over.
    static constexpr size_t kSearchedWindows = 256;

    static constexpr double kMemoSeconds = 2.0;
    static constexpr size_t kMemoEntries = 33;

    // A window a search settled on (defined with the search).
    struct Spot;

private:
    static std::optional<Spot> search(const QuestionModel::Question& question,
                                      const std::map<int32_t, std::string>& bundleOf, bool match, bool onScreenOnly);
    static const std::optional<std::vector<platform::desktop::RunningApp>>& running();
    static const std::optional<std::vector<platform::desktop::WindowInfo>>& windows(bool onScreenOnly);
};

}  // namespace mv
