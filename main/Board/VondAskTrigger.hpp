#pragma once
// The condition attached to a deferred step (and to a kept item of an ended task), with the service's last check.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskTrigger {
    struct Checked {
        struct By {
            std::optional<std::string> host;
            bool operator==(const By&) const = default;
        };
        By by;
        std::string at;   // ISO-8601, kept as text
        std::optional<std::string> why;
        bool operator==(const Checked&) const = default;
    };

    std::string kind;
    std::string label;   // the condition as a line for the person
    std::optional<std::string> at;
    std::optional<std::string> event;
    std::optional<std::string> ref;
    std::optional<std::string> repo;
    std::optional<std::string> directory;
    std::optional<std::string> text;
    std::optional<Checked> checked;

    bool operator==(const VondAskTrigger&) const = default;
    static std::optional<VondAskTrigger> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
