#include "main/Sync/Wordings.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/base/Locale.hpp"

namespace mv {

std::string relativeTime(double time, double now) {
    if (now - time < 45.0) return UILanguage::isChinese() ? "刚刚" : "just now";
    return platform::base::Locale::relativeShort(time - now, UILanguage::locale());
}

std::string stepsText(long long n, bool ordinal) {
    const std::string digits = std::to_string(n);
    if (UILanguage::isChinese()) return ordinal ? "第 " + digits + " 步" : digits + " 步";
    if (ordinal) return "Step " + digits;
    return n == 1 ? "1 step" : digits + " steps";
}

std::string queuedLine(long long n, bool blocked) {
    const std::string digits = std::to_string(n);
    if (UILanguage::isChinese()) return digits + " 个操作在排队" + (blocked ? "，授权后开始" : "");
    std::string line = n == 1 ? "1 operation queued" : digits + " operations queued";
    if (blocked) line += " · starts once permissions are granted";
    return line;
}

}  // namespace mv
