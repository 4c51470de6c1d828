#pragma once
// What every fuzz target shares: a check that stops the run with the input kept, and a private folder for the
// readers that take a path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include <unistd.h>

// A broken promise of the reader: libFuzzer keeps the input that led here as a finding.
#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

namespace fuzz {

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own, made once and removed at exit.
const std::string& scratch();

// Writes bytes to a file in the scratch folder and returns its path.
std::string writeScratch(const std::string& name, std::string_view bytes);

// Splits an input at its first line: a few leading bytes choose options, the rest is the file.
struct Split {
    uint8_t choice = 0;
    std::string_view rest;
};
inline Split split(std::string_view in) {
    if (in.empty()) return {};
    return {static_cast<uint8_t>(in[0]), in.substr(1)};
}

}  // namespace fuzz

#include "platform/base/Json.hpp"

namespace fuzz {

// A value of the wrong type is unreadable, never a default. For every member of a record that decodes (and of the
// objects within it, a few levels down) that matters (leaving it out changes the record or fails it), the record
// with the member's value swapped for one of another kind must fail, or decode as the record does where that
// value is unreadable: a scalar never as the record without it (a default stood in), unless its whole object
// then reads as gone; a nested record or list may read as left out, as lenient readers of nested records do.
// `tolerant` names the members a reader deliberately reads leniently (an unknown value of them reads as unknown).
template <class Decode>
void wrongKindIsNoDefault(const platform::base::Json& record, Decode&& decode,
                          std::initializer_list<std::string_view> tolerant = {}) {
    using platform::base::Json;
    using Pointer = nlohmann::json_pointer<std::string>;
    if (!record.is_object()) return;
    auto whole = decode(record);
    if (!whole) return;
    struct Member {
        Pointer parent;
        std::string key;
    };
    std::vector<Member> members;
    auto collect = [&](auto& self, const Json& v, const Pointer& at, int depth) -> void {
        if (depth > 3 || members.size() >= 48) return;
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                members.push_back({at, it.key()});
                self(self, it.value(), at / it.key(), depth + 1);
            }
        } else if (v.is_array() && !v.empty()) {
            self(self, v[0], at / 0, depth + 1);
        }
    };
    collect(collect, record, Pointer(), 0);
    auto erase = [](Json& j, const Pointer& parent, const std::string& key) {
        Json& p = j[parent];
        if (p.is_array()) p.erase(p.begin() + static_cast<std::ptrdiff_t>(std::stoul(key)));
        else p.erase(key);
    };
    for (const Member& m : members) {
        if (std::find(tolerant.begin(), tolerant.end(), m.key) != tolerant.end()) continue;
        const Json& value = record[m.parent][m.key];
        Json without = record;
        erase(without, m.parent, m.key);
        auto missing = decode(without);
        if (missing && *missing == *whole) continue;
        Json swapped = record;
        swapped[m.parent][m.key] = value.is_object() ? Json::array({Json::array()}) : Json::object({{"\x01", Json::array()}});
        auto wrong = decode(swapped);
        if (!wrong) continue;
        bool fault = !missing;
        if (!fault && *wrong == *missing && !value.is_object() && !value.is_array()) {
            // Fine when the member's absence made an object around it unreadable as a whole.
            fault = true;
            for (Pointer around = m.parent; fault && !around.empty(); around = around.parent_pointer()) {
                Json gone = record;
                erase(gone, around.parent_pointer(), around.back());
                auto withoutIt = decode(gone);
                fault = !(withoutIt && *withoutIt == *missing);
            }
        }
        if (fault) {
            std::fprintf(stderr, "member \"%s\" under \"%s\" of the wrong kind read as %s\n", m.key.c_str(),
                         m.parent.to_string().c_str(), missing ? "if it were missing" : "a default");
            std::abort();
        }
    }
}

}  // namespace fuzz
