#include "platform/services/Crypto.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/Base64.hpp"

namespace platform::services::Crypto {

namespace {

constexpr size_t kChunk = 1 << 16;

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// A regular file opened for reading without following a final link or blocking on a FIFO.
int openRegularForRead(const std::string& path, int64_t* size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = st.st_size;
    return fd;
}

bool readFull(int fd, char* out, size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, out, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeFull(int fd, const unsigned char* data, size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd, data, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool gcmInit(EVP_CIPHER_CTX* ctx, bool encrypt, std::string_view key, std::string_view nonce, std::string_view aad) {
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.data());
    int ok = encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                     : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    if (ok != 1) return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1) return false;
    ok = encrypt ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, k, iv) : EVP_DecryptInit_ex(ctx, nullptr, nullptr, k, iv);
    if (ok != 1) return false;
    int outLen = 0;
    if (!aad.empty()) {
        const auto* a = reinterpret_cast<const unsigned char*>(aad.data());
        ok = encrypt ? EVP_EncryptUpdate(ctx, nullptr, &outLen, a, static_cast<int>(aad.size()))
                     : EVP_DecryptUpdate(ctx, nullptr, &outLen, a, static_cast<int>(aad.size()));
        if (ok != 1) return false;
    }
    return true;
}

// The whole input through the cipher in chunks (int-sized calls); the bytes written, or none.
std::optional<size_t> updateInChunks(EVP_CIPHER_CTX* ctx, bool encrypt, std::string_view in, unsigned char* dst) {
    size_t written = 0;
    for (size_t pos = 0; pos < in.size();) {
        size_t n = std::min(kChunk, in.size() - pos);
        int len = 0;
        const auto* src = reinterpret_cast<const unsigned char*>(in.data() + pos);
        int ok = encrypt ? EVP_EncryptUpdate(ctx, dst + written, &len, src, static_cast<int>(n))
                         : EVP_DecryptUpdate(ctx, dst + written, &len, src, static_cast<int>(n));
        if (ok != 1) return std::nullopt;
        written += static_cast<size_t>(len);
        pos += n;
    }
    return written;
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m(std::make_unique<State>()) { EVP_DigestInit_ex(m->ctx, EVP_sha256(), nullptr); }
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(m->ctx, bytes.data(), bytes.size());
}

std::string Sha256::digest() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(m->ctx, out, &len);
    return std::string(reinterpret_cast<char*>(out), len);
}

std::string Sha256::hexDigest() { return base::hexEncode(digest()); }

std::string sha256(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.digest();
}

std::string sha256Hex(std::string_view bytes) { return base::hexEncode(sha256(bytes)); }

std::optional<std::string> sha256FileHex(const std::string& path, int64_t maxBytes) {
    int64_t size = 0;
    int fd = openRegularForRead(path, &size);
    if (fd < 0) return std::nullopt;
    Sha256 h;
    std::vector<char> buf(kChunk);
    int64_t total = 0;
    for (;;) {
        ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        total += got;
        if (total > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        h.update(std::string_view(buf.data(), static_cast<size_t>(got)));
    }
    ::close(fd);
    return h.hexDigest();
}

std::string randomBytes(size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // No entropy means no secret can be made; never fall back to a guessable value.
        std::abort();
    }
    return out;
}

std::optional<std::string> aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view aad,
                                      std::string_view nonce) {
    if (key.size() != kKeyBytes) return std::nullopt;
    std::string iv = nonce.size() == kNonceBytes ? std::string(nonce) : randomBytes(kNonceBytes);
    CipherCtx c;
    if (!c.ctx || !gcmInit(c.ctx, true, key, iv, aad)) return std::nullopt;
    std::string out = iv;
    out.resize(kNonceBytes + plaintext.size() + kTagBytes);
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + kNonceBytes);
    int len = 0;
    auto all = updateInChunks(c.ctx, true, plaintext, dst);
    if (!all) return std::nullopt;
    size_t written = *all;
    if (EVP_EncryptFinal_ex(c.ctx, dst + written, &len) != 1) return std::nullopt;
    written += static_cast<size_t>(len);
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), dst + written) != 1)
        return std::nullopt;
    out.resize(kNonceBytes + written + kTagBytes);
    return out;
}

std::optional<std::string> aesGcmOpen(std::string_view key, std::string_view sealed, std::string_view aad) {
    if (key.size() != kKeyBytes || sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
    std::string_view nonce = sealed.substr(0, kNonceBytes);
    std::string_view body = sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
    std::string tag(sealed.substr(sealed.size() - kTagBytes));
    CipherCtx c;
    if (!c.ctx || !gcmInit(c.ctx, false, key, nonce, aad)) return std::nullopt;
    std::string out(body.size() + 16, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int len = 0;
    auto all = updateInChunks(c.ctx, false, body, dst);
    if (!all) return std::nullopt;
    size_t written = *all;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1)
        return std::nullopt;
    if (EVP_DecryptFinal_ex(c.ctx, dst + written, &len) != 1) return std::nullopt;
    written += static_cast<size_t>(len);
    out.resize(written);
    return out;
}

OpenFileResult aesGcmOpenFile(std::string_view key, const std::string& from, const std::string& to,
                              std::string_view aad, int64_t maxBytes) {
    if (key.size() != kKeyBytes) return OpenFileResult::badKey;
    int64_t size = 0;
    int in = openRegularForRead(from, &size);
    if (in < 0) return OpenFileResult::unreadable;
    auto fail = [&](OpenFileResult r, int out) {
        ::close(in);
        if (out >= 0) {
            ::close(out);
            ::unlink(to.c_str());
        }
        return r;
    };
    if (size > maxBytes) return fail(OpenFileResult::tooLarge, -1);
    if (size < static_cast<int64_t>(kNonceBytes + kTagBytes)) return fail(OpenFileResult::tooShort, -1);
    std::string nonce(kNonceBytes, '\0');
    if (!readFull(in, nonce.data(), kNonceBytes)) return fail(OpenFileResult::unreadable, -1);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return fail(OpenFileResult::writeFailed, -1);
    CipherCtx c;
    if (!c.ctx || !gcmInit(c.ctx, false, key, nonce, aad)) return fail(OpenFileResult::notAuthentic, out);
    std::vector<char> buf(kChunk);
    std::vector<unsigned char> plain(kChunk + 16);
    int64_t left = size - static_cast<int64_t>(kNonceBytes + kTagBytes);
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kChunk)));
        if (!readFull(in, buf.data(), n)) return fail(OpenFileResult::unreadable, out);
        int len = 0;
        if (EVP_DecryptUpdate(c.ctx, plain.data(), &len, reinterpret_cast<unsigned char*>(buf.data()),
                              static_cast<int>(n)) != 1)
            return fail(OpenFileResult::notAuthentic, out);
        if (!writeFull(out, plain.data(), static_cast<size_t>(len))) return fail(OpenFileResult::writeFailed, out);
        left -= static_cast<int64_t>(n);
    }
    std::string tag(kTagBytes, '\0');
    if (!readFull(in, tag.data(), kTagBytes)) return fail(OpenFileResult::unreadable, out);
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1)
        return fail(OpenFileResult::notAuthentic, out);
    int len = 0;
    if (EVP_DecryptFinal_ex(c.ctx, plain.data(), &len) != 1) return fail(OpenFileResult::notAuthentic, out);
    if (len > 0 && !writeFull(out, plain.data(), static_cast<size_t>(len))) return fail(OpenFileResult::writeFailed, out);
    ::close(in);
    if (::close(out) != 0) {
        ::unlink(to.c_str());
        return OpenFileResult::writeFailed;
    }
    return OpenFileResult::ok;
}

bool aesGcmSealFile(std::string_view key, const std::string& from, const std::string& to, std::string_view aad,
                    std::string_view nonce) {
    if (key.size() != kKeyBytes) return false;
    int64_t size = 0;
    int in = openRegularForRead(from, &size);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    auto done = [&](bool ok) {
        ::close(in);
        if (out >= 0 && ::close(out) != 0) ok = false;
        if (!ok) ::unlink(to.c_str());
        return ok;
    };
    if (out < 0) return done(false);
    std::string iv = nonce.size() == kNonceBytes ? std::string(nonce) : randomBytes(kNonceBytes);
    CipherCtx c;
    if (!c.ctx || !gcmInit(c.ctx, true, key, iv, aad)) return done(false);
    if (!writeFull(out, reinterpret_cast<const unsigned char*>(iv.data()), iv.size())) return done(false);
    std::vector<char> buf(kChunk);
    std::vector<unsigned char> sealed(kChunk + 16);
    for (;;) {
        ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done(false);
        if (got == 0) break;
        int len = 0;
        if (EVP_EncryptUpdate(c.ctx, sealed.data(), &len, reinterpret_cast<unsigned char*>(buf.data()),
                              static_cast<int>(got)) != 1 ||
            !writeFull(out, sealed.data(), static_cast<size_t>(len)))
            return done(false);
    }
    int len = 0;
    if (EVP_EncryptFinal_ex(c.ctx, sealed.data(), &len) != 1) return done(false);
    if (len > 0 && !writeFull(out, sealed.data(), static_cast<size_t>(len))) return done(false);
    unsigned char tag[kTagBytes];
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) != 1) return done(false);
    return done(writeFull(out, tag, kTagBytes));
}

}  // namespace platform::services::Crypto
