#include "MirravelUI/State/MvLanguage.hpp"

#include <mutex>

#include "platform/base/Locale.hpp"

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
    // The language of the process's current locale ("zh" for Simplified and Traditional alike).
    return fromLanguageCode(platform::base::Locale::languageCode());
}

}  // namespace mv
