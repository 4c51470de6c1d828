#pragma once
// Spoken labels of the cards: a view that speaks as one element joins its parts the way each language lists them.
#include <string>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"

namespace mv {

// The parts that are not empty, joined by ", " in English and "，" in Chinese.
inline std::string spokenList(const std::vector<std::string>& parts, MvLanguage lang) {
    const std::string sep = lang.pick("，", ", ");
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

}  // namespace mv
