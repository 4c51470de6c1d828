#include "main/SystemLocale.hpp"

#include "platform/base/Env.hpp"

namespace mv::SystemLocale {
namespace {
using platform::base::Env;

// "en_US.UTF-8@euro" -> "en_US"
std::string stripCodeset(std::string v) {
    auto cut = v.find_first_of(".@");
    if (cut != std::string::npos) v.resize(cut);
    return v;
}

std::optional<std::string> localeVariable() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto v = Env::nonEmpty(name)) return stripCodeset(*v);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> out;
    if (auto list = Env::nonEmpty("LANGUAGE")) {
        size_t start = 0;
        while (start <= list->size()) {
            auto end = list->find(':', start);
            if (end == std::string::npos) end = list->size();
            if (end > start) out.push_back(stripCodeset(list->substr(start, end - start)));
            start = end + 1;
        }
    }
    if (out.empty()) {
        if (auto v = localeVariable(); v && *v != "C" && *v != "POSIX") out.push_back(*v);
    }
    return out;
}

std::optional<std::string> region() {
    auto v = localeVariable();
    if (!v) return std::nullopt;
    auto sep = v->find_first_of("_-");
    if (sep == std::string::npos || sep + 1 >= v->size()) return std::nullopt;
    return v->substr(sep + 1);
}

std::string relativeShort(double offsetSeconds, const std::string& locale) {
    const bool past = offsetSeconds < 0;
    const double d = past ? -offsetSeconds : offsetSeconds;
    struct Unit { double seconds; const char* en1; const char* enN; const char* zh; };
    static const Unit units[] = {
        {365.0 * 86400, "yr.", "yr.", "年"},   {30.0 * 86400, "mo.", "mo.", "个月"},
        {7.0 * 86400, "wk.", "wk.", "周"},     {86400, "day", "days", "天"},
        {3600, "hr.", "hr.", "小时"},          {60, "min.", "min.", "分钟"},
        {1, "sec.", "sec.", "秒钟"},
    };
    const bool zh = locale.rfind("zh", 0) == 0;
    for (const auto& u : units) {
        auto n = static_cast<long long>(d / u.seconds);
        if (n < 1 && u.seconds > 1) continue;
        const std::string count = std::to_string(n);
        if (zh) return count + u.zh + (past ? "前" : "后");
        const std::string word = count + " " + (n == 1 ? u.en1 : u.enN);
        return past ? word + " ago" : "in " + word;
    }
    return {};
}

}  // namespace mv::SystemLocale
