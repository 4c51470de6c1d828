#pragma once
// Pictures in and out of desktopd's drawing: a picture file named in the world or by a client, read as the
// desktop may read it, and a drawn surface handed back as straight RGBA bytes.
#include <cairo.h>

#include <string>

namespace desktopd {

// A PNG or JPEG file: only a regular file of bounded size and bounded pixels, read without waiting (a FIFO or a
// device there would hold the desktop of every process). Null when it does not load; the caller destroys it.
cairo_surface_t* loadPicture(const std::string& path);
// Whether loadPicture takes the file, as far as its header tells (it is not decoded: that waits for its drawing),
// and, for a picture refused for its size, why.
struct PictureCheck {
    bool loads = false;
    std::string refusal;
};
PictureCheck checkPicture(const std::string& path);

// Draws a picture fitted inside the box (its proportions kept, centred), scaled up or down.
void drawFitted(cairo_t* cr, cairo_surface_t* picture, double x, double y, double width, double height);

// cairo keeps premultiplied BGRA words; pictures go out as straight RGBA bytes, rows top first.
std::string straightRgba(cairo_surface_t* surface);

// Straight RGBA bytes as a surface to draw with; null when the size does not match.
cairo_surface_t* surfaceOfRgba(const std::string& rgba, int width, int height);

}  // namespace desktopd
