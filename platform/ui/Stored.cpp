#include "platform/ui/Stored.hpp"

namespace platform::ui {

namespace {
void watch(Context& ctx, base::Defaults& d, const std::string& key) {
    auto redraw = ctx.invalidator();
    std::string domain = d.domain();
    auto sub = std::make_shared<base::Defaults::Subscription>(base::Defaults::onChange(
        [redraw, domain, key](base::Defaults& changed, const std::string& k) {
            if (k == key && changed.domain() == domain) redraw();
        }));
    ctx.keepAlive(sub);
}
}  // namespace

Binding<bool> storedBool(Context& ctx, const std::string& key, bool fallback, base::Defaults& d) {
    watch(ctx, d, key);
    return Binding<bool>([&d, key, fallback] { return d.boolean(key).value_or(fallback); },
                         [&d, key](bool v) { d.setBool(key, v); });
}
Binding<int64_t> storedInt(Context& ctx, const std::string& key, int64_t fallback, base::Defaults& d) {
    watch(ctx, d, key);
    return Binding<int64_t>([&d, key, fallback] { return d.integer(key).value_or(fallback); },
                            [&d, key](int64_t v) { d.setInt(key, v); });
}
Binding<double> storedDouble(Context& ctx, const std::string& key, double fallback, base::Defaults& d) {
    watch(ctx, d, key);
    return Binding<double>([&d, key, fallback] { return d.number(key).value_or(fallback); },
                           [&d, key](double v) { d.setDouble(key, v); });
}
Binding<std::string> storedString(Context& ctx, const std::string& key, std::string fallback, base::Defaults& d) {
    watch(ctx, d, key);
    return Binding<std::string>([&d, key, fallback] { return d.string(key).value_or(fallback); },
                                [&d, key](std::string v) { d.setString(key, std::move(v)); });
}

}  // namespace platform::ui
