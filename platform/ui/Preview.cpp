#include "platform/ui/Preview.hpp"

#include <algorithm>

#include "platform/ui/Host.hpp"

namespace platform::ui {

std::vector<Preview>& Previews::all() {
    static std::vector<Preview> list;   // built on first use, so registration order across files never matters
    return list;
}

std::vector<Preview> Previews::sorted() {
    auto v = all();
    std::stable_sort(v.begin(), v.end(), [](const Preview& a, const Preview& b) { return a.name < b.name; });
    return v;
}

const Preview* Previews::find(const std::string& name) {
    for (auto& p : all())
        if (p.name == name) return &p;
    return nullptr;
}

bool registerPreview(const std::string& name, std::function<View()> make, const char* file) {
    return registerPreview(name, Size{360, 0}, std::move(make), file);
}

bool registerPreview(const std::string& name, Size size, std::function<View()> make, const char* file) {
    Previews::all().push_back({name, size, std::move(make), file ? file : "", {}});
    return true;
}

bool registerPreview(const std::string& name, Size size, std::function<View()> make, std::function<void(Host&)> act,
                     const char* file) {
    Previews::all().push_back({name, size, std::move(make), file ? file : "", std::move(act)});
    return true;
}

std::string previewFileName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c == '/') out += '_';
        else if (c == ' ') out += '-';
        else if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c >= 0x80) out += char(c);
        else out += '-';
    }
    return out;
}

bool renderPreview(const Preview& p, Language language, const std::string& pngPath, double scale, ColorScheme scheme) {
    Host host(p.make());
    host.setEnvironment(host.environmentValue().with(env::language, std::optional<Language>(language)).with(env::colorScheme, scheme));
    host.layout(p.size);
    if (p.act) {
        p.act(host);
        host.update();
        host.layout(p.size);
    }
    return host.drawPNG(pngPath, scale, Color::windowBackground());
}

}  // namespace platform::ui
