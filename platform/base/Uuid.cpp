#include "platform/base/Uuid.hpp"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace platform::base {

std::string Uuid::randomBytes(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out.data() + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");  // no safe fallback for ids
        }
        got += static_cast<size_t>(r);
    }
    return out;
}

namespace {
std::string format(bool upper) {
    std::string b = Uuid::randomBytes(16);
    b[6] = static_cast<char>((static_cast<uint8_t>(b[6]) & 0x0F) | 0x40);
    b[8] = static_cast<char>((static_cast<uint8_t>(b[8]) & 0x3F) | 0x80);
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        auto c = static_cast<uint8_t>(b[i]);
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}
}  // namespace

std::string Uuid::make() { return format(true); }
std::string Uuid::makeLower() { return format(false); }

bool Uuid::isValid(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (t[i] != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(t[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace platform::base
