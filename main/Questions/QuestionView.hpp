#pragma once
// The Mac's question view: what one lane (one agent session) has open on this Mac, answered from its cards,
// its keys and its context menu, with the history of answers already given. It reads everything from the lane
// and the store and holds only view-local state; every answer goes to the store.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "MirravelUI/Question/RequestStatus.hpp"
#include "main/Questions/QuestionLane.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionView {
    using Draft = QuestionModel::Draft;
    using Question = QuestionModel::Question;
    using Fold = QuestionModel::Fold;

    QuestionLane* model = nullptr;        // observed; outlives the view
    std::optional<double> cardWidth = 370.0;
    bool inPanel = false;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    // An approval's card counts as seen only after it has been on screen this long: Command-Return before
    // that approves nothing, so a reflexive press after the previous answer cannot approve the next request.
    static constexpr double kApproveAfter = 1.0;
    // A question may list thousands of options: its card lays out at most this many (and the options already
    // picked), and a find field under it narrows the list to the options whose label holds its text, so every
    // option can still be reached without laying out all of them.
    static constexpr size_t kOptionRows = 40;
    // Another program's text can run to megabytes: the view lays out at most this many bytes of any one of
    // them, cut at a character with an ellipsis, so one huge field cannot hold the main thread.
    static constexpr size_t kShownBytes = 4000;
    static std::string clip(const std::string& text, size_t limit = kShownBytes);
    // The card's options as shown: the picked ones and those whose label holds `find` (any letter case), in
    // their order, at most kOptionRows besides the picked; all of them when there are no more than kOptionRows.
    static std::vector<QuestionOption> shownOptions(const std::vector<QuestionOption>& options,
                                                    const std::set<std::string>& picked, const std::string& find);

    // The language of the texts of a view: the one its host names (a preview), else the application's.
    static bool isChinese(platform::ui::Context& ctx);

    // ---- Shapes
    static platform::ui::Shape cardShape();    // 20 pt continuous corners
    static platform::ui::Shape rowShape();     // 14
    static platform::ui::Shape insetShape();   // 10

    // ---- The card of one question
    // Texts follow `zh` when given, else the application's language (so do the other functions below).
    static QuestionCardModel card(const Question& question, std::optional<int64_t> number = std::nullopt,
                                  std::optional<bool> zh = std::nullopt);
    // Answered by keys alone: every approval, and a single-choice question with options.
    static bool inCard(const Question& question);
    // The draft that reproduces a fold's answer (to change an undelivered one).
    static Draft draft(const Fold& fold);

    // ---- Sets and history
    // The set among the shown questions: the first one's group, approvals left out, in set order; empty unless
    // it holds two or more. A group of any size is shown, sent and put off kSetShown questions at a time (the
    // first ones listed); `whole`, when given, gets how many of the group are shown in all.
    static std::vector<Question> together(const std::vector<Question>& shown, size_t* whole = nullptr);
    static std::vector<Question> together(const std::vector<const Question*>& shown, size_t* whole = nullptr);
    static constexpr size_t kSetShown = 50;
    static std::vector<std::vector<Fold>> foldGroups(const std::vector<Fold>& folds);
    // The one status of a group of folds.
    static RequestStatus handover(const std::vector<std::pair<RequestKind, Fold::Stage>>& pairs,
                                  const std::string& agent, std::optional<bool> zh = std::nullopt);

    // ---- Menus, details and notices
    using MenuItems = std::vector<std::pair<std::string, std::function<void()>>>;   // an empty action: disabled
    static MenuItems requestMenu(const std::optional<std::string>& requestId, const std::optional<std::string>& askId,
                                 std::function<void()> openSession, std::function<void()> later,
                                 std::function<void()> decline, std::optional<bool> zh = std::nullopt);
    static std::optional<platform::ui::View> approvalMore(const QuestionModel::Approval& approval);
    // Worked out once per process, in the language of that moment; the view passes its own language.
    static const std::string& undeliveredWords();
    static std::string undeliveredWords(bool zh);
    struct UndeliveredActions {
        std::string resend, edit;
    };
    static const UndeliveredActions& undeliveredActions();
    static UndeliveredActions undeliveredActions(bool zh);

    // ---- Small pieces
    static platform::ui::View codeBox(const std::string& text, double maxHeight);
    static platform::ui::View softButton(const std::string& title, std::function<void()> action);
    static platform::ui::View impactLine(const std::string& text, std::optional<bool> zh = std::nullopt);
    // The icon of the application hosting the asking session: the docked one, else the first for the agent.
    static platform::ui::View appIcon(const Question& question, const std::optional<std::string>& dockedApp);
    // The application the person is sent to: the docked one, else the first known for the agent and surface.
    static std::optional<std::string> hostApp(const Question& question, const std::optional<std::string>& dockedApp);

    // ---- Request wording and the answered test
    // The headline of an approval request by its tool.
    static std::string approvalTitle(const std::optional<std::string>& tool, std::optional<bool> zh = std::nullopt);
    // The first line with content of a text; none when nothing is left after trimming.
    static std::optional<std::string> firstLine(const std::optional<std::string>& text);
    // The text when it already reads as a consequence, else with "If unanswered: " before it.
    static std::string consequence(const std::string& text, std::optional<bool> zh = std::nullopt);
    // A label without its recommended marker, and whether it had one.
    static std::pair<std::string, bool> recommended(const std::string& label);
    // The draft counts as an answer: declined, a pick, or written text where text is taken.
    static bool answered(const Question& question, const Draft& draft);
};

}  // namespace mv
