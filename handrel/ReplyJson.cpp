#include "handrel/ReplyJson.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/base/Json.hpp"

namespace mv {

namespace {

using platform::base::Json;

// Decodes one UTF-8 sequence at s[i]; an invalid one yields U+FFFD and a length of 1.
char32_t decode(const std::string& s, size_t i, size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    len = 1;
    if (c < 0x80) return c;
    if ((c >> 5) == 0x6 && cont(1)) {
        char32_t cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
        if (cp >= 0x80) {
            len = 2;
            return cp;
        }
    } else if ((c >> 4) == 0xE && cont(1) && cont(2)) {
        char32_t cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            len = 3;
            return cp;
        }
    } else if ((c >> 3) == 0x1E && cont(1) && cont(2) && cont(3)) {
        char32_t cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            len = 4;
            return cp;
        }
    }
    return 0xFFFD;
}

void writeString(std::string& out, const std::string& s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        char32_t cp = decode(s, i, len);
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (cp < 0x20) {
                    static const char* d = "0123456789abcdef";
                    out += "\\u00";
                    out += d[cp >> 4];
                    out += d[cp & 15];
                } else if (cp == 0xFFFD && len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out.append(s, i, len);
                }
        }
        i += len;
    }
    out += '"';
}

void writeDouble(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), d);
    out.append(buf, r.ptr);
}

void write(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            std::vector<std::pair<const std::string*, const Json*>> members;
            for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
            std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
            out += '{';
            bool first = true;
            for (const auto& [k, val] : members) {
                if (!first) out += ',';
                first = false;
                writeString(out, *k);
                out += ':';
                write(out, *val);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                write(out, e);
            }
            out += ']';
            break;
        }
        case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); break;
        case Json::value_t::number_float: writeDouble(out, v.get<double>()); break;
        default: out += "null"; break;
    }
}

}  // namespace

std::string encodeReply(const Json& value) {
    std::string out;
    write(out, value);
    return out;
}

void appendReplyString(std::string& out, const std::string& text) { writeString(out, text); }
void appendReplyNumber(std::string& out, double number) { writeDouble(out, number); }
void appendReplyValue(std::string& out, const Json& value) { write(out, value); }

}  // namespace mv
