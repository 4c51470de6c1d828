#include "main/Companion/ZuliVault.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "main/Companion/ZuliPackage.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/Regex.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/services/Archive.hpp"
#include "platform/services/Crypto.hpp"
#include "platform/services/Download.hpp"
#include "platform/services/Keychain.hpp"

namespace mv::ZuliVault {

namespace b = platform::base;
namespace svc = platform::services;
using platform::base::Json;

namespace {

std::mutex& openedLock() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& openedSlot() {
    static std::optional<std::string> v;
    return v;
}

// What verification found of the folders it passed, newest last; a few at most (a process has one or two open).
struct Verified {
    std::string folder;
    ZuliPackage package;
    std::vector<std::string> files;
};
constexpr size_t kVerifiedKept = 8;
std::vector<Verified>& verifiedSlot() {
    static auto* v = new std::vector<Verified>();
    return *v;
}
void rememberVerified(Verified v) {
    std::lock_guard<std::mutex> lock(openedLock());
    auto& all = verifiedSlot();
    std::erase_if(all, [&](const Verified& x) { return x.folder == v.folder; });
    all.push_back(std::move(v));
    if (all.size() > kVerifiedKept) all.erase(all.begin());
}
std::optional<Verified> verifiedFor(const std::string& folder) {
    std::lock_guard<std::mutex> lock(openedLock());
    for (const auto& v : verifiedSlot())
        if (v.folder == folder) return v;
    return std::nullopt;
}
void forgetVerifiedUnder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(openedLock());
    std::erase_if(verifiedSlot(), [&](const Verified& v) {
        return v.folder == folder || v.folder.rfind(folder + "/", 0) == 0;
    });
}

std::string lowerCase(std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The files map of a manifest; none when it is unreadable, not a map of text to text, or empty.
std::optional<std::map<std::string, std::string>> listedFiles(const std::string& folder) {
    auto text = b::readRegularNoFollow(b::joinPath(folder, "manifest.json"), 4 << 20);
    if (!text) return std::nullopt;
    auto json = b::parse(*text);
    if (!json || !json->is_object()) return std::nullopt;
    const Json* files = b::object(*json, "files");
    if (!files || files->empty()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (auto it = files->begin(); it != files->end(); ++it) {
        if (!it.value().is_string()) return std::nullopt;
        out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

std::optional<std::string> keyBytes(const std::string& base64) { return b::base64Decode(base64); }

// Held while a pack is staged and renamed into place, and while the leftover sweep removes staged copies.
std::mutex& packPlacing() {
    static std::mutex m;
    return m;
}
std::mutex& incomingLock() {
    static std::mutex m;
    return m;
}
std::multiset<std::string>& heldIncoming() {
    static auto* names = new std::multiset<std::string>();
    return *names;
}

// A name the sweep reads as a positive process id: an optional "+", then decimal digits (leading zeros allowed)
// whose value lies within 32 bits. A "-" reads as a number too, but never as a process.
std::optional<int> positivePid(const std::string& name) {
    size_t i = 0;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    if (i == name.size() || name.find_first_not_of("0123456789", i) != std::string::npos) return std::nullopt;
    while (i + 1 < name.size() && name[i] == '0') ++i;
    if (name.size() - i > 10) return std::nullopt;
    long long value = std::stoll(name.substr(i));
    if (negative || value <= 0 || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<Descriptor> Descriptor::decode(const Json& data) {
    auto version = b::str(data, "version"), url = b::str(data, "url"), sha = b::str(data, "sha256"),
         key = b::str(data, "key");
    if (!version || !url || !sha || !key) return std::nullopt;
    return Descriptor{*version, *url, *sha, *key};
}

const std::set<std::string>& allowedHosts() {
    static const std::set<std::string> hosts{"packages.mirravel.app"};
    return hosts;
}

std::string openBase() {
    std::string caches = b::Places::cacheHome();
    if (caches.empty()) caches = b::Places::userTemp();
    return b::joinPath(caches, "app.mirravel.vond/zuli-open");
}

bool validVersion(const std::string& version) {
    if (version.empty() || version.size() > 32) return false;
    auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alnum(version[0])) return false;
    for (char c : version)
        if (!alnum(c) && c != '.' && c != '-') return false;
    return true;
}

std::optional<std::string> packURL(const std::string& text, const std::set<std::string>& hosts) {
    // scheme://[user[:password]@]host[:port]/path[?query][#fragment], read as written.
    if (text.rfind("https://", 0) != 0) return std::nullopt;
    if (text.find_first_of("?#") != std::string::npos) return std::nullopt;
    std::string rest = text.substr(8);
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string authority = rest.substr(0, slash), path = rest.substr(slash);
    if (authority.find('@') != std::string::npos || authority.find(':') != std::string::npos) return std::nullopt;
    if (authority.empty() || !hosts.count(lowerCase(authority))) return std::nullopt;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return std::nullopt;
    auto decoded = percentDecoded(path);
    if (!decoded || decoded->rfind("/buddy/", 0) != 0 || decoded->find("..") != std::string::npos) return std::nullopt;
    if (!svc::Download::addressAllowed(text, std::vector<std::string>(hosts.begin(), hosts.end()))) return std::nullopt;
    return text;
}

std::string sha256Hex(std::string_view bytes) { return svc::Crypto::sha256Hex(bytes); }

Outcome<Done> open(const std::string& pack, std::string_view key, const std::string& version,
                   const std::string& plaintext) {
    if (key.size() != svc::Crypto::kKeyBytes) return Failure{"bad_key"};
    std::string aad = std::string(kAadPrefix) + version;
    auto r = svc::Crypto::aesGcmOpenFile(key, pack, plaintext, aad, kPackCap);
    if (r == svc::Crypto::OpenFileResult::ok) return Done{};
    if (r == svc::Crypto::OpenFileResult::writeFailed) return Failure{"unpack_failed"};
    if (r == svc::Crypto::OpenFileResult::unreadable) return Failure{""};
    return Failure{"decrypt_failed"};
}

Outcome<Done> verify(const std::string& folder, const std::map<std::string, std::string>* known) {
    auto files = listedFiles(folder);
    if (!files) return Failure{"verify_failed"};
    size_t matched = 0;
    for (const auto& entry : b::walkTree(folder)) {
        const auto& info = entry.info;
        if (!info.exists) return Failure{"verify_failed"};
        if (info.isDir) continue;
        if (!info.isRegular || info.isSymlink) return Failure{"verify_failed"};
        if (entry.relativePath == "manifest.json") continue;
        auto listed = files->find(entry.relativePath);
        if (listed == files->end()) return Failure{"verify_failed"};
        std::optional<std::string> digest;
        if (known)
            if (auto k = known->find(entry.relativePath); k != known->end()) digest = k->second;
        if (!digest) digest = svc::Crypto::sha256FileHex(b::joinPath(folder, entry.relativePath), kUnpackedCap);
        if (!digest || *digest != listed->second) return Failure{"verify_failed"};
        ++matched;
    }
    if (matched != files->size()) return Failure{"verify_failed"};
    auto package = ZuliPackage::load(folder, true);
    if (!package) return Failure{"verify_failed"};
    Verified v{folder, std::move(*package), {}};
    for (const auto& [path, digest] : *files) v.files.push_back(path);
    rememberVerified(std::move(v));
    return Done{};
}

Outcome<std::string> unpack(const std::string& archive, const std::string& base) {
    if (!b::makeDirs(base, 0700, true) || !b::setMode(base, 0700)) return Failure{""};
    std::string folder = b::joinPath(base, b::Uuid::makeLower());
    if (::mkdir(folder.c_str(), 0700) != 0) return Failure{""};
    svc::Archive::Options options;
    options.limits = {kUnpackedCap, kMemberCap};
    auto r = svc::Archive::unpack(archive, folder, options);
    b::remove(archive);
    auto fail = [&](std::string code) -> Outcome<std::string> {
        removeOpened(folder);
        return Failure{std::move(code)};
    };
    using R = svc::Archive::Refusal;
    if (r.refusal == R::link || r.refusal == R::special) return fail("verify_failed");
    if (!r.ok()) return fail("unpack_failed");
    std::map<std::string, std::string> known;
    for (const auto& m : r.members)
        if (!m.folder) known[m.path] = m.sha256;
    auto v = verify(folder, &known);
    if (auto* f = std::get_if<Failure>(&v)) return fail(f->code.empty() ? "unpack_failed" : f->code);
    return folder;
}

Outcome<std::string> install(const std::string& pack, const Descriptor& descriptor, const std::string& dir,
                             const std::string& root) {
    if (!validVersion(descriptor.version)) return Failure{"bad_descriptor"};
    auto key = keyBytes(descriptor.key);
    if (!key) return Failure{"bad_descriptor"};
    auto digest = svc::Crypto::sha256FileHex(pack, kPackCap);
    if (!digest || *digest != lowerCase(descriptor.sha256)) return Failure{"sha256_mismatch"};
    if (!b::makeDirs(root, 0700, true)) return Failure{""};
    std::string plaintext = b::joinPath(root, ".pack-" + b::Uuid::makeLower() + ".tar");
    auto opened = open(pack, *key, descriptor.version, plaintext);
    if (auto* f = std::get_if<Failure>(&opened)) return *f;
    auto folder = unpack(plaintext, root);
    if (auto* f = std::get_if<Failure>(&folder)) return *f;
    const std::string& out = std::get<std::string>(folder);
    if (!b::makeDirs(dir, 0700, true)) {
        removeOpened(out);
        return Failure{"write_failed"};
    }
    std::string name = descriptor.version + ".pack";
    std::string target = b::joinPath(dir, name);
    std::lock_guard<std::mutex> placing(packPlacing());
    std::string staged = b::joinPath(dir, "." + name + "-" + b::Uuid::makeLower());
    bool placed = b::rename(pack, staged) ||
                  b::copyRegularChunked(pack, staged, kPackCap, 0600);
    if (!placed || !b::rename(staged, target)) {
        b::remove(staged);
        removeOpened(out);
        return Failure{"write_failed"};
    }
    for (const auto& n : b::listDir(dir))
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".pack") == 0 && n != name) b::remove(b::joinPath(dir, n));
    return out;
}

bool intact(const std::string& folder) {
    if (auto v = verifiedFor(folder)) {
        for (const auto& path : v->files)
            if (!b::lstat(b::joinPath(folder, path)).exists) return false;
        return b::lstat(b::joinPath(folder, "manifest.json")).isRegular;
    }
    auto files = listedFiles(folder);
    if (!files) return false;
    for (const auto& [path, digest] : *files)
        if (!zuliSafeName(path) || !b::lstat(b::joinPath(folder, path)).exists) return false;
    return true;
}

std::optional<std::string> installedSHA256(const std::string& version, const std::string& dir) {
    if (!validVersion(version)) return std::nullopt;
    return svc::Crypto::sha256FileHex(b::joinPath(dir, version + ".pack"), kPackCap);
}

std::optional<State> readState(const std::string& dir) {
    auto text = b::readRegularNoFollow(b::joinPath(dir, "state.json"), 1 << 16);
    if (!text) return std::nullopt;
    auto json = b::parse(*text);
    if (!json || !json->is_object()) return std::nullopt;
    State s;
    auto text_ = [&](const char* key, std::optional<std::string>& into) {
        if (!b::has(*json, key)) return true;
        into = b::str(*json, key);
        return into.has_value();
    };
    auto time_ = [&](const char* key, std::optional<double>& into) {
        if (!b::has(*json, key)) return true;
        auto t = b::str(*json, key);
        into = t ? b::parseISO(*t) : std::nullopt;
        return into.has_value();
    };
    if (!text_("version", s.version) || !text_("result", s.result) || !time_("installedAt", s.installedAt) ||
        !time_("checkedAt", s.checkedAt))
        return std::nullopt;
    return s;
}

void writeState(const State& state, const std::string& dir) {
    b::makeDirs(dir, 0700, true);
    Json j = Json::object();
    if (state.checkedAt) j["checkedAt"] = b::isoUTC(*state.checkedAt);
    if (state.installedAt) j["installedAt"] = b::isoUTC(*state.installedAt);
    if (state.result) j["result"] = *state.result;
    if (state.version) j["version"] = *state.version;
    b::writeAtomic(b::joinPath(dir, "state.json"), b::dumpSortedCompact(j), 0600);
}

std::string diagnosticsLine(const std::string& dir) {
    State s = readState(dir).value_or(State{});
    std::string installed = s.version ? *s.version + " installed " + (s.installedAt ? b::isoUTC(*s.installedAt) : "?")
                                      : "none installed";
    std::string openedPart = opened() ? "moving" : "stills";
    std::string check = s.checkedAt ? "last check " + b::isoUTC(*s.checkedAt) + " " + s.result.value_or("?")
                                    : "never checked";
    return "zuli package: " + installed + ", " + openedPart + "; " + check;
}

std::string keyStoreLine() {
    namespace kc = svc::Keychain;
    kc::prepare();   // never waits: without a session bus the file store is chosen at once
    std::string store = kc::backend();
    if (store.empty()) return "zuli keys: looking for a secret service";
    return "zuli keys: " + store + (kc::isFallback() ? " (fallback)" : "");
}

void sweep(const std::string& base, const std::function<bool(int pid)>& alive) {
    auto isAlive = alive ? alive : [](int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; };
    for (const auto& name : b::listDir(base)) {
        // 0 and negative ids name process groups, never one process.
        auto pid = positivePid(name);
        if (pid && isAlive(*pid)) continue;
        b::removeTree(b::joinPath(base, name));
    }
}

std::optional<std::string> setAside(const std::string& folder) {
    forgetVerifiedUnder(folder);
    if (!b::lstat(folder).exists) return std::nullopt;
    std::string aside = b::joinPath(b::dirName(folder), ".gone-" + b::Uuid::makeLower());
    // A folder that cannot be moved is removed where it is.
    return b::rename(folder, aside) ? aside : folder;
}

std::string incomingFolder(const std::string& dir) { return b::joinPath(dir, ".incoming"); }

void holdIncoming(const std::string& name) {
    std::lock_guard<std::mutex> lock(incomingLock());
    heldIncoming().insert(name);
}

void releaseIncoming(const std::string& name) {
    std::lock_guard<std::mutex> lock(incomingLock());
    if (auto it = heldIncoming().find(name); it != heldIncoming().end()) heldIncoming().erase(it);
}

void sweepLeftovers(const std::string& dir) {
    std::string incoming = incomingFolder(dir);
    for (const auto& name : b::listDir(incoming)) {
        // The download's own name, or its part file ".<name>.part-<id>".
        std::lock_guard<std::mutex> lock(incomingLock());
        bool held = false;
        for (const auto& h : heldIncoming())
            held = held || name == h || name.rfind("." + h + ".part-", 0) == 0;
        if (!held) b::removeTree(b::joinPath(incoming, name));
    }
    std::lock_guard<std::mutex> placing(packPlacing());
    for (const auto& name : b::listDir(dir)) {
        auto at = name.find(".pack-");
        if (name.size() > 1 && name[0] == '.' && at != std::string::npos && at > 1 && b::lstat(b::joinPath(dir, name)).isRegular)
            b::remove(b::joinPath(dir, name));
    }
}

void removeOpened(const std::string& folder) {
    forgetVerifiedUnder(folder);
    b::removeTree(folder);
}

std::optional<ZuliPackage> verifiedPackage(const std::string& folder) {
    auto v = verifiedFor(folder);
    if (!v || !b::lstat(b::joinPath(folder, "manifest.json")).isRegular) return std::nullopt;
    return std::move(v->package);
}

std::optional<std::string> opened() {
    std::lock_guard<std::mutex> lock(openedLock());
    return openedSlot();
}

void setOpened(std::optional<std::string> folder) {
    std::lock_guard<std::mutex> lock(openedLock());
    openedSlot() = std::move(folder);
}

}  // namespace mv::ZuliVault
