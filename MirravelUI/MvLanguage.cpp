#include "MirravelUI/MvLanguage.hpp"

#include <mutex>

#include "platform/base/Env.hpp"

namespace mv {
namespace {

std::mutex& resolverMutex() {
    static std::mutex m;
    return m;
}

MvLanguage::Resolver& installed() {
    static MvLanguage::Resolver r = [] { return MvLanguage::defaultResolver(); };
    return r;
}

// "zh_CN.UTF-8", "zh-Hant-TW", "en_US@euro" -> the part before the first separator.
std::optional<std::string> languageOf(const std::string& localeName) {
    auto end = localeName.find_first_of("_-.@");
    std::string code = localeName.substr(0, end);
    if (code.empty() || code == "C" || code == "POSIX") return std::nullopt;
    return code;
}

}  // namespace

MvLanguage MvLanguage::current() {
    Resolver r;
    {
        std::lock_guard lock(resolverMutex());
        r = installed();
    }
    return r ? r() : fromLanguageCode(std::nullopt);
}

MvLanguage::Resolver MvLanguage::resolver() {
    std::lock_guard lock(resolverMutex());
    return installed();
}

void MvLanguage::setResolver(Resolver resolver) {
    std::lock_guard lock(resolverMutex());
    installed() = std::move(resolver);
}

MvLanguage MvLanguage::fromLanguageCode(std::optional<std::string_view> code) {
    return code && *code == "zh" ? zh : en;
}

MvLanguage MvLanguage::defaultResolver() {
    // The process locale as the C library would choose it: LC_ALL, then LC_MESSAGES, then LANG.
    using platform::base::Env;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto v = Env::nonEmpty(name)) return fromLanguageCode(languageOf(*v));
    }
    return fromLanguageCode(std::nullopt);
}

}  // namespace mv
