#pragma once
// The float's command bar: a line bound to the capture draft, above it the search hits, the new-task pickers,
// the picker of a session to wait for or the float's idle content, the notes on what became of the text, and
// under it the key hints of the state the bar is in.
#include <functional>
#include <optional>
#include <string>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class MacConfigModel;

struct VondCommandView {
    using Field = VondCommandModel::Field;

    VondCommandModel* bar = nullptr;
    std::function<platform::ui::View()> idle;
    MacConfigModel* config = nullptr;   // the shared Mac settings when none is given

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    // Hits show under the line in note mode, with text, no wait target and no save attempt under way.
    bool showsHits() const;
    // The Tab order of the picker boxes: the line, the agent, the folder and, with several Macs, the Mac.
    static std::vector<Field> tabOrder(bool severalMacs);
    // The account has more than one Mac running this application.
    static bool severalMacs();
    // A parked attempt's title in the menu of captures to check: its first 60 characters.
    static std::string parkedTitle(const std::string& text);
    // An attempt may have reached the board unless it was rejected with neither a subtask nor an idea made.
    static bool possiblySaved(const VondCaptureModel::Draft& draft);

private:
    struct Parts;
};

}  // namespace mv
