#pragma once
// What the window server's tests share: their names for the layers, and the stand-in desktop of one screen at
// one pixel a point, drawing what the window server sends it, with the stage's screen of the same size.
#include <memory>

#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/desktop/draw/ScreenDrawing.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace dk = platform::desktop;
namespace pui = platform::ui;
using platform::base::Json;

namespace appkit_test {

inline std::unique_ptr<dk::Desktop> oneScreenDesktop(double width, double height) {
    t::setScreens({ak::Screen::make({0, 0, width, height}, 25, "Built-in", 1)});
    return dk::localDesktop(Json{{"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", width}, {"height", height}}},
                                                               {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", width}, {"height", height - 25}}},
                                                               {"scale", 1}}})},
                                 {"permissions", {{"screenRecording", true}, {"accessibility", true}}}},
                            dk::draw::renderer());
}

}  // namespace appkit_test
