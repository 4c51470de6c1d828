#pragma once
// The five model families a session's free-text model id is sorted into, and the marks that draw them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class MvModelFamily {
public:
    enum Value : unsigned char { claude, gpt, deepseek, auto_, other };

    constexpr MvModelFamily(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 5> allCases{claude, gpt, deepseek, auto_, other};

    // None for a missing id, or one that is blank once trimmed.
    static std::optional<MvModelFamily> fromModel(const std::optional<std::string>& model);
    // Exact raw value only.
    static std::optional<MvModelFamily> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    std::string name(MvLanguage language) const;
    // The logo artwork's resource name, for the families that have one.
    std::optional<std::string> asset() const;
    std::string symbol() const;

private:
    Value m_value;
};

namespace MvModel {
// The text that stands for a model id in labels: the trimmed id, "Auto" for the automatic choice, none when blank.
std::optional<std::string> detail(const std::optional<std::string>& model, MvLanguage language);
}  // namespace MvModel

// The bare logo or symbol of a family.
struct ModelGlyph {
    MvModelFamily family = MvModelFamily::other;
    platform::ui::View body(platform::ui::Context& ctx) const;
    bool operator==(const ModelGlyph&) const = default;
};

// A family's corner mark.
struct ModelMark {
    MvModelFamily family = MvModelFamily::other;
    double size = 12;
    static double padding(double s) { return 0.14 * s; }
    static double cornerRadius(double s) { return 0.26 * s; }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ModelMark&) const = default;
};

// A family as a whole avatar tile.
struct ModelTile {
    MvModelFamily family = MvModelFamily::other;
    double size = 30;
    static double padding(double s) { return 0.18 * s; }
    static double cornerRadius(double s) { return 0.28 * s; }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ModelTile&) const = default;
};

}  // namespace mv
