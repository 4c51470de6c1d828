#include "platform/base/Regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace platform::base {

struct Regex::Code {
    pcre2_code* code = nullptr;
    bool jit = false;
    ~Code() {
        if (code) pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, unsigned flags) : m_flags(flags) {
    uint32_t options = 0;
    if (!(flags & bytes)) options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (flags & caseless) options |= PCRE2_CASELESS;
    if (flags & multiline) options |= PCRE2_MULTILINE;
    if (flags & dotAll) options |= PCRE2_DOTALL;
    if (flags & extended) options |= PCRE2_EXTENDED;
    int err = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err,
                                     &offset, nullptr);
    if (!code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        m_error = std::string(reinterpret_cast<char*>(buf)) + " at offset " + std::to_string(offset);
        return;
    }
    m_code = std::make_shared<Code>();
    m_code->code = code;
    m_code->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
}

std::optional<Regex> Regex::make(std::string_view pattern, unsigned flags, std::string* error) {
    Regex r(pattern, flags);
    if (!r.valid()) {
        if (error) *error = r.error();
        return std::nullopt;
    }
    return r;
}

std::optional<Regex::Match> Regex::run(std::string_view subject, size_t start, bool whole) const {
    if (!m_code || start > subject.size()) return std::nullopt;
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> md(
        pcre2_match_data_create_from_pattern(m_code->code, nullptr), pcre2_match_data_free);
    if (!md) return std::nullopt;
    uint32_t options = whole ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0;
    auto subj = reinterpret_cast<PCRE2_SPTR>(subject.data());
    // The JIT does not support the anchoring options given at match time.
    int rc = m_code->jit && !whole ? pcre2_jit_match(m_code->code, subj, subject.size(), start, options, md.get(), nullptr)
                                   : pcre2_match(m_code->code, subj, subject.size(), start, options | PCRE2_NO_JIT,
                                                 md.get(), nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(m_code->code, subj, subject.size(), start, options | PCRE2_NO_JIT, md.get(), nullptr);
    if (rc < 0) return std::nullopt;
    uint32_t count = pcre2_get_ovector_count(md.get());
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    uint32_t groups = 0;
    pcre2_pattern_info(m_code->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    Match m;
    for (uint32_t i = 0; i <= groups; ++i) {
        if (i < count && ov[2 * i] != PCRE2_UNSET && ov[2 * i] <= ov[2 * i + 1]) {
            auto a = static_cast<size_t>(ov[2 * i]), b = static_cast<size_t>(ov[2 * i + 1]);
            m.groups.emplace_back(std::make_pair(a, b));
            m.texts.emplace_back(std::string(subject.substr(a, b - a)));
        } else {
            m.groups.emplace_back(std::nullopt);
            m.texts.emplace_back(std::nullopt);
        }
    }
    if (!m.groups[0]) return std::nullopt;
    return m;
}

std::optional<Regex::Match> Regex::match(std::string_view subject) const { return run(subject, 0, true); }

std::optional<Regex::Match> Regex::search(std::string_view subject, size_t start) const {
    return run(subject, start, false);
}

std::vector<Regex::Match> Regex::searchAll(std::string_view subject) const {
    std::vector<Match> out;
    size_t pos = 0;
    while (pos <= subject.size()) {
        auto m = run(subject, pos, false);
        if (!m) break;
        out.push_back(*m);
        if (m->end() > m->start()) {
            pos = m->end();
        } else {
            // An empty match: step over one whole character.
            pos = m->end() + 1;
            if (!(m_flags & bytes))
                while (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80) ++pos;
        }
    }
    return out;
}

std::optional<size_t> Regex::groupNumber(std::string_view name) const {
    if (!m_code) return std::nullopt;
    std::string n(name);
    int r = pcre2_substring_number_from_name(m_code->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
    if (r < 0) return std::nullopt;
    return static_cast<size_t>(r);
}

std::string Regex::replaceAll(std::string_view subject, std::string_view replacement) const {
    std::string out;
    size_t last = 0;
    for (auto& m : searchAll(subject)) {
        out.append(subject.substr(last, m.start() - last));
        for (size_t i = 0; i < replacement.size(); ++i) {
            char c = replacement[i];
            if (c == '$' && i + 1 < replacement.size()) {
                char d = replacement[i + 1];
                if (d >= '0' && d <= '9') {
                    out += m.group(static_cast<size_t>(d - '0')).value_or("");
                    ++i;
                    continue;
                }
                if (d == '{') {
                    auto close = replacement.find('}', i + 2);
                    if (close != std::string_view::npos) {
                        auto num = groupNumber(replacement.substr(i + 2, close - i - 2));
                        if (num) out += m.group(*num).value_or("");
                        i = close;
                        continue;
                    }
                }
                if (d == '$') {
                    out += '$';
                    ++i;
                    continue;
                }
            }
            out += c;
        }
        last = m.end();
    }
    out.append(subject.substr(last));
    return out;
}

}  // namespace platform::base
