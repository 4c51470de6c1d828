#pragma once
// The check an update passes before anything of it runs: its length and an Ed25519 signature over the whole
// archive, against a public key built into the application.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Error.hpp"

namespace platform::services::update {

// The raw 32-byte Ed25519 public key that release archives are signed with, base64: a build setting
// (MV_UPDATE_PUBLIC_KEY). Its private half never enters this repository; the default key's was thrown away.
const char* releasePublicKey();

// None when the file at `path` (a regular file, read without following a link) is exactly `length` bytes and
// `signature` (base64 of 64 bytes) signs it under `publicKey` (base64 of 32 bytes); else the worded refusal.
std::optional<platform::base::Error> verifyArchive(const std::string& path, uint64_t length, const std::string& signature,
                                                   const std::string& publicKey, bool zh = false);

}  // namespace platform::services::update
