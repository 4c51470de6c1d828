#pragma once
// The pose packages' keys, one generic-password item per version, behind three operations so the updater never
// touches the key store itself. `keychain` is the process's store.
#include <functional>
#include <optional>
#include <string>

namespace mv {

struct ZuliKeyStore {
    std::function<std::optional<std::string>(const std::string& version)> read;   // exactly 32 bytes, or none
    std::function<bool(const std::string& key, const std::string& version)> write;
    std::function<void(const std::string& keep)> prune;

    static constexpr const char* service = "app.mirravel.vond.buddy";
    static constexpr const char* label = "Mirravel Vond \u00b7 Zuli";
    static std::string account(const std::string& version) { return "zuli-" + version; }
    static const ZuliKeyStore& keychain();
};

}  // namespace mv
