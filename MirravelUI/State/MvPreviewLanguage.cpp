#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"

namespace mv {

namespace {
struct MvInLanguage {
    std::function<platform::ui::View(MvLanguage)> make;
    platform::ui::View body(platform::ui::Context& ctx) const { return make(ctx.env(mvLanguage)); }
};
}  // namespace

platform::ui::View mvInLanguage(std::function<platform::ui::View(MvLanguage)> make) {
    return platform::ui::view(MvInLanguage{std::move(make)});
}

}  // namespace mv
