#pragma once
// The companion Zuli: her face for each mode and her still poses.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/View.hpp"

namespace mv {

// "build", "wild" or "sleep"; anything else is "build".
std::string zuliMode(std::string_view mode);

struct ZuliCharacterFace {
    double size = 36;
    std::string mode = "build";
    ZuliCharacterFace(double size, std::string_view mode) : size(size), mode(zuliMode(mode)) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ZuliCharacterFace&) const = default;
};

struct ZuliFace {
    double size = 36;
    std::string mode = "build";
    explicit ZuliFace(double size = 36, std::string_view mode = "build") : size(size), mode(zuliMode(mode)) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ZuliFace&) const = default;
};

class ZuliStill {
public:
    enum Value : unsigned char { rest, restWild, onDuty, doze };
    constexpr ZuliStill(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 4> allCases{rest, restWild, onDuty, doze};
    static std::optional<ZuliStill> fromRawValue(std::string_view raw);
    // Also the picture's name.
    std::string_view rawValue() const;
    bool wide() const { return m_value == doze; }

private:
    Value m_value;
};

struct ZuliStillFigure {
    ZuliStill still = ZuliStill::rest;
    double size = 120;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ZuliStillFigure&) const = default;
};

// The accessibility text of the key "Zuli".
std::string zuliLabel();

}  // namespace mv
