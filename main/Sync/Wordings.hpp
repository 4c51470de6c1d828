#pragma once
// Small shared wordings, in the interface language.
#include <string>

namespace mv {

// "just now" under 45 s (or in the future), otherwise a short relative wording ("5 min. ago").
std::string relativeTime(double time, double now);
// "Step 2" / "1 step" / "3 steps" (Chinese "第 2 步" / "3 步").
std::string stepsText(long long n, bool ordinal);
// "1 operation queued", with " · starts once permissions are granted" when blocked.
std::string queuedLine(long long n, bool blocked);

}  // namespace mv
