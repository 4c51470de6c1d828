#include "main/Records/VondGlance.hpp"

#include <algorithm>
#include <cmath>

#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"

namespace mv {

namespace b = platform::base;

std::string VondGlance::groupFrom(const std::optional<std::string>& info) {
    return info.value_or("QZ7M3KX2VB.app.mirravel.vond");
}

std::string VondGlance::group() {
    static const std::string value = groupFrom(b::Bundle::main().infoString("MVGlanceGroup"));
    return value;
}

std::optional<std::string> VondGlance::url() {
    auto g = group();
    if (g.empty() || g.find('/') != std::string::npos || g == "." || g == "..") return std::nullopt;
    return b::Places::groupContainer(g) + "/glance.json";
}

std::string VondGlance::encode() const {
    b::Json j = b::Json::object();
    j["vond"] = vond;
    if (needs) j["needs"] = *needs;
    j["at"] = at - referenceDate;
    if (counts) j["counts"] = {{"in_progress", counts->in_progress}, {"done_today", counts->done_today},
                               {"needs_attention", counts->needs_attention}};
    if (askTitle) j["askTitle"] = *askTitle;
    return b::dump(j);
}

std::optional<VondGlance> VondGlance::decode(std::string_view text) {
    auto j = b::parse(text);
    if (!j || !j->is_object()) return std::nullopt;
    VondGlance g;
    auto vond = b::str(*j, "vond");
    auto at = b::number(*j, "at");
    if (!vond || !at || !std::isfinite(*at)) return std::nullopt;
    g.vond = *vond;
    g.at = *at + referenceDate;
    // A count past what an int holds is still a count: it saturates (the widget caps what it prints anyway).
    auto small = [](std::optional<int64_t> v) -> std::optional<int> {
        if (!v) return std::nullopt;
        return int(std::clamp<int64_t>(*v, INT32_MIN, INT32_MAX));
    };
    if (b::nonNull(*j, "needs")) {
        g.needs = small(b::strictInt(*j, "needs"));
        if (!g.needs) return std::nullopt;
    }
    if (auto* c = b::nonNull(*j, "counts")) {
        auto a = small(b::strictInt(*c, "in_progress")), d = small(b::strictInt(*c, "done_today")),
             n = small(b::strictInt(*c, "needs_attention"));
        if (!a || !d || !n) return std::nullopt;
        g.counts = Counts{*a, *d, *n};
    }
    if (b::nonNull(*j, "askTitle")) {
        g.askTitle = b::str(*j, "askTitle");
        if (!g.askTitle) return std::nullopt;
    }
    return g;
}

std::optional<VondGlance> VondGlance::readFrom(const std::string& path) {
    auto text = b::readRegularNoFollow(path, maxFileBytes);
    return text ? decode(*text) : std::nullopt;
}

std::optional<VondGlance> VondGlance::read() {
    auto where = url();
    return where ? readFrom(*where) : std::nullopt;
}

}  // namespace mv
