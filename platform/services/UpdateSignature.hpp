#pragma once
// The check an update passes before anything of it runs: its length and an Ed25519 signature over the whole
// archive, against a public key built into the application.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Error.hpp"

namespace platform::services::update {

// Raw 32-byte Ed25519 public keys, base64. Releases are signed with the release key's private half, which
// never enters this repository.
inline constexpr const char* kReleasePublicKey = "mzDGmcYgRdCVZwxV4V0zNGOv/rwvZnsWUBqgTk/adDc=";
// For tests only: its private half sits with the test tool that signs the test archives.
inline constexpr const char* kTestOnlyPublicKey = "Upu89BhL5irkhrJNIxahc3n9vEs9/8uhKifI1E4mx3A=";

// None when the file at `path` (a regular file, read without following a link) is exactly `length` bytes and
// `signature` (base64 of 64 bytes) signs it under `publicKey` (base64 of 32 bytes); else the worded refusal.
std::optional<platform::base::Error> verifyArchive(const std::string& path, uint64_t length, const std::string& signature,
                                                   const std::string& publicKey);

}  // namespace platform::services::update
