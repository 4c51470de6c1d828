#include "main/Sync/Failure.hpp"

#include <string_view>

#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv::Failure {
namespace {

using namespace std::string_view_literals;

bool containsAny(const std::string& text, std::initializer_list<std::string_view> patterns) {
    for (auto p : patterns) if (text.find(p) != std::string::npos) return true;
    return false;
}

std::string detailsLine(bool chinese, const std::string& details) {
    static const std::string zh = "\n详情：", en = "\nDetails: ";
    return (chinese ? zh : en) + details;
}

}  // namespace

std::string standardAdvice() { return standardAdviceIn(UILanguage::isChinese()); }

std::string standardAdviceIn(bool chinese) {
    static const std::string zh = "再试一次；还不行就在菜单里导出诊断包，发给帮你排查的人。";
    static const std::string en =
        "Try again; if it keeps failing, export diagnostics from the menu and send them to whoever is helping you.";
    return chinese ? zh : en;
}

std::string explain(const std::optional<std::string>& raw, const std::optional<std::string>& next) {
    return explainIn(UILanguage::isChinese(), raw, next);
}

std::string explainIn(bool chinese, const std::optional<std::string>& raw, const std::optional<std::string>& next) {
    auto pick = [chinese](const std::string& zh, const std::string& en) -> const std::string& { return chinese ? zh : en; };
    using platform::base::Text;
    const std::string details = Text::trim(raw ? std::string_view(*raw) : std::string_view{});
    const std::string low = Text::lowercase(details);
    const std::string advice = next ? *next : standardAdviceIn(chinese);

    if (details.empty()) {
        static const std::string zh = "没有完成，也没有说明原因。", en = "It didn't finish and gave no reason. ";
        return pick(zh, en) + advice;
    }
    if (low == "node not found" || low.starts_with("ferrant not found") ||
        low.find("mirravel-mcp or node not found") != std::string::npos) {
        static const std::string zh = "Vond 缺少自带的组件。重新安装 Vond 可以修好。";
        static const std::string en = "Vond is missing one of its parts. Reinstalling Vond fixes this.";
        return pick(zh, en) + detailsLine(chinese, details);
    }
    if (containsAny(low, {"fetch failed"sv, "econnrefused"sv, "enotfound"sv, "etimedout"sv, "eai_again"sv,
                          "econnreset"sv, "socket hang up"sv, "timeout"sv, "aborted"sv, "unreachable"sv,
                          "network"sv})) {
        static const std::string zh = "连不上 Mirravel 服务器。", en = "Can't reach Mirravel's server. ";
        return pick(zh, en) + advice + detailsLine(chinese, details);
    }
    if (containsAny(low, {"eacces"sv, "eperm"sv, "permission denied"sv, "operation not permitted"sv})) {
        static const std::string zh = "没有权限改这个文件，检查它是不是被锁定或属于别的用户。";
        static const std::string en =
            "No permission to change the file; check that it isn't locked or owned by another user. ";
        return pick(zh, en) + advice + detailsLine(chinese, details);
    }
    static const std::string zh = "出了没预料到的问题。", en = "Something unexpected went wrong. ";
    return pick(zh, en) + advice + detailsLine(chinese, details);
}

}  // namespace mv::Failure
