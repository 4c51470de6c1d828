#include "platform/base/UniformType.hpp"

#include <cctype>
#include <vector>

#include "platform/base/Files.hpp"

namespace platform::base {

namespace {

enum Kind { image, text, audio, movie, archive, document, data };

struct Entry {
    const char* id;
    const char* extensions;  // space separated, the preferred first
    const char* mime;
    Kind kind;
};

const std::vector<Entry>& table() {
    static const std::vector<Entry> t = {
        {"public.png", "png", "image/png", image},
        {"public.jpeg", "jpg jpeg jpe", "image/jpeg", image},
        {"com.compuserve.gif", "gif", "image/gif", image},
        {"public.heic", "heic", "image/heic", image},
        {"public.tiff", "tiff tif", "image/tiff", image},
        {"com.microsoft.bmp", "bmp", "image/bmp", image},
        {"org.webmproject.webp", "webp", "image/webp", image},
        {"public.svg-image", "svg", "image/svg+xml", image},
        {"com.microsoft.ico", "ico", "image/vnd.microsoft.icon", image},
        {"public.plain-text", "txt text", "text/plain", text},
        {"public.json", "json", "application/json", text},
        {"public.html", "html htm", "text/html", text},
        {"public.xml", "xml", "application/xml", text},
        {"public.comma-separated-values-text", "csv", "text/csv", text},
        {"net.daringfireball.markdown", "md markdown", "text/markdown", text},
        {"public.yaml", "yaml yml", "application/x-yaml", text},
        {"public.shell-script", "sh", "application/x-sh", text},
        {"public.python-script", "py", "text/x-python-script", text},
        {"com.netscape.javascript-source", "js mjs", "text/javascript", text},
        {"public.swift-source", "swift", "text/x-swift", text},
        {"public.c-source", "c", "text/x-c", text},
        {"public.c-plus-plus-source", "cpp cc cxx", "text/x-c++", text},
        {"public.c-header", "h hpp", "text/x-c", text},
        {"com.adobe.pdf", "pdf", "application/pdf", document},
        {"public.zip-archive", "zip", "application/zip", archive},
        {"org.gnu.gnu-zip-archive", "gz", "application/gzip", archive},
        {"public.tar-archive", "tar", "application/x-tar", archive},
        {"public.mp3", "mp3", "audio/mpeg", audio},
        {"com.microsoft.waveform-audio", "wav", "audio/wav", audio},
        {"public.mpeg-4-audio", "m4a", "audio/mp4", audio},
        {"public.mpeg-4", "mp4", "video/mp4", movie},
        {"com.apple.quicktime-movie", "mov", "video/quicktime", movie},
        {"org.openxmlformats.wordprocessingml.document", "docx",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document", document},
        {"org.openxmlformats.spreadsheetml.sheet", "xlsx",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", document},
        {"org.openxmlformats.presentationml.presentation", "pptx",
         "application/vnd.openxmlformats-officedocument.presentationml.presentation", document},
    };
    return t;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> words(const char* s) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = s; *p; ++p) {
        if (*p == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

const Entry* find(const std::string& id) {
    for (auto& e : table())
        if (id == e.id) return &e;
    return nullptr;
}

}  // namespace

UniformType UniformType::fromExtension(const std::string& extension) {
    std::string ext = lower(extension);
    for (auto& e : table())
        for (auto& w : words(e.extensions))
            if (w == ext) return {e.id};
    return {"dyn.ext." + ext};
}

UniformType UniformType::fromPath(const std::string& path) { return fromExtension(extension(path)); }

std::optional<UniformType> UniformType::fromMIMEType(const std::string& mime) {
    std::string m = lower(mime);
    for (auto& e : table())
        if (m == e.mime) return UniformType{e.id};
    return std::nullopt;
}

std::optional<UniformType> UniformType::fromIdentifier(const std::string& identifier) {
    if (find(identifier) || identifier.rfind("dyn.", 0) == 0 || identifier.rfind("public.", 0) == 0)
        return UniformType{identifier};
    return std::nullopt;
}

bool UniformType::conformsTo(const std::string& other) const {
    if (other == identifier || other == "public.item") return true;
    if (identifier == kTypeFolder) return other == "public.directory";
    if (identifier == kTypeUTF8PlainText || identifier == kTypePlainText)
        return other == kTypePlainText || other == "public.text" || other == "public.data" || other == "public.content";
    if (identifier == kTypeFileURL) return other == "public.url" || other == "public.data";
    auto* e = find(identifier);
    if (!e) return other == "public.data";  // unknown types are at least data
    switch (e->kind) {
        case image: return other == "public.image" || other == "public.data" || other == "public.content";
        case text:
            return other == "public.text" || other == "public.data" || other == "public.content" ||
                   (other == kTypePlainText && identifier != "public.html");
        case audio: return other == "public.audio" || other == "public.audiovisual-content" || other == "public.data" || other == "public.content";
        case movie: return other == "public.movie" || other == "public.audiovisual-content" || other == "public.data" || other == "public.content";
        case archive: return other == "public.archive" || other == "public.data";
        case document: return other == "public.composite-content" || other == "public.data" || other == "public.content";
        case data: return other == "public.data";
    }
    return false;
}

std::string UniformType::preferredMIMEType() const {
    if (auto* e = find(identifier)) return e->mime;
    if (identifier == kTypeUTF8PlainText || identifier == kTypePlainText) return "text/plain";
    return "application/octet-stream";
}

std::optional<std::string> UniformType::preferredExtension() const {
    if (auto* e = find(identifier)) return words(e->extensions)[0];
    if (identifier.rfind("dyn.ext.", 0) == 0) return identifier.substr(8);
    return std::nullopt;
}

std::string UniformType::iconSymbol() const {
    if (identifier == kTypeFolder) return "folder";
    if (isImage()) return "photo";
    if (conformsTo("public.text")) return "doc.text";
    if (conformsTo("public.movie")) return "film";
    if (conformsTo("public.audio")) return "music.note";
    if (conformsTo("public.archive")) return "doc.zipper";
    return "doc";
}

}  // namespace platform::base
