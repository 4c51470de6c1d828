#include "platform/services/Keychain.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/Crypto.hpp"
#include "platform/services/SecretStore.hpp"

namespace platform::services::Keychain {

namespace b = platform::base;
namespace ss = platform::services::SecretStore;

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

// ---- The choice of store, made once a process (again only in tests).

struct Choice {
    std::mutex mu;
    std::condition_variable cv;
    uint64_t round = 0;        // each choice made afresh has a round of its own
    bool started = false;
    bool decided = false;
    std::shared_ptr<ss::Connection> secret;   // none: the file store
    std::string why;
};
Choice& choice() {
    static auto* c = new Choice();
    return *c;
}

// The session bus the environment names: its address, or the runtime folder's socket. Without either there is
// none, and nothing is autolaunched.
bool sessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::lstat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

void decide(uint64_t round, std::shared_ptr<ss::Connection> secret, std::string why) {
    auto& c = choice();
    {
        std::lock_guard<std::mutex> lock(c.mu);
        if (c.round != round || c.decided) return;
        c.decided = true;
        c.secret = std::move(secret);
        c.why = std::move(why);
        b::Log::line("keychain", c.secret ? "keys are kept by the secret service"
                                          : "keys are kept in the file store: " + c.why);
    }
    c.cv.notify_all();
}

// Starts a round: the probe runs on a thread of its own, and the round is decided for the file store when the
// time is up, whether or not the probe has come back.
void startRound(bool bus, double timeLimit, double callTimeLimit) {
    auto& c = choice();
    uint64_t round;
    {
        std::lock_guard<std::mutex> lock(c.mu);
        round = ++c.round;
        c.started = true;
        c.decided = false;
        c.secret.reset();
        c.why.clear();
    }
    if (!bus || !sessionBusNamed()) return decide(round, nullptr, "no session bus");
    std::thread([round, timeLimit, callTimeLimit] {
        std::string why;
        auto secret = ss::Connection::open(timeLimit, &why);
        if (secret) secret->callTimeLimit = callTimeLimit;
        decide(round, std::move(secret), why);
    }).detach();
    std::thread([round, timeLimit] {
        auto& c = choice();
        std::unique_lock<std::mutex> lock(c.mu);
        c.cv.wait_for(lock, std::chrono::duration<double>(timeLimit + 0.5), [&] { return c.decided || c.round != round; });
        lock.unlock();
        decide(round, nullptr, "the secret service did not answer in time");
    }).detach();
}

// The store to use, once chosen.
std::shared_ptr<ss::Connection> chosen() {
    auto& c = choice();
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(c.mu);
        start = !c.started;
    }
    if (start) prepare();
    std::unique_lock<std::mutex> lock(c.mu);
    c.cv.wait(lock, [&] { return c.decided; });
    return c.secret;
}

Status fromSecret(ss::Status s) {
    switch (s) {
    case ss::Status::ok: return Status::ok;
    case ss::Status::notFound: return Status::notFound;
    case ss::Status::locked: return Status::locked;
    case ss::Status::failed: return Status::failed;
    }
    return Status::failed;
}

// ---- The file store.

std::string itemPath(const std::string& service, const std::string& account) {
    return b::joinPath(folder(), b::hexEncode(service) + "." + b::hexEncode(account) + ".item");
}

bool privateFolder(const std::string& dir) {
    if (!b::makeDirs(dir, 0700, true)) return false;
    auto info = b::lstat(dir);
    return info.exists && info.isDir && !info.isSymlink && info.uid == ::geteuid() && (info.mode & 077) == 0;
}

// None unless it is a regular file of ours that nobody else may read.
std::optional<std::string> readPrivate(const std::string& path, size_t cap) {
    auto info = b::lstat(path);
    if (!info.exists || !info.isRegular || info.uid != ::geteuid() || (info.mode & 077) != 0) return std::nullopt;
    return b::readRegularNoFollow(path, cap);
}

// The store's sealing key: 32 random bytes in a folder of its own beside the items' folder, made on first use.
std::optional<std::string> storeKey(bool make) {
    std::string dir = folder() + ".key";
    std::string path = b::joinPath(dir, "key");
    if (auto key = readPrivate(path, 64); key && key->size() == Crypto::kKeyBytes) return key;
    if (!make || b::lstat(path).exists || !privateFolder(dir)) return std::nullopt;
    std::string key = Crypto::randomBytes(Crypto::kKeyBytes);
    if (!b::writeAtomic(path, key, 0600)) return std::nullopt;
    return key;
}

std::string aadFor(const std::string& service, const std::string& account) {
    return "mirravel-keychain/" + b::hexEncode(service) + "/" + b::hexEncode(account);
}

std::optional<b::Json> readItem(const std::string& path) {
    auto text = readPrivate(path, 1 << 16);
    if (!text) return std::nullopt;
    auto json = b::parse(*text);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

Status writeItem(const std::string& service, const std::string& account, const std::string& label, const std::string& data) {
    if (!privateFolder(folder())) return Status::failed;
    auto key = storeKey(true);
    auto sealed = key ? Crypto::aesGcmSeal(*key, data, aadFor(service, account)) : std::nullopt;
    if (!sealed) return Status::failed;
    b::Json j = b::Json::object();
    j["service"] = service;
    j["account"] = account;
    j["label"] = label;
    j["sealed"] = b::base64Encode(*sealed);
    return b::writeAtomic(itemPath(service, account), b::dumpSortedCompact(j), 0600) ? Status::ok : Status::failed;
}

Status fileRead(const std::string& service, const std::string& account, std::string* data) {
    std::string path = itemPath(service, account);
    auto item = readItem(path);
    if (!item) return b::exists(path) ? Status::failed : Status::notFound;
    if (b::str(*item, "service") != service || b::str(*item, "account") != account) return Status::failed;
    std::optional<std::string> value;
    if (auto sealed = b::str(*item, "sealed")) {
        auto box = b::base64Decode(*sealed);
        auto key = storeKey(false);
        if (box && key) value = Crypto::aesGcmOpen(*key, *box, aadFor(service, account));
    } else if (auto clear = b::str(*item, "data")) {
        // An item an earlier build left in the clear: read once, and sealed at once.
        value = b::base64Decode(*clear);
        if (value) writeItem(service, account, b::str(*item, "label").value_or(""), *value);
    }
    if (!value) return Status::failed;
    if (data) *data = *value;
    return Status::ok;
}

Status fileAdd(const std::string& service, const std::string& account, const std::string& label, const std::string& data) {
    if (b::exists(itemPath(service, account))) return Status::failed;   // a duplicate, as the system answers
    return writeItem(service, account, label, data);
}

Status fileRemove(const std::string& service, const std::string& account) {
    std::string path = itemPath(service, account);
    if (!b::lstat(path).exists) return Status::notFound;
    return b::remove(path) ? Status::ok : Status::failed;
}

Status fileList(const std::string& service, std::vector<Item>* items) {
    std::string prefix = b::hexEncode(service) + ".";
    std::vector<Item> out;
    for (const auto& name : b::listDir(folder())) {
        if (name.rfind(prefix, 0) != 0) continue;
        auto item = readItem(b::joinPath(folder(), name));
        if (!item || b::str(*item, "service") != service) continue;
        Item it;
        it.service = service;
        it.account = b::str(*item, "account");
        it.label = b::str(*item, "label").value_or("");
        out.push_back(std::move(it));
    }
    if (out.empty()) return Status::notFound;
    if (items) *items = std::move(out);
    return Status::ok;
}

}  // namespace

std::string folder() {
    std::lock_guard<std::mutex> lock(keychainLock());
    if (!folderOverride().empty()) return folderOverride();
    return b::joinPath(b::Places::dataHome(), "app.mirravel.vond.keychain");
}

void prepare() {
    auto& c = choice();
    {
        std::lock_guard<std::mutex> lock(c.mu);
        if (c.started) return;
    }
    startRound(true, kChoiceTimeLimit, 5);
}

std::string backend() {
    auto& c = choice();
    std::lock_guard<std::mutex> lock(c.mu);
    if (!c.decided) return "";
    return c.secret ? "secret service" : "file store";
}

bool isFallback() { return backend() != "secret service"; }

Status read(const std::string& service, const std::string& account, std::string* data) {
    if (g_locked) return Status::locked;
    if (auto s = chosen()) return fromSecret(s->read(service, account, data));
    return fileRead(service, account, data);
}

Status add(const std::string& service, const std::string& account, const std::string& label, const std::string& data) {
    if (g_locked) return Status::locked;
    if (auto s = chosen()) return fromSecret(s->add(service, account, label, data));
    return fileAdd(service, account, label, data);
}

Status remove(const std::string& service, const std::string& account) {
    if (g_locked) return Status::locked;
    if (auto s = chosen()) return fromSecret(s->remove(service, account));
    return fileRemove(service, account);
}

Status list(const std::string& service, std::vector<Item>* items) {
    if (g_locked) return Status::locked;
    if (auto s = chosen()) {
        std::vector<ss::Item> found;
        auto st = s->list(service, &found);
        if (st == ss::Status::ok && items) {
            items->clear();
            for (auto& f : found) items->push_back(Item{f.service, f.account, f.label});
        }
        return fromSecret(st);
    }
    return fileList(service, items);
}

namespace testing {
void setFolder(const std::string& f) {
    {
        std::lock_guard<std::mutex> lock(keychainLock());
        folderOverride() = f;
    }
    // A test that points the store at a folder of its own means the file store.
    if (!f.empty()) useFileStore();
}
void setLocked(bool locked) { g_locked = locked; }
void putRaw(const std::string& service, const std::string& account, const std::string& data) {
    b::remove(itemPath(service, account));
    writeItem(service, account, "", data);
}
std::string choose(bool bus, double timeLimit, double callTimeLimit) {
    startRound(bus, timeLimit, callTimeLimit);
    chosen();
    auto& c = choice();
    std::lock_guard<std::mutex> lock(c.mu);
    return c.why;
}
void useFileStore() {
    auto& c = choice();
    {
        std::lock_guard<std::mutex> lock(c.mu);
        ++c.round;
        c.started = true;
        c.decided = true;
        c.secret.reset();
        c.why = "chosen by a test";
    }
    c.cv.notify_all();
}
}  // namespace testing

}  // namespace platform::services::Keychain
