// PBKDF2's chain of HMACs in the form that runs on any processor, declared for the tests that
// hold it against the one on the SHA extensions (hmac_sha256_chain_sha_ni).
#pragma once

#include <cstdint>

#include "crypto/sha256_block.hpp"

namespace crypto {

// `count` times over, u becomes HMAC(u) from the keyed states `inner` and `outer`, and
// acc ^= u; u and acc are state words. Two sha256_blocks calls per step on pre-padded blocks.
void hmac_sha256_chain_blocks(const Sha256State& inner, const Sha256State& outer, Sha256State& u,
                              Sha256State& acc, std::uint64_t count);

}  // namespace crypto
