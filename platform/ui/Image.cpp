// Images: our symbol glyphs, bundle resources (PNG through cairo, JPEG through libjpeg) and raw bitmaps.
#include <cairo.h>
#include <jpeglib.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/ui/ImageDecoding.hpp"
#include "platform/ui/detail/Impl.hpp"

namespace platform::ui::detail {

namespace {
std::atomic<uint64_t> imageSerials{0};
}  // namespace

struct ImageData {
    cairo_surface_t* surface = nullptr;
    // Tells this picture from any other, even one made later at the same address.
    const uint64_t serial = ++imageSerials;
    double pointScale = 1;   // "@2x" resources are drawn at half their pixel size
    ~ImageData() {
        if (surface) cairo_surface_destroy(surface);
    }
    double width() const { return surface ? cairo_image_surface_get_width(surface) / pointScale : 0; }
    double height() const { return surface ? cairo_image_surface_get_height(surface) / pointScale : 0; }
};

uint64_t imageSerial(const ImageData* data) { return data ? data->serial : 0; }

namespace {

struct Reader {
    const std::string* bytes;
    size_t pos = 0;
};
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->pos + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void jpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

cairo_surface_t* decodeJpeg(const std::string& bytes) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = [](j_common_ptr) {};
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    int w = int(info.output_width), h = int(info.output_height);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> row(size_t(w) * 3);
    while (info.output_scanline < info.output_height) {
        unsigned char* rp = row.data();
        int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, &rp, 1);
        auto* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::shared_ptr<const ImageData> decode(const std::string& bytes, bool atTwo) {
    auto d = std::make_shared<ImageData>();
    d->pointScale = atTwo ? 2 : 1;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
        Reader r{&bytes};
        cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &r);
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) d->surface = s;
        else cairo_surface_destroy(s);
    } else if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8) {
        d->surface = decodeJpeg(bytes);
    }
    return d;
}

std::shared_ptr<const ImageData> loadFile(const std::string& path) {
    auto bytes = base::readFile(path);
    if (!bytes) return std::make_shared<ImageData>();
    return decode(*bytes, path.find("@2x.") != std::string::npos);
}

std::shared_ptr<const ImageData> loadNamed(const std::string& name) {
    auto bundle = base::Bundle::main();
    for (const char* suffix : {"@2x", ""})
        for (const char* ext : {"png", "jpg", "jpeg"})
            if (auto p = bundle.pathForResource(name + suffix, ext)) return loadFile(*p);
    return std::make_shared<ImageData>();
}

}  // namespace

Size ImageNode::size(Element& e, const Proposal& p, Layouter&) const {
    if (symbol) {
        double pt = pointSizeOf(fontIn(e.env), e.env.get(env::dynamicTypeSize));
        Size natural{std::round(pt * 1.15 * 4) / 4, std::round(pt * 1.05 * 4) / 4};
        return resizable ? p.replacingUnspecified(natural) : natural;
    }
    Size natural{data ? data->width() : 0, data ? data->height() : 0};
    return resizable ? p.replacingUnspecified(natural) : natural;
}

std::optional<double> ImageNode::baseline(const Element& e) const {
    if (!symbol) return std::nullopt;
    return e.frame.y + e.frame.height * 0.86;   // a glyph sits on the text baseline like a letter
}
std::optional<double> ImageNode::lastBaseline(const Element& e) const { return baseline(e); }

void ImageNode::draw(const Element& e, Painter& p) const {
    cairo_t* cr = p.cr;
    const Rect& f = e.frame;
    if (symbol) {
        Rgba color = resolveStyle(e.env.get(env::foreground), e.env);
        double side = std::min(f.width, f.height);
        Rect box{f.midX() - side / 2, f.midY() - side / 2, side, side};
        if (!drawSymbol(cr, name, box, color, fontIn(e.env).fontWeight)) noteUnknownSymbol(name);
        return;
    }
    if (!data || !data->surface || f.width <= 0 || f.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, f.x, f.y, f.width, f.height);
    cairo_clip(cr);
    cairo_translate(cr, f.x, f.y);
    cairo_scale(cr, f.width / (data->width() * data->pointScale), f.height / (data->height() * data->pointScale));
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(data->surface);
    if (nearest) cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    if (isTemplate) {
        setSource(cr, resolveStyle(e.env.get(env::foreground), e.env));
        cairo_mask(cr, pat);
    } else {
        cairo_set_source(cr, pat);
        cairo_paint(cr);
    }
    cairo_pattern_destroy(pat);
    cairo_restore(cr);
}

void ImageNode::describe(PropList& out) const {
    out.push_back({symbol ? "systemName" : "imageName", name});
    if (resizable) out.push_back({"resizable", "true"});
    if (isTemplate) out.push_back({"renderingMode", "template"});
}

}  // namespace platform::ui::detail

namespace platform::ui {

cairo_surface_t* decodePicture(const std::string& bytes) {
    auto d = detail::decode(bytes, false);
    return d->surface ? cairo_surface_reference(d->surface) : nullptr;
}

namespace {
std::shared_ptr<detail::ImageNode> copyNode(const View& v) {
    return std::make_shared<detail::ImageNode>(static_cast<const detail::ImageNode&>(*v.node()));
}
}  // namespace

Image Image::system(const std::string& name) {
    auto n = std::make_shared<detail::ImageNode>();
    n->name = name;
    n->symbol = true;
    return Image(n);
}
Image Image::named(const std::string& name) {
    auto n = std::make_shared<detail::ImageNode>();
    n->name = name;
    n->data = detail::loadNamed(name);
    return Image(n);
}
Image Image::fromFile(const std::string& path) {
    auto n = std::make_shared<detail::ImageNode>();
    n->name = path;
    n->data = detail::loadFile(path);
    return Image(n);
}
Image Image::fromBytes(std::string bytes, std::string label) {
    auto n = std::make_shared<detail::ImageNode>();
    n->name = std::move(label);
    n->data = detail::decode(bytes, false);
    return Image(n);
}
Image Image::fromRgba(int w, int h, std::vector<unsigned char> rgba) {
    auto n = std::make_shared<detail::ImageNode>();
    n->name = "bitmap";
    n->nearest = true;
    auto d = std::make_shared<detail::ImageData>();
    if (w > 0 && h > 0 && rgba.size() >= size_t(w) * size_t(h) * 4) {
        d->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        unsigned char* dst = cairo_image_surface_get_data(d->surface);
        int stride = cairo_image_surface_get_stride(d->surface);
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(stride));
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                uint32_t a = px[3];
                out[x] = (a << 24) | ((px[0] * a / 255) << 16) | ((px[1] * a / 255) << 8) | (px[2] * a / 255);
            }
        }
        cairo_surface_mark_dirty(d->surface);
    }
    n->data = d;
    return Image(n);
}
Image Image::resizable() const {
    auto n = copyNode(*this);
    n->resizable = true;
    return Image(n);
}
Image Image::renderingModeTemplate(bool t) const {
    auto n = copyNode(*this);
    n->isTemplate = t;
    return Image(n);
}
Image Image::interpolationNone() const {
    auto n = copyNode(*this);
    n->nearest = true;
    return Image(n);
}
Image Image::symbolRendering(SymbolRendering r) const {
    auto n = copyNode(*this);
    n->rendering = r;
    return Image(n);
}
bool Image::exists() const {
    auto& n = static_cast<const detail::ImageNode&>(*m_node);
    return n.symbol ? hasSystemSymbol(n.name) : (n.data && n.data->surface);
}
const std::string& Image::name() const { return static_cast<const detail::ImageNode&>(*m_node).name; }

}  // namespace platform::ui
