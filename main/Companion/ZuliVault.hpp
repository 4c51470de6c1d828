#pragma once
// From downloaded bytes to a verified, opened pose package: the descriptor and address checks, the digest,
// decryption, unpacking (in process, each member checked as it is read), verification of every file against the
// manifest, the one kept encrypted copy, the state file, the sweep of folders earlier processes left, and the
// diagnostics line. Everything streams through files: nothing of the package is held whole in memory.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "main/Companion/ZuliPackage.hpp"
#include "platform/base/Json.hpp"

namespace mv::ZuliVault {

// A failure with its code; an empty code is a file-system error, which the updater counts as "unavailable".
struct Failure {
    std::string code;
    bool operator==(const Failure&) const = default;
};

template <class T>
using Outcome = std::variant<T, Failure>;
struct Done {
    bool operator==(const Done&) const = default;
};

struct Descriptor {
    std::string version, url, sha256, key;
    bool operator==(const Descriptor&) const = default;
    // All four members must be text.
    static std::optional<Descriptor> decode(const platform::base::Json& data);
};

struct State {
    std::optional<std::string> version;
    std::optional<double> installedAt;   // seconds since 1970
    std::optional<double> checkedAt;
    std::optional<std::string> result;
    bool operator==(const State&) const = default;
};

inline constexpr int64_t kPackCap = int64_t{64} << 20;        // the encrypted package
inline constexpr int64_t kUnpackedCap = int64_t{256} << 20;   // all files of one package
inline constexpr int64_t kMemberCap = 10000;
// The fixed 19 bytes before the version in the associated data.
inline constexpr std::string_view kAadPrefix = "mirravel-zuli-pose/";

const std::set<std::string>& allowedHosts();
std::string openBase();
bool validVersion(const std::string& version);

std::optional<std::string> packURL(const std::string& text, const std::set<std::string>& hosts);
std::string sha256Hex(std::string_view bytes);

// `pack` is the downloaded file; it is moved (or copied) to <dir>/<version>.pack.
Outcome<std::string> install(const std::string& pack, const Descriptor& descriptor, const std::string& dir,
                             const std::string& root);
// Decrypts the sealed file into `plaintext` (a new file). A sealed file that cannot be read at all is a
// file-system error (an empty code), not a package that failed to decrypt.
Outcome<Done> open(const std::string& pack, std::string_view key, const std::string& version,
                   const std::string& plaintext);
// Unpacks the archive file under `base` into a fresh folder, verifies it and gives the folder.
Outcome<std::string> unpack(const std::string& archive, const std::string& base);
// `known` holds digests taken as the files were written; others are read in chunks.
Outcome<Done> verify(const std::string& folder, const std::map<std::string, std::string>* known = nullptr);
// Whether every file the manifest lists is there (the list verification read, when it verified the folder).
bool intact(const std::string& folder);
std::optional<std::string> installedSHA256(const std::string& version, const std::string& dir);

std::optional<State> readState(const std::string& dir);
void writeState(const State& state, const std::string& dir);
std::string diagnosticsLine(const std::string& dir);
// Where the package keys are kept, for the diagnostics: "zuli keys: secret service", or "zuli keys: file store
// (fallback)" where none answered.
std::string keyStoreLine();

// Removes what is not the folder of a live process (only positive ids count).
void sweep(const std::string& base, const std::function<bool(int pid)>& alive = {});
void removeOpened(const std::string& folder);
// Moves a folder out of the way at once, to a hidden name beside it that the sweep also takes, so that its files
// can be removed on a worker while a new folder of the same name is made: the new name, or none when nothing was
// there. What verification kept of the folder is forgotten.
std::optional<std::string> setAside(const std::string& folder);

// Where downloads land before they are installed: `.incoming` in the package folder.
std::string incomingFolder(const std::string& dir);
// A download or install of this process uses a name in `.incoming` (the finished file, and its part file while
// it is written): the leftover sweep keeps it until it is released.
void holdIncoming(const std::string& name);
void releaseIncoming(const std::string& name);
// Removes what killed downloads and installs left in the package folder: partial and never-installed downloads in
// `.incoming` that nothing holds, and staged copies of a pack (`.<version>.pack-<id>`), never one being placed.
void sweepLeftovers(const std::string& dir);

std::optional<std::string> opened();
void setOpened(std::optional<std::string> folder);

// The package as verification loaded it (on the worker that unpacked it), for a folder still there: the main
// thread takes it from here instead of reading and parsing the manifest, and decoding the rest pose, again.
// Forgotten when the folder is removed through removeOpened.
std::optional<ZuliPackage> verifiedPackage(const std::string& folder);

}  // namespace mv::ZuliVault
