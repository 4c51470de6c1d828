#pragma once
// The Build / Wild / Sleep capsule: three segments (Build, Wild and a moon for Sleep), or in Sleep the mode's
// line with "Wake up"; a spinner while a request is on its way, and one error line. Build and Wake up are
// the strip's own mode requests, Wild goes through WildOnThisMac (which also covers the screen), and the moon
// opens the bedtime round first.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/Sync/VondMode.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"
#include "platform/ui/Context.hpp"

namespace mv {

class ModeRequest;
class VondAsksModel;
class WildOnThisMac;

struct ModeStrip {
    VondMode mode;
    std::vector<QuestionModel::Question> questions;   // read by the bedtime round
    std::function<void(const std::string& questionId)> onReviewQuestion;
    VondAsksModel* asks = nullptr;      // the shared board when none is given
    WildOnThisMac* wild = nullptr;      // the shared one when none is given
    std::shared_ptr<ModeRequest> request;   // the strip's own when none is given (made once per placed strip)
    QuestionModel* store = nullptr;         // the store holding `questions`; the shared one when none is given
    double now = 0;                         // the moment its times count from; 0: the run loop's clock

    // The coming 07:30 when it is at most 16 h away, else eight hours from now.
    static double defaultWake(double now);

    platform::ui::View body(platform::ui::Context& ctx) const;

    // The bedtime round (the Sleep popover's content), what stands for its cards when nothing waits here,
    // and its Sleep request: that many minutes from now, with the chosen wake-up time.
    std::vector<platform::ui::View> bedtimeRound(bool zh, const std::shared_ptr<ModeRequest>& request,
                                                 const platform::ui::State<bool>& bedtime,
                                                 const platform::ui::State<double>& wakeAt, VondAsksModel& board) const;
    static platform::ui::View bedtimeEmpty(bool zh, VondAsksModel& board);
    // Sends the wake-up time as the round shows it: kept between a minute and sixteen hours from `at`.
    static void setSleep(const std::shared_ptr<ModeRequest>& request, int minutes, const platform::ui::State<bool>& bedtime,
                         const platform::ui::State<double>& wakeAt, double at);
    static double wakeInRange(double wakeAt, double at);
    static double timeNow(double fixed);   // `fixed` when set, else the run loop's clock
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
