#include "platform/base/Bundle.hpp"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <pugixml.hpp>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace platform::base {

struct Bundle::Lookups {
    // Names come from code and from character ids; past the cap a lookup just goes to the disk.
    static constexpr size_t kCap = 4096;
    std::mutex mu;
    std::optional<std::optional<std::string>> resources;
    std::unordered_map<std::string, bool> exists;   // relative to Resources
};

namespace {

std::mutex g_mutex;
std::optional<std::string> g_override;
std::optional<Bundle> g_main;
std::atomic<uint64_t> g_mainGeneration{1};

std::string executablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string bundleOfExecutable(const std::string& exe) {
    std::string dir = dirName(exe);
    for (std::string p = dir; p != "/" && p != "."; p = dirName(p)) {
        if (baseName(p) == "Contents") return dirName(p);
    }
    return dir;
}

std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::optional<Json> plistValue(const pugi::xml_node& n) {
    std::string name = n.name();
    if (name == "string") return Json(std::string(n.child_value()));
    if (name == "true") return Json(true);
    if (name == "false") return Json(false);
    if (name == "integer") {
        std::string t = trimmed(n.child_value());
        if (t.empty()) return std::nullopt;
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(t.c_str(), &end, 10);
        if (errno != 0 || *end != '\0') return std::nullopt;
        return Json(static_cast<int64_t>(v));
    }
    if (name == "real") {
        std::string t = trimmed(n.child_value());
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (t.empty() || *end != '\0') return std::nullopt;
        return Json(v);
    }
    if (name == "date") return Json(trimmed(n.child_value()));
    if (name == "data") {
        std::string t;
        for (char c : std::string_view(n.child_value()))
            if (!std::isspace(static_cast<unsigned char>(c))) t += c;
        return Json(t);
    }
    if (name == "array") {
        Json a = Json::array();
        for (auto c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            auto v = plistValue(c);
            if (!v) return std::nullopt;
            a.push_back(*v);
        }
        return a;
    }
    if (name == "dict") {
        Json o = Json::object();
        std::optional<std::string> key;
        for (auto c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            if (std::string(c.name()) == "key") {
                key = c.child_value();
                continue;
            }
            if (!key) return std::nullopt;
            auto v = plistValue(c);
            if (!v) return std::nullopt;
            o[*key] = *v;
            key.reset();
        }
        return o;
    }
    return std::nullopt;
}

const Json& emptyObject() {
    static const Json e = Json::object();
    return e;
}

}  // namespace

std::optional<Json> parsePlist(std::string_view xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return std::nullopt;
    auto root = doc.child("plist");
    if (!root) return std::nullopt;
    for (auto c : root.children())
        if (c.type() == pugi::node_element) return plistValue(c);
    return std::nullopt;
}

std::optional<Json> readPlist(const std::string& path) {
    auto text = readFile(path, kPlistCap);
    if (!text) return std::nullopt;
    return parsePlist(*text);
}

std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view s) {
    std::map<std::string, std::string> out;
    size_t i = 0;
    auto skip = [&] {
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (s.substr(i, 2) == "/*") {
                auto e = s.find("*/", i + 2);
                i = e == std::string_view::npos ? s.size() : e + 2;
            } else if (s.substr(i, 2) == "//") {
                auto e = s.find('\n', i);
                i = e == std::string_view::npos ? s.size() : e + 1;
            } else {
                return;
            }
        }
    };
    auto token = [&]() -> std::optional<std::string> {
        skip();
        if (i >= s.size()) return std::nullopt;
        std::string t;
        if (s[i] != '"') {
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.'))
                t += s[i++];
            return t.empty() ? std::nullopt : std::optional<std::string>(t);
        }
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                t += c;
                continue;
            }
            if (i >= s.size()) return std::nullopt;
            char e = s[i++];
            switch (e) {
                case 'n': t += '\n'; break;
                case 't': t += '\t'; break;
                case 'r': t += '\r'; break;
                case 'U':
                case 'u': {
                    if (i + 4 > s.size()) return std::nullopt;
                    unsigned cp = static_cast<unsigned>(std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16));
                    i += 4;
                    if (cp < 0x80) t += static_cast<char>(cp);
                    else if (cp < 0x800) {
                        t += static_cast<char>(0xC0 | (cp >> 6));
                        t += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        t += static_cast<char>(0xE0 | (cp >> 12));
                        t += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        t += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                    break;
                }
                default: t += e;
            }
        }
        if (i >= s.size()) return std::nullopt;
        ++i;
        return t;
    };
    for (;;) {
        skip();
        if (i >= s.size()) return out;
        auto key = token();
        if (!key) return std::nullopt;
        skip();
        if (i < s.size() && s[i] == ';') {  // "key"; means key = key
            ++i;
            out[*key] = *key;
            continue;
        }
        if (i >= s.size() || s[i] != '=') return std::nullopt;
        ++i;
        auto value = token();
        if (!value) return std::nullopt;
        skip();
        if (i >= s.size() || s[i] != ';') return std::nullopt;
        ++i;
        out[*key] = *value;
    }
}

Bundle Bundle::main() {
    std::lock_guard g(g_mutex);
    if (!g_main) {
        g_main.emplace(g_override ? *g_override : bundleOfExecutable(executablePath()));
        g_main->m_lookups = std::make_shared<Lookups>();
    }
    return *g_main;
}

void Bundle::setMainPath(std::optional<std::string> bundlePath) {
    std::lock_guard g(g_mutex);
    g_override = std::move(bundlePath);
    g_main.reset();
    g_mainGeneration.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t Bundle::mainGeneration() { return g_mainGeneration.load(std::memory_order_acquire); }

std::optional<Bundle> Bundle::atPath(const std::string& bundlePath) {
    if (!isDir(bundlePath)) return std::nullopt;
    return Bundle(bundlePath);
}

Bundle::Bundle(std::string bundlePath) : m_path(std::move(bundlePath)) {
    auto info = readPlist(joinPath(contentsPath(), "Info.plist"));
    if (info && info->is_object()) m_info = std::make_shared<const Json>(std::move(*info));
}

std::string Bundle::contentsPath() const { return joinPath(m_path, "Contents"); }
std::string Bundle::executablesPath() const { return joinPath(contentsPath(), "MacOS"); }
std::string Bundle::helpersPath() const { return joinPath(contentsPath(), "Helpers"); }
std::string Bundle::plugInsPath() const { return joinPath(contentsPath(), "PlugIns"); }
std::string Bundle::helperPath(const std::string& name) const { return joinPath(helpersPath(), name); }

std::optional<std::string> Bundle::resourcesPath() const {
    auto look = [&]() -> std::optional<std::string> {
        std::string p = joinPath(contentsPath(), "Resources");
        if (!isDir(p)) return std::nullopt;
        return p;
    };
    if (!m_lookups) return look();
    std::lock_guard g(m_lookups->mu);
    if (!m_lookups->resources) m_lookups->resources = look();
    return *m_lookups->resources;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& ext,
                                                   const std::string& subdir) const {
    auto res = resourcesPath();
    if (!res || name.empty() || name.find("..") != std::string::npos) return std::nullopt;
    std::string file = ext.empty() ? name : name + "." + ext;
    std::string rel = subdir.empty() ? file : joinPath(subdir, file);
    std::string p = joinPath(*res, rel);
    if (!m_lookups) return exists(p) ? std::optional<std::string>(p) : std::nullopt;
    std::unique_lock g(m_lookups->mu);
    auto it = m_lookups->exists.find(rel);
    if (it != m_lookups->exists.end()) return it->second ? std::optional<std::string>(p) : std::nullopt;
    g.unlock();
    bool found = exists(p);
    g.lock();
    if (m_lookups->exists.size() < Lookups::kCap) m_lookups->exists.emplace(rel, found);
    return found ? std::optional<std::string>(p) : std::nullopt;
}

const Json& Bundle::infoDictionary() const { return m_info ? *m_info : emptyObject(); }

std::optional<std::string> Bundle::infoString(const std::string& key) const { return str(infoDictionary(), key); }

std::optional<Json> Bundle::infoValue(const std::string& key) const {
    auto* m = member(infoDictionary(), key);
    if (!m) return std::nullopt;
    return *m;
}

std::string Bundle::identifier() const { return infoString("CFBundleIdentifier").value_or("app.mirravel.mac"); }

std::string Bundle::localizedString(const std::string& key, const std::string& table,
                                    const std::vector<std::string>& languages,
                                    const std::optional<std::string>& fallback) const {
    auto res = resourcesPath();
    if (res) {
        std::vector<std::string> tries = languages;
        tries.push_back("en");
        tries.push_back("Base");
        for (auto& lang : tries) {
            auto text = readFile(joinPath(*res, lang + ".lproj/" + (table.empty() ? "Localizable" : table) + ".strings"));
            if (!text) continue;
            auto map = parseStringsFile(*text);
            if (!map) continue;
            auto it = map->find(key);
            if (it != map->end()) return it->second;
        }
    }
    return fallback ? *fallback : key;
}

}  // namespace platform::base
