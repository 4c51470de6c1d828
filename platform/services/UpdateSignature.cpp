#include "platform/services/UpdateSignature.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "platform/base/Base64.hpp"
#include "platform/services/ReleaseKey.hpp"
#include "platform/services/SoftwareUpdate.hpp"
#include "platform/services/UpdateFeed.hpp"

namespace platform::services::update {

namespace b = platform::base;

const char* releasePublicKey() { return build::kReleasePublicKey; }

std::optional<b::Error> verifyArchive(const std::string& path, uint64_t length, const std::string& signature, const std::string& publicKey,
                                      bool zh) {
    auto w = [zh](const std::string& chinese, const std::string& english) { return zh ? chinese : english; };
    auto key = b::base64Decode(publicKey);
    auto sig = b::base64Decode(signature);
    if (!key || key->size() != 32) return error(signatureInvalid, w("这个版本没有可用的密钥来检查更新。", "This build has no usable key to check updates with."));
    if (!sig || sig->size() != 64) return error(signatureInvalid, w("这个更新没有签名。", "The update is not signed."));
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error(sizeMismatch, w("下载的更新不见了。", "The downloaded update is missing."));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return error(sizeMismatch, w("下载的更新不是文件。", "The downloaded update is not a file."));
    }
    if (static_cast<uint64_t>(st.st_size) != length || length > kArchiveCap || length == 0) {
        ::close(fd);
        return error(sizeMismatch, w("下载的更新有 " + std::to_string(st.st_size) + " 字节，不是更新源写的 " + std::to_string(length) + " 字节。",
                                         "The downloaded update is " + std::to_string(st.st_size) + " bytes, not the " + std::to_string(length) +
                                             " the feed names."));
    }
    // Mapped rather than read: a large archive costs no heap.
    void* data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return error(sizeMismatch, w("没能读取下载的更新。", "The downloaded update couldn't be read."));
    std::unique_ptr<void, std::function<void(void*)>> mapping(data, [length](void* p) { ::munmap(p, length); });
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()), key->size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return error(signatureInvalid, w("没能检查更新的签名。", "The update's signature couldn't be checked."));
    int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                              static_cast<const unsigned char*>(data), length);
    if (ok != 1) return error(signatureInvalid, w("更新的签名无效：不是 Mirravel 签的。", "The update's signature is not valid: it was not made by Mirravel."));
    return std::nullopt;
}

}  // namespace platform::services::update
