#pragma once
// Two shadow levels and the card look built on the low one.
#include "platform/ui/View.hpp"

namespace mv {

class MvShadow {
public:
    enum Value : unsigned char { low, raised };
    constexpr MvShadow(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    double opacity() const { return m_value == low ? 0.05 : 0.14; }  // of black
    double radius() const { return m_value == low ? 9 : 24; }
    double y() const { return m_value == low ? 6 : 12; }  // downward; never sideways

private:
    Value m_value;
};

// view.modifier(mvShadow(MvShadow::raised))
struct MvShadowModifier {
    MvShadow level;
    platform::ui::View operator()(const platform::ui::View& content) const;
};
inline MvShadowModifier mvShadow(MvShadow level) { return {level}; }

// Puts a view on a card: a rounded card-coloured ground with the low shadow and a hairline edge. No padding.
struct MvCardModifier {
    platform::ui::View operator()(const platform::ui::View& content) const;
};
inline MvCardModifier mvCard() { return {}; }

// The smallest side of a clickable target.
inline constexpr double mvMinTarget = 44;

}  // namespace mv
