#pragma once
// The command bar's model: one line in which the person searches what was said before, saves a capture to
// the board, queues a message for a running session until it stops, or hands the text to an agent as a new
// task. It decides what Return, Command-Return, Escape, Tab and the arrows do, and words the short receipts.
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sessions/VondNewTaskModel.hpp"
#include "main/Sessions/VondSearch.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondCommandModel final : public platform::observe::ObservableObject {
public:
    enum class Mode { note, hand };
    enum class Field { text, agent, folder, mac };
    struct Agent {
        const char* id;
        const char* label;
    };
    static const std::vector<Agent>& agents();   // ("codex", "Codex"), ("claude-code", "Claude"), ("cursor", "Cursor")

    VondCommandModel(VondCaptureModel& capture, LocalSessionsModel& sessions);
    ~VondCommandModel() override;

    int limit = 7;   // openable hits the cursor reaches (30 in the main window)
    platform::observe::Published<Mode> mode{this, Mode::note};
    platform::observe::Published<std::optional<int>> chosen{this};
    platform::observe::Published<std::optional<std::string>> receipt{this};
    platform::observe::Published<std::optional<std::string>> waitTarget{this};
    platform::observe::Published<int> focusRequest{this, 0};
    VondCaptureModel& capture;
    LocalSessionsModel& sessions;
    VondSearch search;
    VondNewTaskModel task;
    bool live = true;
    std::function<void(bool restoreFocus)> close = [](bool) {};
    std::function<void(const std::string& askId)> openAsk = [](const std::string&) {};

    // Derived values.
    bool engaged() const;
    std::optional<FrontierSession> waitSession() const;
    std::vector<std::string> folders() const;
    // The first `most` hits that open (a session, a sitrep, a task): the rows and the cursor take a few of
    // hundreds, so no more are copied.
    std::vector<VondSearch::Hit> openableHits(size_t most = std::numeric_limits<size_t>::max()) const;
    std::optional<VondSearch::Hit> chosenHit() const;
    static std::string listName(const std::string& kind);

    void find(std::optional<std::string> text = std::nullopt);
    void move(int step);
    void submit();
    void commandReturn();
    bool cancel();
    void hand();
    void open(const VondSearch::Hit& hit);
    void queueWait();
    void cycleWait(int step);
    void cycleAgent(int step);
    void cycleFolder(int step);
    void reset();

    // Sets the draft's text and stores it (every edit of the line).
    void setText(const std::string& text);

private:
    std::string draftText() const { return capture.draft.get().text; }
    bool attemptStarted() const { return capture.draft.get().started; }
    void settle(double seconds, std::function<void()> then);
    platform::loop::Task m_settling;
    // Counts resets: a save answered after the bar was reset belongs to no bar on screen.
    uint64_t m_resets = 0;
    std::vector<platform::observe::Cancellable> m_bag;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
