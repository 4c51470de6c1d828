#pragma once
// The accessibility of a held control: how soon its answer goes out, and a named action that undoes the hold.
#include <functional>
#include <optional>

#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct HeldAccessibility {
    bool held = false;
    std::optional<QuestionDate> until;
    std::function<void()> cancel;

    // The value at a moment, or none when nothing is held.
    static std::optional<std::string> value(bool held, std::optional<QuestionDate> until, double now, MvLanguage lang);

    platform::ui::View operator()(const platform::ui::View& content) const;
};

}  // namespace mv
