#include "glimpet/VondProvider.hpp"

#include "platform/loop/Clock.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
double providerNow() { return platform::loop::Clock::current().now(); }
}  // namespace

const VondGlance& VondProvider::sample() {
    static const VondGlance made{"covered", 2, providerNow(), VondGlance::Counts{3, 1, 0}, std::nullopt};
    return made;
}

VondEntry VondProvider::placeholder(const Context&) const { return {providerNow(), sample()}; }

VondEntry VondProvider::snapshot(const Context& context) const {
    if (context.isPreview) return {providerNow(), sample()};
    return {providerNow(), VondGlance::read()};
}

ui::Timeline<VondEntry> VondProvider::timeline(const Context&) const {
    double now = providerNow();
    return {{VondEntry{now, VondGlance::read()}}, ui::TimelineReloadPolicy::after(now + reloadAfter)};
}

}  // namespace mv
