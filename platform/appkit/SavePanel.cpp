#include "platform/appkit/SavePanel.hpp"

#include <deque>

#include "platform/base/Log.hpp"

namespace platform::appkit {

namespace {
struct SavePanelAnswer {
    enum class Kind { folder, path, cancel } kind;
    std::string value;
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
    if (savePanelAnswers().empty()) {
        base::Log::line("appkit", "save panel for \"" + nameFieldStringValue + "\" cancelled (no one to ask)");
    } else {
        SavePanelAnswer a = savePanelAnswers().front();
        savePanelAnswers().pop_front();
        if (a.kind == SavePanelAnswer::Kind::folder) chosen = a.value + "/" + nameFieldStringValue;
        else if (a.kind == SavePanelAnswer::Kind::path) chosen = a.value;
    }
    savePanelsShown().push_back({allowedContentTypes, nameFieldStringValue, chosen});
    return chosen;
}

const std::vector<SavePanel::Shown>& SavePanel::shown() { return savePanelsShown(); }
void SavePanel::scriptSaveInFolder(const std::string& folder) { savePanelAnswers().push_back({SavePanelAnswer::Kind::folder, folder}); }
void SavePanel::scriptSaveAt(const std::string& path) { savePanelAnswers().push_back({SavePanelAnswer::Kind::path, path}); }
void SavePanel::scriptCancel() { savePanelAnswers().push_back({SavePanelAnswer::Kind::cancel, {}}); }
void SavePanel::reset() {
    savePanelsShown().clear();
    savePanelAnswers().clear();
}

}  // namespace platform::appkit
