#pragma once
// SHA-256 and AES-256-GCM on OpenSSL, streaming: a file is hashed or decrypted chunk by chunk, never held whole.
// The sealed form is the combined one: a 12-byte nonce, the ciphertext, the 16-byte tag.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::services::Crypto {

inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;
inline constexpr size_t kKeyBytes = 32;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    std::string digest();      // the 32 raw bytes; the hash is then spent
    std::string hexDigest();   // 64 lower-case hexadecimal digits

private:
    struct State;
    std::unique_ptr<State> m;
};

std::string sha256(std::string_view bytes);       // raw
std::string sha256Hex(std::string_view bytes);    // lower-case hexadecimal
// The file read in chunks, without following a final link; none for anything but a regular file, a read error,
// or more than maxBytes.
std::optional<std::string> sha256FileHex(const std::string& path, int64_t maxBytes = INT64_MAX);

std::string randomBytes(size_t count);

// AES-256-GCM in memory. Seal draws a fresh nonce unless one is given.
std::optional<std::string> aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view aad,
                                      std::string_view nonce = {});
// None for a key that is not 32 bytes, a box shorter than nonce plus tag, or one that does not authenticate.
std::optional<std::string> aesGcmOpen(std::string_view key, std::string_view sealed, std::string_view aad);

enum class OpenFileResult { ok, badKey, unreadable, tooShort, tooLarge, notAuthentic, writeFailed };
// Decrypts the sealed file `from` into a new file `to` (created exclusively, mode 0600) in chunks. Plaintext
// reaches the file before the tag is checked, so a result other than ok removes `to`: nothing unauthenticated
// is left for anyone to read. maxBytes caps the sealed file's size.
OpenFileResult aesGcmOpenFile(std::string_view key, const std::string& from, const std::string& to,
                              std::string_view aad, int64_t maxBytes = INT64_MAX);
// Seals a file into another in chunks (for producers and tests).
bool aesGcmSealFile(std::string_view key, const std::string& from, const std::string& to, std::string_view aad,
                    std::string_view nonce = {});

}  // namespace platform::services::Crypto
