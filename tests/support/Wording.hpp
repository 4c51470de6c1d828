#pragma once
#include <set>
#include <string>

namespace mvtest {

// An English sentence holds one of the little words no name, command, path or token is made of.
inline bool readsAsEnglish(const std::string& text) {
    static const std::set<std::string> little = {"a", "an", "the", "is", "are", "was", "of", "for", "to", "in", "on",
                                                 "at", "by", "it", "and", "or", "not", "with", "this", "that"};
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            word += char(c | 0x20);
        } else {
            if (little.count(word)) return true;
            word.clear();
        }
    }
    return false;
}

}  // namespace mvtest
