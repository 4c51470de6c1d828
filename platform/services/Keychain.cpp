#include "platform/services/Keychain.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"

namespace platform::services::Keychain {

namespace b = platform::base;

namespace {

std::mutex& keychainLock() {
    static std::mutex m;
    return m;
}
std::string& folderOverride() {
    static std::string f;
    return f;
}
std::atomic<bool> g_locked{false};

std::string itemPath(const std::string& service, const std::string& account) {
    return b::joinPath(folder(), b::hexEncode(service) + "." + b::hexEncode(account) + ".item");
}

bool privateFolder() {
    std::string dir = folder();
    if (!b::makeDirs(dir, 0700, true)) return false;
    auto info = b::lstat(dir);
    return info.exists && info.isDir && !info.isSymlink && info.uid == ::geteuid() && (info.mode & 077) == 0;
}

// The item file's JSON; none unless it is a regular file of ours that nobody else may read.
std::optional<b::Json> readItem(const std::string& path) {
    auto info = b::lstat(path);
    if (!info.exists || !info.isRegular || info.uid != ::geteuid() || (info.mode & 077) != 0) return std::nullopt;
    auto text = b::readRegularNoFollow(path, 1 << 16);
    if (!text) return std::nullopt;
    auto json = b::parse(*text);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

Status write(const std::string& service, const std::string& account, const std::string& label, const std::string& data) {
    if (!privateFolder()) return Status::failed;
    b::Json j = b::Json::object();
    j["service"] = service;
    j["account"] = account;
    j["label"] = label;
    j["data"] = b::base64Encode(data);
    return b::writeAtomic(itemPath(service, account), b::dumpSortedCompact(j), 0600) ? Status::ok : Status::failed;
}

}  // namespace

std::string folder() {
    std::lock_guard<std::mutex> lock(keychainLock());
    if (!folderOverride().empty()) return folderOverride();
    return b::joinPath(b::Places::dataHome(), "app.mirravel.vond.keychain");
}

std::string backend() { return "file store"; }
bool isFallback() { return true; }

Status read(const std::string& service, const std::string& account, std::string* data) {
    if (g_locked) return Status::locked;
    auto item = readItem(itemPath(service, account));
    if (!item) return b::exists(itemPath(service, account)) ? Status::failed : Status::notFound;
    auto encoded = b::str(*item, "data");
    auto decoded = encoded ? b::base64Decode(*encoded) : std::nullopt;
    if (!decoded || b::str(*item, "service") != service || b::str(*item, "account") != account) return Status::failed;
    if (data) *data = *decoded;
    return Status::ok;
}

Status add(const std::string& service, const std::string& account, const std::string& label, const std::string& data) {
    if (g_locked) return Status::locked;
    if (b::exists(itemPath(service, account))) return Status::failed;   // a duplicate, as the system answers
    return write(service, account, label, data);
}

Status remove(const std::string& service, const std::string& account) {
    if (g_locked) return Status::locked;
    std::string path = itemPath(service, account);
    if (!b::lstat(path).exists) return Status::notFound;
    return b::remove(path) ? Status::ok : Status::failed;
}

Status list(const std::string& service, std::vector<Item>* items) {
    if (g_locked) return Status::locked;
    std::string prefix = b::hexEncode(service) + ".";
    std::vector<Item> out;
    for (const auto& name : b::listDir(folder())) {
        if (name.rfind(prefix, 0) != 0) continue;
        auto item = readItem(b::joinPath(folder(), name));
        if (!item || b::str(*item, "service") != service) continue;
        Item it;
        it.service = service;
        it.account = b::str(*item, "account").value_or("");
        it.label = b::str(*item, "label").value_or("");
        out.push_back(std::move(it));
    }
    if (out.empty()) return Status::notFound;
    if (items) *items = std::move(out);
    return Status::ok;
}

namespace testing {
void setFolder(const std::string& f) {
    std::lock_guard<std::mutex> lock(keychainLock());
    folderOverride() = f;
}
void setLocked(bool locked) { g_locked = locked; }
void putRaw(const std::string& service, const std::string& account, const std::string& data) {
    b::remove(itemPath(service, account));
    write(service, account, "", data);
}
}  // namespace testing

}  // namespace platform::services::Keychain
