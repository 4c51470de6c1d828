#include "main/Failure.hpp"

#include <array>
#include <string_view>

#include "main/UILanguage.hpp"

namespace mv::Failure {
namespace {

using namespace std::string_view_literals;

// Unicode white space and line breaks, decoded from UTF-8 at either end of the text.
bool isSpaceCodePoint(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Length of the UTF-8 sequence starting at s[i] and its code point; 1 and U+FFFD for a broken byte.
size_t decodeAt(std::string_view s, size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) { cp = 0xFFFD; return 1; }
    cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) { cp = 0xFFFD; return 1; }
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

std::string trimmed(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        char32_t cp;
        size_t n = decodeAt(s, begin, cp);
        if (!isSpaceCodePoint(cp)) break;
        begin += n;
    }
    size_t end = begin;  // end of the last non-space code point
    for (size_t i = begin; i < s.size();) {
        char32_t cp;
        size_t n = decodeAt(s, i, cp);
        i += n;
        if (!isSpaceCodePoint(cp)) end = i;
    }
    return std::string(s.substr(begin, end - begin));
}

std::string lowered(std::string s) {
    for (char& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> patterns) {
    for (auto p : patterns) if (text.find(p) != std::string::npos) return true;
    return false;
}

const std::string& pick(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }

std::string detailsLine(const std::string& details) {
    static const std::string zh = "\n详情：", en = "\nDetails: ";
    return pick(zh, en) + details;
}

}  // namespace

std::string standardAdvice() {
    static const std::string zh = "再试一次；还不行就在菜单里导出诊断包，发给帮你排查的人。";
    static const std::string en =
        "Try again; if it keeps failing, export diagnostics from the menu and send them to whoever is helping you.";
    return pick(zh, en);
}

std::string explain(const std::optional<std::string>& raw, const std::optional<std::string>& next) {
    const std::string details = trimmed(raw ? std::string_view(*raw) : std::string_view{});
    const std::string low = lowered(details);
    const std::string advice = next ? *next : standardAdvice();

    if (details.empty()) {
        static const std::string zh = "没有完成，也没有说明原因。", en = "It didn't finish and gave no reason. ";
        return pick(zh, en) + advice;
    }
    if (low == "node not found" || low.starts_with("ferrant not found") ||
        low.find("mirravel-mcp or node not found") != std::string::npos) {
        static const std::string zh = "Vond 缺少自带的组件。重新安装 Vond 可以修好。";
        static const std::string en = "Vond is missing one of its parts. Reinstalling Vond fixes this.";
        return pick(zh, en) + detailsLine(details);
    }
    if (containsAny(low, {"fetch failed"sv, "econnrefused"sv, "enotfound"sv, "etimedout"sv, "eai_again"sv,
                          "econnreset"sv, "socket hang up"sv, "timeout"sv, "aborted"sv, "unreachable"sv,
                          "network"sv})) {
        static const std::string zh = "连不上 Mirravel 服务器。", en = "Can't reach Mirravel's server. ";
        return pick(zh, en) + advice + detailsLine(details);
    }
    if (containsAny(low, {"eacces"sv, "eperm"sv, "permission denied"sv, "operation not permitted"sv})) {
        static const std::string zh = "没有权限改这个文件，检查它是不是被锁定或属于别的用户。";
        static const std::string en =
            "No permission to change the file; check that it isn't locked or owned by another user. ";
        return pick(zh, en) + advice + detailsLine(details);
    }
    static const std::string zh = "出了没预料到的问题。", en = "Something unexpected went wrong. ";
    return pick(zh, en) + advice + detailsLine(details);
}

}  // namespace mv::Failure
