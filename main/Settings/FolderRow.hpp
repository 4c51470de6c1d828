#pragma once
// One folder of the scope sheet: its checkbox, name, apps with the last activity, and its session count.
#include <functional>

#include "main/Settings/ScopeModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct FolderRow {
    ScopeModel::Repo repo;
    bool included = true;
    std::function<void()> toggle;

    // The folder's label, its detail and count, in the language asked for.
    static std::string label(const ScopeModel::Repo& r, bool zh);
    static std::string detail(const ScopeModel::Repo& r, double now);
    static std::string count(int64_t sessions, bool zh);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
