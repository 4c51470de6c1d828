#pragma once
// The float's whole content: a 340 pt card with the header, the command bar and under it the lists (the top
// request, how many more, the needs-you line, this Mac's sessions, operations at work, the open result). While
// it is on screen it re-reads the session list every 2 s.
#include <functional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;
class LocalSessionsModel;
class VondCommandModel;
class QuestionModel;

struct VondFloatView {
    VondAsksModel* asks = nullptr;
    LocalSessionsModel* sessions = nullptr;
    VondCommandModel* bar = nullptr;
    QuestionModel* questions = nullptr;
    std::function<void(const std::string& questionId)> openQuestion;
    double maxBodyHeight = 560;

    static constexpr double kWidth = 340;
    static constexpr double kRefreshSeconds = 2;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    platform::ui::View lists(platform::ui::Context& ctx) const;
};

}  // namespace mv
