#include "platform/appkit/SavePanel.hpp"

#include <deque>

#include "platform/base/Log.hpp"

namespace platform::appkit {

namespace {
struct Answer {
    enum class Kind { folder, path, cancel } kind;
    std::string value;
};
std::vector<SavePanel::Shown>& shownList() {
    static auto* v = new std::vector<SavePanel::Shown>();
    return *v;
}
std::deque<Answer>& answers() {
    static auto* d = new std::deque<Answer>();
    return *d;
}
}  // namespace

std::optional<std::string> SavePanel::runModal() {
    std::optional<std::string> chosen;
    if (answers().empty()) {
        base::Log::line("appkit", "save panel for \"" + nameFieldStringValue + "\" cancelled (no one to ask)");
    } else {
        Answer a = answers().front();
        answers().pop_front();
        if (a.kind == Answer::Kind::folder) chosen = a.value + "/" + nameFieldStringValue;
        else if (a.kind == Answer::Kind::path) chosen = a.value;
    }
    shownList().push_back({allowedContentTypes, nameFieldStringValue, chosen});
    return chosen;
}

const std::vector<SavePanel::Shown>& SavePanel::shown() { return shownList(); }
void SavePanel::scriptSaveInFolder(const std::string& folder) { answers().push_back({Answer::Kind::folder, folder}); }
void SavePanel::scriptSaveAt(const std::string& path) { answers().push_back({Answer::Kind::path, path}); }
void SavePanel::scriptCancel() { answers().push_back({Answer::Kind::cancel, {}}); }
void SavePanel::reset() {
    shownList().clear();
    answers().clear();
}

}  // namespace platform::appkit
