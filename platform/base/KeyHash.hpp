#pragma once
// A keyed hash for names that come from outside (the keys of a JSON object another program wrote): SipHash-1-3
// under a key drawn from the system's random source once per process, so nobody can choose names that collide
// and turn an index of them into a list scanned for every name. The keyless std::hash is open to that: names
// built from a few 16-byte blocks collide whatever its seed.
#include <cstdint>
#include <string_view>

namespace platform::base {

struct HashKey {
    uint64_t k0 = 0, k1 = 0;
};

uint64_t sipHash13(std::string_view bytes, HashKey key);
// Drawn once, at the first use, and the same for the life of the process.
const HashKey& processHashKey();
inline uint64_t keyHash(std::string_view bytes) { return sipHash13(bytes, processHashKey()); }

}  // namespace platform::base
