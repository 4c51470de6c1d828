#pragma once
// An error value: a domain, a numeric code and a description (for example "posix" / errno / strerror).
#include <cstdint>
#include <string>

namespace platform::base {

struct Error {
    std::string domain;
    int64_t code = 0;
    std::string description;

    static Error posix(int err, const std::string& context = {});  // domain "posix", code errno
    bool operator==(const Error&) const = default;
};

}  // namespace platform::base
