#include "MirravelUI/Question/QuestionHold.hpp"

#include <algorithm>
#include <cmath>

namespace mv {

const std::array<QuestionHold::Fit, 3>& QuestionHold::allFits() {
    static const std::array<Fit, 3> all{Fit::full, Fit::short_, Fit::bare};
    return all;
}

int QuestionHold::remaining(double left) {
    const double up = std::ceil(left);
    if (!(up >= 1)) return 1;
    if (up >= double(maxShown)) return maxShown;
    return static_cast<int>(up);
}

std::vector<QuestionDate> QuestionHold::ticks(QuestionDate until, double total) {
    if (!std::isfinite(until) || std::isinf(total)) return {};   // no schedule ends at an endless window
    if (!(total > 0)) return {until};
    total = std::min(total, maxTickWindow);   // the display changes each second of the last minute only
    std::vector<QuestionDate> out{until - total};
    const int n = static_cast<int>(std::ceil(total));
    for (int k = n - 1; k >= 0; --k) out.push_back(until - k);
    return out;
}

double QuestionHold::outline(double left, double total, bool reduceMotion) {
    if (reduceMotion) return 1;
    if (!(total > 0)) return 0;
    const double q = left / total;
    if (std::isnan(q)) return 0;
    return std::clamp(q, 0.0, 1.0);
}

std::string QuestionHold::words(int n, Fit fit, MvLanguage lang) {
    const std::string s = std::to_string(std::clamp(n, 1, maxShown));
    if (fit == Fit::bare) return lang.pick(s + " 秒", s + " sec");
    return lang.pick(s + " 秒后发送", "Sends in " + s + " sec");
}

std::string QuestionHold::withdraw(MvLanguage lang) { return lang.pick("撤回", "Undo"); }

}  // namespace mv
