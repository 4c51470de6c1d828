#include "main/Records/HostLanguage.hpp"

#include <algorithm>
#include <cctype>

#include "main/Records/HostToolsModel.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/Regex.hpp"

namespace mv {
namespace pb = platform::base;

namespace {

std::string languageLower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// At most kMaxRead bytes of a regular file: another application's folder may hold anything, even a FIFO.
std::optional<std::string> languageReadHead(const std::string& path) {
    if (!pb::isRegular(path)) return std::nullopt;
    return pb::readRange(path, 0, HostLanguage::kMaxRead);
}

}  // namespace

const std::map<std::string, std::string>& HostLanguage::bundles() {
    static const std::map<std::string, std::string> b{{"claude", "com.anthropic.claudefordesktop"},
                                                      {"codex", "com.openai.codex"},
                                                      {"cursor", "com.todesktop.230313mzl4w4u92"}};
    return b;
}

bool HostLanguage::isEnglish(const std::string& code) { return languageLower(code).starts_with("en"); }

std::optional<std::string> HostLanguage::webLocale(const std::string& folder) {
    if (!pb::isDir(folder)) return std::nullopt;
    std::vector<std::string> names;
    for (auto& n : pb::listDir(folder))
        if (n.ends_with(".ldb") || n.ends_with(".log")) names.push_back(n);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool la = a.ends_with(".log"), lb = b.ends_with(".log");
        if (la != lb) return !la;
        return a < b;
    });
    // Byte mode: each byte is one Latin-1 character, as the browser's storage holds it.
    static const pb::Regex pattern("locale[\\s\\S]{1,12}?\\x01([a-z]{2,3}(?:[-_][A-Za-z0-9]{2,8})*)(?![A-Za-z0-9_-])", pb::Regex::bytes);
    std::optional<std::string> found;
    for (const auto& n : names) {
        auto bytes = languageReadHead(pb::joinPath(folder, n));
        if (!bytes) continue;
        for (const auto& m : pattern.searchAll(*bytes))
            if (auto g = m.group(1)) found = *g;
    }
    return found;
}

std::optional<std::string> HostLanguage::jsonString(const std::string& file) {
    auto text = languageReadHead(file);
    if (!text || text->size() >= kMaxRead) return std::nullopt;
    auto v = pb::parse(*text);
    if (!v || !v->is_object()) return std::nullopt;
    auto it = v->find("locale");
    if (it == v->end() || !it->is_string()) return std::nullopt;
    auto s = it->get<std::string>();
    if (s.empty()) return std::nullopt;
    return s;
}

std::optional<std::string> HostLanguage::argvLocale(const std::string& file) {
    auto text = languageReadHead(file);
    if (!text) return std::nullopt;
    std::string kept;
    size_t start = 0;
    while (start <= text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        size_t b = line.find_first_not_of(" \t\r\f\v");
        if (b != std::string::npos && line.compare(b, 2, "//") == 0) continue;
        kept += (kept.empty() ? "" : "\n") + line;
        if (end == text->size()) break;
    }
    static const pb::Regex pattern("\"locale\"\\s*:\\s*\"([^\"]+)\"");
    auto m = pattern.search(kept);
    if (!m) return std::nullopt;
    return m->group(1);
}

std::optional<std::string> HostLanguage::appLanguage(const std::string& bundleId) {
    if (auto v = pb::Defaults::foreign(bundleId, "AppleLanguages"); v && v->value.is_array() && !v->value.empty() && v->value[0].is_string())
        return v->value[0].get<std::string>();
    auto preferred = pb::Locale::preferredLanguages();
    if (preferred.empty()) return std::nullopt;
    return preferred.front();
}

std::string HostLanguage::packID(const std::string& code) {
    std::string c = languageLower(code);
    std::replace(c.begin(), c.end(), '_', '-');
    for (const char* p : {"zh-hant", "zh-tw", "zh-hk", "zh-mo"})
        if (c.starts_with(p)) return "zh-hant";
    if (c.starts_with("zh")) return "zh-hans";
    if (c.starts_with("pt-br")) return "pt-br";
    return c.substr(0, c.find('-'));
}

bool HostLanguage::installed(const std::string& agent) {
    auto b = bundles().find(agent);
    return b != bundles().end() && platform::appkit::Workspace::shared().urlForApplication(b->second).has_value();
}

std::optional<HostLanguage> HostLanguage::read(const std::string& agent) {
    if (!installed(agent)) return std::nullopt;
    return readFiles(agent);
}

namespace {
std::function<void()>& hostLanguageBeforeRead() {
    static auto* hook = new std::function<void()>();
    return *hook;
}
}  // namespace

void HostLanguage::setBeforeReadForTesting(std::function<void()> hook) { hostLanguageBeforeRead() = std::move(hook); }

HostLanguage HostLanguage::readFiles(const std::string& agent) {
    if (const auto& hook = hostLanguageBeforeRead()) hook();
    auto b = bundles().find(agent);
    if (b == bundles().end()) return HostLanguage{};
    const std::string home = pb::Places::home();
    if (agent == "claude") {
        std::vector<std::string> candidates;
        const std::string support = home + "/Library/Application Support/Claude";
        if (auto w = webLocale(support + "/Local Storage/leveldb")) candidates.push_back(*w);
        if (auto j = jsonString(support + "/config.json")) candidates.push_back(*j);
        if (!candidates.empty()) {
            for (const auto& c : candidates)
                if (!isEnglish(c)) return HostLanguage{c, Source::app};
            return HostLanguage{candidates.front(), Source::app};
        }
        return HostLanguage{appLanguage(b->second), Source::system};
    }
    if (agent == "codex") {
        const std::string codexHome = pb::Env::get("CODEX_HOME").value_or(home + "/.codex");
        if (auto j = jsonString(codexHome + "/tovask/config.json")) return HostLanguage{j, Source::app};
        return HostLanguage{appLanguage(b->second), Source::system};
    }
    if (auto a = argvLocale(home + "/.cursor/argv.json")) return HostLanguage{a, Source::app};
    auto s = appLanguage(b->second);
    if (!s) return HostLanguage{std::nullopt, Source::system};
    if (isEnglish(*s)) return HostLanguage{s, Source::system};
    // Cursor shows another language only through its installed language pack.
    const std::string prefix = "ms-ceintl.vscode-language-pack-" + packID(*s) + "-";
    for (const auto& n : pb::listDir(home + "/.cursor/extensions"))
        if (languageLower(n).starts_with(prefix)) return HostLanguage{s, Source::system};
    return HostLanguage{std::string("en"), Source::system};
}

std::string HostLanguage::fix(const std::string& agent) {
    if (agent == "claude")
        return WordingLanguage::pick("在 Claude 的设置里把语言（Language）改成 English，再重开 Claude。",
                                     "In Claude's settings, set Language to English, then reopen Claude.");
    if (agent == "codex")
        return WordingLanguage::pick("在 ChatGPT 应用的设置里把语言改成 English；没单独设过时它跟随 macOS：系统设置 › 通用 › 语言与地区 › 应用程序，给 ChatGPT 选 English。改好后重开 ChatGPT。",
                                     "In the ChatGPT app's settings, set the language to English; if it was never set there, it follows "
                                     "macOS: System Settings › General › Language & Region › Applications, choose English for ChatGPT. "
                                     "Then reopen ChatGPT.");
    return WordingLanguage::pick("在 Cursor 里按 ⌘⇧P，运行 Configure Display Language，选 English，按提示重启 Cursor。",
                                 "In Cursor, press ⌘⇧P, run Configure Display Language, choose English and restart Cursor when asked.");
}

}  // namespace mv
