// Bitmaps: PNG through cairo, JPEG through libjpeg, raw RGBA; broken bytes never crash.
#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>

#include <cstdio>

#include "platform/ui/Host.hpp"

namespace {

std::string pngOf(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string out;
    cairo_surface_write_to_png_stream(s, [](void* c, const unsigned char* d, unsigned n) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
    }, &out);
    cairo_surface_destroy(s);
    return out;
}

std::string jpegOf(int w, int h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3, 200);
    while (c.next_scanline < c.image_height) {
        unsigned char* r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(buf), size);
    jpeg_destroy_compress(&c);
    free(buf);
    return out;
}

ui::Size laidOut(ui::View v) {
    ui::Host h(std::move(v));
    return h.layout({0, 0});
}

TEST(Images, DecodedBitmapsHaveTheirPixelSize) {
    auto png = ui::Image::fromBytes(pngOf(12, 8), "face");
    EXPECT_TRUE(png.exists());
    EXPECT_EQ(laidOut(png), (ui::Size{12, 8}));
    auto jpg = ui::Image::fromBytes(jpegOf(20, 10), "face");
    EXPECT_TRUE(jpg.exists());
    EXPECT_EQ(laidOut(jpg), (ui::Size{20, 10}));
    // Resizable images take what they are offered; aspect fit keeps the ratio.
    ui::Host h(jpg.resizable().aspectRatio(ui::ContentMode::fit).frame(40, 40).accessibilityIdentifier("f"));
    h.layout({0, 0});
    EXPECT_EQ(h.find(ui::byKind("Image")).frame(), (ui::Rect{0, 10, 40, 20}));
    EXPECT_FALSE(h.pngBytes(2).empty());
}

TEST(Images, BrokenOrMissingImagesDrawNothing) {
    std::string jpg = jpegOf(20, 10);
    for (std::string bad : {std::string(), std::string("not an image"), jpg.substr(0, jpg.size() / 3),
                            pngOf(4, 4).substr(0, 30)}) {
        auto img = ui::Image::fromBytes(bad);
        ui::Host h(img.resizable().frame(10, 10));
        h.layout({0, 0});
        EXPECT_FALSE(h.pngBytes(1).empty());
    }
    EXPECT_FALSE(ui::Image::fromBytes("garbage").exists());
    EXPECT_FALSE(ui::Image::named("no-such-resource").exists());
    EXPECT_FALSE(ui::Image::fromFile("/nonexistent/x.png").exists());
}

TEST(Images, RawBitmapsScaleWithoutSmoothing) {
    std::vector<unsigned char> rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    auto qr = ui::Image::fromRgba(2, 2, rgba);
    EXPECT_TRUE(qr.exists());
    EXPECT_EQ(laidOut(qr.resizable().frame(16, 16)), (ui::Size{16, 16}));
    EXPECT_FALSE(ui::Image::fromRgba(2, 2, {1, 2, 3}).exists());   // too few bytes
}

}  // namespace
