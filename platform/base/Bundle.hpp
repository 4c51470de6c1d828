#pragma once
// The application bundle: "<name>.app/Contents/{Info.plist, MacOS, Resources, Helpers, PlugIns}".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/JsonFwd.hpp"

namespace platform::base {

class Bundle {
public:
    // The bundle holding the running executable (found from /proc/self/exe: the parent of the nearest
    // "Contents" folder above it, else the executable's own folder), unless setMainPath chose one.
    static Bundle main();
    // Tests point the main bundle at a tree of their own; nullopt goes back to the executable's bundle.
    static void setMainPath(std::optional<std::string> bundlePath);
    // Moves on with every setMainPath: what a reader derived from the main bundle holds while it is the same.
    static uint64_t mainGeneration();
    // Another bundle (for example a downloaded copy); none when the folder does not exist.
    static std::optional<Bundle> atPath(const std::string& bundlePath);

    explicit Bundle(std::string bundlePath);

    const std::string& bundlePath() const { return m_path; }
    std::string contentsPath() const;
    std::string executablesPath() const;  // Contents/MacOS
    std::string helpersPath() const;      // Contents/Helpers
    std::string plugInsPath() const;      // Contents/PlugIns
    std::string helperPath(const std::string& name) const;
    // Contents/Resources, none when the bundle has no such folder.
    std::optional<std::string> resourcesPath() const;
    // Resources/<subdir>/<name>.<ext> when it exists (ext may be empty, or already part of name).
    std::optional<std::string> pathForResource(const std::string& name, const std::string& ext,
                                               const std::string& subdir = {}) const;

    // Info.plist values. infoString answers only for string values (a number or bool is none).
    std::optional<std::string> infoString(const std::string& key) const;
    // Any value: dict -> object, array, string, integer, real, true/false, date -> ISO text, data -> base64 text.
    std::optional<Json> infoValue(const std::string& key) const;
    const Json& infoDictionary() const;
    // CFBundleIdentifier, or "app.mirravel.mac" when it is missing or not text.
    std::string identifier() const;

    // A localised string from Resources/<language>.lproj/<table>.strings ("key" = "value"; lines),
    // trying each language in order, then "en" and "Base"; fallback (or the key) when nowhere.
    std::string localizedString(const std::string& key, const std::string& table,
                                const std::vector<std::string>& languages,
                                const std::optional<std::string>& fallback = std::nullopt) const;

private:
    struct Lookups;
    std::string m_path;
    std::shared_ptr<const Json> m_info;
    // The main bundle's files do not change while it runs: its copies share what was already looked up.
    std::shared_ptr<Lookups> m_lookups;
};

// Reads an XML property list into JSON (see Bundle::infoValue for the mapping); none when unreadable, not a
// regular file or larger than kPlistCap (an Info.plist is a few kilobytes; another application's may be anything).
std::optional<Json> readPlist(const std::string& path);
inline constexpr int64_t kPlistCap = 1 << 20;
std::optional<Json> parsePlist(std::string_view xml);
// Parses the classic "key" = "value"; strings-file syntax (with /* */ and // comments).
std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view text);

}  // namespace platform::base
