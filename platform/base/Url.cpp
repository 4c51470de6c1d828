#include "platform/base/Url.hpp"

#include <cctype>

namespace platform::base {

namespace {

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool subDelim(unsigned char c) { return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos; }
bool hex(unsigned char c) { return std::isxdigit(c) != 0; }

// Every character is unreserved, a sub-delimiter, one of extra, or a valid %XX escape.
bool wellFormed(std::string_view s, std::string_view extra) {
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '%') {
            if (i + 2 >= s.size() || !hex(s[i + 1]) || !hex(s[i + 2])) return false;
            i += 2;
            continue;
        }
        if (unreserved(c) || subDelim(c) || extra.find(static_cast<char>(c)) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || !hex(s[i + 1]) || !hex(s[i + 2])) return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::string percentEncode(std::string_view s, std::string_view keep) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (unreserved(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Url u;
    std::string_view rest = text;
    // Fragment and query first: they end the hierarchical part.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        u.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
        if (!wellFormed(*u.fragment, ":@/?")) return std::nullopt;
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        u.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
        if (!wellFormed(*u.query, ":@/?")) return std::nullopt;
    }
    // A scheme: a letter, then letters, digits, '+', '-', '.', before the first ':' that precedes any '/'.
    auto colon = rest.find(':');
    auto slash = rest.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        std::string_view sc = rest.substr(0, colon);
        bool ok = !sc.empty() && std::isalpha(static_cast<unsigned char>(sc[0]));
        for (char c : sc)
            ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
        if (!ok) return std::nullopt;  // "a b:c" or ":x" is no URL
        u.scheme = std::string(sc);
        rest = rest.substr(colon + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view info = authority.substr(0, at);
            authority = authority.substr(at + 1);
            auto c = info.find(':');
            u.user = std::string(info.substr(0, c));
            if (c != std::string_view::npos) u.password = std::string(info.substr(c + 1));
            if (!wellFormed(*u.user, "") || (u.password && !wellFormed(*u.password, ":"))) return std::nullopt;
        }
        std::string_view hostPart = authority;
        if (!authority.empty() && authority[0] == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            hostPart = authority.substr(0, close + 1);
            for (char c : hostPart.substr(1, hostPart.size() - 2))
                if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                u.portText = std::string(after.substr(1));
            }
        } else if (auto c = authority.rfind(':'); c != std::string_view::npos) {
            hostPart = authority.substr(0, c);
            u.portText = std::string(authority.substr(c + 1));
            if (!wellFormed(hostPart, "")) return std::nullopt;
        } else if (!wellFormed(hostPart, "")) {
            return std::nullopt;
        }
        if (u.portText)
            for (char c : *u.portText)
                if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        u.host = std::string(hostPart);
    }
    if (!wellFormed(rest, ":@/")) return std::nullopt;
    u.path = std::string(rest);
    if (!u.scheme && !u.host && u.path.empty() && !u.query && !u.fragment) return std::nullopt;
    return u;
}

std::optional<int> Url::port() const {
    if (!portText || portText->empty() || portText->size() > 5) return std::nullopt;
    int p = std::stoi(*portText);
    if (p > 65535) return std::nullopt;
    return p;
}

std::optional<std::string> Url::decodedPath() const { return percentDecode(path); }

std::string Url::toString() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (user) {
            out += *user;
            if (password) out += ":" + *password;
            out += "@";
        }
        out += *host;
        if (portText) out += ":" + *portText;
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

}  // namespace platform::base
