#pragma once
// The on-screen overlay's three inks, opaque: the dark ink, the sand of frames and halos, the ivory of light
// marks.
#include "platform/ui/Style.hpp"

namespace mv::OverlayInk {

inline platform::ui::Rgba ink(double alpha = 1) { return {28 / 255.0, 25 / 255.0, 22 / 255.0, alpha}; }
inline platform::ui::Rgba sand(double alpha = 1) { return {220 / 255.0, 202 / 255.0, 176 / 255.0, alpha}; }
inline platform::ui::Rgba ivory(double alpha = 1) { return {241 / 255.0, 236 / 255.0, 227 / 255.0, alpha}; }
inline platform::ui::Color color(platform::ui::Rgba c) { return platform::ui::Color::rgb(c.r, c.g, c.b, c.a); }

}  // namespace mv::OverlayInk
