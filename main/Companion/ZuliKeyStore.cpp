#include "main/Companion/ZuliKeyStore.hpp"

#include "platform/services/Keychain.hpp"

namespace mv {

namespace kc = platform::services::Keychain;

const ZuliKeyStore& ZuliKeyStore::keychain() {
    // Which store holds the keys is settled off this thread, while the application starts.
    static const bool preparing = (kc::prepare(), true);
    (void)preparing;
    static const ZuliKeyStore store{
        [](const std::string& version) -> std::optional<std::string> {
            std::string data;
            if (kc::read(service, account(version), &data) != kc::Status::ok || data.size() != 32) return std::nullopt;
            return data;
        },
        [](const std::string& key, const std::string& version) {
            kc::remove(service, account(version));
            return kc::add(service, account(version), label, key) == kc::Status::ok;
        },
        [](const std::string& keep) {
            std::vector<kc::Item> items;
            if (kc::list(service, &items) != kc::Status::ok) return;
            // An item without an account is not one of ours to judge: it stays.
            for (const auto& item : items)
                if (item.account && *item.account != account(keep)) kc::remove(service, *item.account);
        },
    };
    return store;
}

}  // namespace mv
