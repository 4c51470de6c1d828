#pragma once
// A small table of uniform type identifiers: extension -> type, conformance, preferred MIME type.
#include <optional>
#include <string>

namespace platform::base {

struct UniformType {
    std::string identifier;  // "public.png"; unknown extensions give "dyn.ext.<extension>"

    static UniformType fromExtension(const std::string& extension);  // case-insensitive, without the dot
    static UniformType fromPath(const std::string& path);
    static std::optional<UniformType> fromMIMEType(const std::string& mime);
    static std::optional<UniformType> fromIdentifier(const std::string& identifier);

    // "public.data", "public.image", "public.text", "public.content", "public.item" and the type itself.
    bool conformsTo(const std::string& identifier) const;
    bool isImage() const { return conformsTo("public.image"); }
    bool isData() const { return conformsTo("public.data"); }
    // The preferred MIME type; "application/octet-stream" when the type has none.
    std::string preferredMIMEType() const;
    std::optional<std::string> preferredExtension() const;
    // A neutral symbol name for drawing the type's icon ("doc", "photo", "doc.text", "folder", ...).
    std::string iconSymbol() const;
    bool operator==(const UniformType&) const = default;
};

// The pasteboard and drop type identifiers.
inline constexpr const char* kTypeFileURL = "public.file-url";
inline constexpr const char* kTypeUTF8PlainText = "public.utf8-plain-text";
inline constexpr const char* kTypePlainText = "public.plain-text";
inline constexpr const char* kTypeFolder = "public.folder";

}  // namespace platform::base
