#pragma once
// The pixels of a picture given as bytes (PNG through cairo, JPEG through libjpeg), for drawing code of its own
// (the stand-in desktop's windows).
#include <cairo.h>

#include <string>

namespace platform::ui {

// A new surface the caller destroys; null when the bytes decode as neither.
cairo_surface_t* decodePicture(const std::string& bytes);

}  // namespace platform::ui
