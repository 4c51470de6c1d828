#pragma once
// The board's quiet lists: the tasks it keeps quiet and the rules that make new tasks quiet.
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAskArea.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondQuiet {
    struct Ask {
        std::string ask_id;
        std::string title;
        std::string origin;
        std::optional<VondAskArea> area;
        bool operator==(const Ask&) const = default;
    };
    struct Rule {
        struct Match {
            std::string origin;
            std::optional<std::string> cwd;
            bool operator==(const Match&) const = default;
        };
        std::string rule_id;
        Match match;
        std::string created_at;
        bool operator==(const Rule&) const = default;
    };

    std::vector<Ask> asks;
    std::vector<Rule> rules;

    bool operator==(const VondQuiet&) const = default;
    static std::optional<VondQuiet> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
