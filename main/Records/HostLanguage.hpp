#pragma once
// Which interface language an agent host application shows, read from its own files and preferences without
// starting or asking it. Phone operations rely on the English interface.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace mv {

struct HostLanguage {
    enum class Source { app, system };
    std::optional<std::string> code;   // as the host stores it ("zh-CN", "ja", "en-US")
    Source source = Source::system;
    bool operator==(const HostLanguage&) const = default;

    static const std::map<std::string, std::string>& bundles();
    static bool isEnglish(const std::string& code);
    // None when the agent is unknown or its application is not installed.
    static std::optional<HostLanguage> read(const std::string& agent);
    // The two halves of read: the workspace look-up (main thread), then the reading of the application's own
    // files and preferences, which may be slow or odd and so runs off the main thread.
    static bool installed(const std::string& agent);
    static HostLanguage readFiles(const std::string& agent);
    // Runs at the start of each readFiles, on the thread that reads (tests).
    static void setBeforeReadForTesting(std::function<void()> hook);
    // How to switch the host to English.
    static std::string fix(const std::string& agent);

    // The readers, open for tests.
    static std::optional<std::string> webLocale(const std::string& folder);
    static std::optional<std::string> jsonString(const std::string& file);
    static std::optional<std::string> argvLocale(const std::string& file);
    static std::optional<std::string> appLanguage(const std::string& bundleId);
    static std::string packID(const std::string& code);
    // No storage file is read past this many bytes (a host's folder may hold anything).
    static constexpr size_t kMaxRead = 8u << 20;
};

}  // namespace mv
