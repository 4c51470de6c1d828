#include "platform/appkit/SavePanel.hpp"

#include <deque>

#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"

namespace platform::appkit {

namespace {
struct SavePanelAnswer {
    enum class Kind { folder, path, cancel } kind;
    std::string value;
    bool replace = false;
};
std::vector<SavePanel::Shown>& savePanelsShown() {
    static auto* v = new std::vector<SavePanel::Shown>();
    return *v;
}
std::deque<SavePanelAnswer>& savePanelAnswers() {
    static auto* d = new std::deque<SavePanelAnswer>();
    return *d;
}
}  // namespace

std::optional<std::string> SavePanel::runModal() {
    std::optional<std::string> chosen;
    bool asked = false;
    if (savePanelAnswers().empty()) {
        base::Log::line("appkit", "save panel for \"" + nameFieldStringValue + "\" cancelled (no one to ask)");
    } else {
        SavePanelAnswer a = savePanelAnswers().front();
        savePanelAnswers().pop_front();
        if (a.kind == SavePanelAnswer::Kind::folder) chosen = a.value + "/" + nameFieldStringValue;
        else if (a.kind == SavePanelAnswer::Kind::path) chosen = a.value;
        // Something holds that name (a link too, dangling or not): the panel asks before giving it back.
        if (chosen && base::lstat(*chosen).exists) {
            asked = true;
            if (!a.replace) chosen.reset();
        }
    }
    savePanelsShown().push_back({allowedContentTypes, nameFieldStringValue, chosen, asked});
    return chosen;
}

const std::vector<SavePanel::Shown>& SavePanel::shown() { return savePanelsShown(); }
void SavePanel::scriptSaveInFolder(const std::string& folder, bool replace) {
    savePanelAnswers().push_back({SavePanelAnswer::Kind::folder, folder, replace});
}
void SavePanel::scriptSaveAt(const std::string& path, bool replace) {
    savePanelAnswers().push_back({SavePanelAnswer::Kind::path, path, replace});
}
void SavePanel::scriptCancel() { savePanelAnswers().push_back({SavePanelAnswer::Kind::cancel, {}}); }
void SavePanel::reset() {
    savePanelsShown().clear();
    savePanelAnswers().clear();
}

}  // namespace platform::appkit
